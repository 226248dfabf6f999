// Stand-ins for the window and terminal front-ends in a build without them.
// They live in a library linked after the platform library, so the linker
// uses them only when no real factory is there; being weak, they also give
// way to a real one linked from an object file.
#include "platform/frontend.h"

namespace platform {

__attribute__((weak)) std::unique_ptr<frontend> make_window_frontend(std::string& why) {
    why = "not built";
    return nullptr;
}

__attribute__((weak)) std::unique_ptr<frontend> make_terminal_frontend(const std::string& /*graphics_mode*/,
                                                                       std::string& why) {
    why = "not built";
    return nullptr;
}

}  // namespace platform

// Stand-ins for the window and terminal front-ends in a build without them.
// They are weak: the real factories replace them. This file must stay the
// last source of the platform library, so that the archive offers the real
// definitions to the linker first.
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

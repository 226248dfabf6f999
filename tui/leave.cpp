#include "tui/leave.h"

#include <cstdio>
#include <cstdlib>

#include "platform/graphics.h"
#include "platform/system.h"
#include "platform/video.h"

namespace tui {

void leave(const std::string& message, int mode) {
    platform::closegraph();
    const int vm = platform::video_mode();
    if (vm != platform::mode_colour_text && vm != platform::mode_mono_text)
        platform::set_video_mode(platform::mode_colour_text);
    platform::bios_blank_window(0, 0, platform::text_rows - 1, platform::text_columns - 1, 0x07);
    platform::set_cursor_position(0, 0);
    // The terminal must be ours again before the message goes to it.
    platform::end_display();
    std::printf("\n%s\n", message.c_str());
    std::fflush(stdout);
    std::exit(mode);
}

}  // namespace tui

// F12, which no program reads: the current graphics picture written as a
// figure (SVG, PDF, PNG) into the current folder, the user told the file
// names without the picture being changed.
#include <cstdio>

#include "platform/core.h"
#include "platform/figure.h"
#include "platform/frontend.h"
#include "platform/keydecode_pc.h"
#include "platform/video.h"

namespace platform {

void frontend::tell(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
}

namespace core {

bool take_figure_key(int code) {
    if (code != pc_key_code(pc_key::f12) || video_mode() != mode_ega_graphics) return false;
    const std::string name = next_figure_name();
    std::string error;
    const std::string message = write_figure(name, figure_style::screen, error)
                                    ? "Figure written: " + name + ".svg, " + name + ".pdf, " + name + ".png"
                                    : "No figure: " + error;
    if (frontend* fe = active_frontend()) fe->tell(message);
    return true;
}

}  // namespace core

}  // namespace platform

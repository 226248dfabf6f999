// The terminal front-end (ncursesw): the text screen as character cells, the
// graphics screen through chafa, keys decoded to PC codes.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "platform/frontend.h"

namespace platform {

// A terminal front-end on the given streams, which must be a terminal
// (make_terminal_frontend uses standard input and output; benchmarks and
// tests use a pseudo-terminal). graphics_mode is the --graphics option:
// "symbols", "sixel", "kitty", or "" to detect. nullptr with a reason in why
// when the terminal cannot be used.
std::unique_ptr<frontend> make_terminal_frontend_on(std::FILE* in, std::FILE* out, const std::string& graphics_mode,
                                                    std::string& why);

// The message shown while the terminal is smaller than the text screen.
std::string terminal_too_small_message(int columns, int lines);

}  // namespace platform

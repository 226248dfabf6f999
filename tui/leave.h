// The fatal exit of both programs.
#pragma once
#include <string>

namespace tui {

// Close the graphics screen if open, clear the text screen (cursor to the top
// left), restore the terminal, print "\n<message>\n" to standard output and
// end the process with exit status `mode`. Never returns.
[[noreturn]] void leave(const std::string& message, int mode);

}  // namespace tui

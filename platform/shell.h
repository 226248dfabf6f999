// The command processor: run a command line and wait for it.
#pragma once
#include <string>

namespace platform {

// Runs the command line through the system shell with the display suspended
// (the terminal is handed back while it runs). Returns its exit status, or -1
// when it could not be started.
int run_command(const std::string& command_line);

}  // namespace platform

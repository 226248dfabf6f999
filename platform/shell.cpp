// The command processor: the system shell, with the display handed back.
#include "platform/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "platform/core.h"

namespace platform {

int run_command(const std::string& command_line) {
    frontend* fe = core::active_frontend();
    if (fe) fe->suspend();
    std::fflush(nullptr);
    const int status = std::system(command_line.c_str());
    if (fe) fe->resume();
    if (status == -1) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
    return -1;
}

}  // namespace platform

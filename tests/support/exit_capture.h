// Runs a function in a child process and collects what it writes to standard
// output and its exit status, for routines that end the program.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace test_support {

struct exit_result {
    bool exited = false;  // ended through exit(), not a signal
    int status = -1;
    std::string output;
};

inline exit_result run_to_exit(const std::function<void()>& body) {
    exit_result r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        body();
        std::_Exit(99);  // the body was meant to end the process
    }
    close(fds[1]);
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) r.output.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.exited = WIFEXITED(wstatus);
    if (r.exited) r.status = WEXITSTATUS(wstatus);
    return r;
}

}  // namespace test_support

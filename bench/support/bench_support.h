// What every benchmark here needs besides the contenders themselves: the
// order statistics its figures are reported in, and starting a program in a
// folder with its output thrown away.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// The median of v; the mean of the two middle values for an even count, 0 for none.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The q-quantile of v (0.5: the median) by the nearest rank; 0 for none.
inline double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// For a forked child: runs args (args[0] a path) in dir with standard input,
// output and error on /dev/null, so that a contender's output costs nothing
// and nothing waits on a terminal. Never returns: 126 when dir cannot be
// entered, 127 when the program cannot be started.
[[noreturn]] inline void exec_quietly(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

}  // namespace bench

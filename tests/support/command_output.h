// Runs a shell command and gives back what it wrote on standard output; the
// tests that drive tmux, Xvfb and xdotool share it.
#pragma once
#include <array>
#include <cstdio>
#include <string>

namespace test_support {

inline std::string run(const std::string& command) {
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

}  // namespace test_support

// Running the built zeltro in a temporary folder under a key script.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace zeltro_e2e {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::write_file;

// A parameter file: the comment, 29 parameters (the given values replace the
// defaults by index) and the protocol.
inline std::string parameter_file(const std::string& comment, const std::vector<std::pair<int, float>>& values,
                                  const std::vector<float>& protocol) {
    float p[29] = {200, 200, 40, 300,   60, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,
                   0,   0,   0,  23.5f, 14, 15, 1, 0, 0, -1, 0, 1, 0, 0};
    for (auto [i, v] : values) p[i] = v;
    std::string s = comment + "\r\n";
    char buf[128];
    for (int i = 0; i < 29; ++i) {
        std::snprintf(buf, sizeof buf, "%f parameter %d\r\n", p[i], i);
        s += buf;
    }
    s += "protocol\r\n" + std::to_string(protocol.size()) + "\r\n";
    for (float v : protocol) {
        std::snprintf(buf, sizeof buf, "%f \r\n", v);
        s += buf;
    }
    return s;
}

struct Zeltro : ::testing::Test {
    test_support::temp_folder folder{std::string("zeltro_e2e_") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    fs::path dir = folder.path();
    std::string output;  // what the program printed

    void SetUp() override { folder.copy_in(fs::path(ZELTRO_DATA_DIR) / "vmodels.val"); }
    void TearDown() override {
        if (HasFailure()) folder.keep();
    }

    // Runs zeltro with the key script; returns its exit status.
    int run(const std::string& keys, const std::string& args = "") {
        const test_support::program_result r = test_support::run_with_keys(ZELTRO_EXE, dir, keys, args);
        output = r.output;
        return r.status;
    }
    std::string file(const std::string& name) { return folder.read(name); }
    bool exists(const std::string& name) { return folder.exists(name); }
    void write(const std::string& name, const std::string& text) { folder.write(name, text); }
};

// Lines of a text file (CR LF or LF), without their line ends.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

}  // namespace zeltro_e2e

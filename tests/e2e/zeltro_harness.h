// Running the built zeltro in a temporary folder under a key script.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zeltro_e2e {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A parameter file: the comment, 29 parameters (the given values replace the
// defaults by index) and the protocol.
inline std::string parameter_file(const std::string& comment, const std::vector<std::pair<int, float>>& values,
                                  const std::vector<float>& protocol) {
    float p[29] = {200, 200, 40, 300, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   23.5f, 14, 15, 1, 0, 0, -1, 0, 1, 0, 0};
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
    fs::path dir;
    std::string output;  // what the program printed

    void SetUp() override {
        dir = fs::temp_directory_path() /
              (std::string("zeltro_e2e_") + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(ZELTRO_DATA_DIR) / "vmodels.val", dir / "vmodels.val");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    // Runs zeltro with the key script; returns its exit status.
    int run(const std::string& keys, const std::string& args = "") {
        spit(dir / "script.keys", keys);
        std::string cmd = "cd '" + dir.string() + "' && '" + ZELTRO_EXE + "' --keys=script.keys " + args +
                          " > output.txt 2>&1";
        int status = std::system(cmd.c_str());
        output = slurp(dir / "output.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string file(const std::string& name) { return slurp(dir / name); }
    bool exists(const std::string& name) { return fs::exists(dir / name); }
    void write(const std::string& name, const std::string& text) { spit(dir / name, text); }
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

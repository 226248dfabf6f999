// A fresh folder seeded from data/ in which the built programs run as
// commands, with what they printed and their exit status.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace research_e2e {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) { return test_support::read_file(p); }

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

struct Workspace : ::testing::Test {
    test_support::temp_folder folder{std::string("research_e2e_") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    fs::path dir = folder.path();
    std::string out, err;

    void SetUp() override {
        for (const auto& e : fs::directory_iterator(DATA_DIR))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    }
    void TearDown() override {
        if (HasFailure()) folder.keep();
    }
    // Runs a shell command line in the folder; $ZELTRO and $MIRVAN name the
    // programs. Returns the exit status.
    int sh(const std::string& command) {
        const std::string line = "cd '" + dir.string() + "' && ZELTRO='" + ZELTRO_EXE + "' MIRVAN='" + MIRVAN_EXE +
                                 "' ZELTRO_CSV='" + ZELTRO_CSV_EXE + "' MIRVAN_CSV='" + MIRVAN_CSV_EXE + "' && { " +
                                 command + " ; } > .out.txt 2> .err.txt < /dev/null";
        const int status = std::system(line.c_str());
        out = slurp(dir / ".out.txt");
        err = slurp(dir / ".err.txt");
        fs::remove(dir / ".out.txt");
        fs::remove(dir / ".err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Every file below the folder (relative names) with its contents.
    std::map<std::string, std::string> snapshot(const fs::path& below = {}) {
        std::map<std::string, std::string> files;
        const fs::path root = dir / below;
        if (!fs::exists(root)) return files;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = slurp(e.path());
        return files;
    }
    bool has_staging_left(const fs::path& below) {
        if (!fs::exists(dir / below)) return false;
        for (const auto& e : fs::recursive_directory_iterator(dir / below))
            if (e.path().filename().string().rfind(".run-", 0) == 0) return true;
        return false;
    }
};

}  // namespace research_e2e

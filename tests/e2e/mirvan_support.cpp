#include "mirvan_support.h"

#include "tests/support/program_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace mirvan_e2e {

workspace::workspace(const std::vector<std::string>& shipped) {
    folder.copy_in(fs::path(MIRVAN_DATA_DIR) / "vmodels.val");
    for (std::size_t i = 0; i < shipped.size(); ++i) {
        folder.copy_in(fs::path(MIRVAN_DATA_DIR) / shipped[i]);
        if (i == 0 && shipped[i] != "param.cc") folder.copy_in(fs::path(MIRVAN_DATA_DIR) / shipped[i], "param.cc");
    }
}

bool workspace::exists(const std::string& name) const { return folder.exists(name); }

std::string workspace::read(const std::string& name) const { return folder.read(name); }

void workspace::write(const std::string& name, const std::string& text) const { folder.write(name, text); }

int workspace::run(const std::string& keys, const std::string& base, const std::string& env) {
    const test_support::program_result r = test_support::run_with_keys(MIRVAN_EXE, folder.path(), keys, base, env);
    output = r.output;
    return r.status;
}

std::vector<current_clamp::record> workspace::records() const {
    std::vector<current_clamp::record> r;
    std::string error;
    if (!current_clamp::read_records(path(current_clamp::result_file_name), r, error)) ADD_FAILURE() << error;
    return r;
}

std::string set_entry(const std::string& cc_text, int i, const std::string& value) {
    std::istringstream in(cc_text);
    std::string line, out;
    int n = 0;
    while (std::getline(in, line)) {
        if (n == i + 1) {
            std::size_t blank = line.find_first_not_of(' ');
            blank = line.find(' ', blank);
            line = value + line.substr(blank);
        }
        out += line + "\n";
        ++n;
    }
    return out;
}

}  // namespace mirvan_e2e

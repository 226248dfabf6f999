#include "mirvan_support.h"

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
    std::string tmpl = (fs::path(testing::TempDir()) / "mirvan_e2e_XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    dir = made;
    fs::copy_file(fs::path(MIRVAN_DATA_DIR) / "vmodels.val", path("vmodels.val"));
    for (std::size_t i = 0; i < shipped.size(); ++i) {
        fs::copy_file(fs::path(MIRVAN_DATA_DIR) / shipped[i], path(shipped[i]), fs::copy_options::overwrite_existing);
        if (i == 0 && shipped[i] != "param.cc")
            fs::copy_file(fs::path(MIRVAN_DATA_DIR) / shipped[i], path("param.cc"), fs::copy_options::overwrite_existing);
    }
}

workspace::~workspace() {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

bool workspace::exists(const std::string& name) const { return fs::exists(path(name)); }

std::string workspace::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void workspace::write(const std::string& name, const std::string& text) const {
    std::ofstream out(path(name), std::ios::binary);
    out << text;
}

int workspace::run(const std::string& keys, const std::string& base, const std::string& env) {
    write("keys.txt", keys);
    std::string cmd = "cd '" + dir + "' && " + env + " '" MIRVAN_EXE "' --keys=keys.txt " + base + " > stdout.txt 2>&1";
    int status = std::system(cmd.c_str());
    output = read("stdout.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

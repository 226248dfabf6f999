// A temporary folder with the shipped gate table and parameter files, and
// the built program run in it with a key script.
#pragma once
#include <string>
#include <vector>

#include "current_clamp/result_file.h"
#include "tests/support/temp_folder.h"

namespace mirvan_e2e {

struct workspace {
    test_support::temp_folder folder{"mirvan_e2e"};
    std::string dir = folder.path().string();

    // A fresh folder with vmodels.val and the given shipped files
    // (e.g. "tonic.cc"); the first one is also copied to param.cc.
    explicit workspace(const std::vector<std::string>& shipped);

    std::string path(const std::string& name) const { return dir + "/" + name; }
    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& text) const;

    // Run mirvan with the key script (and an optional base name); returns
    // the exit status and leaves standard output in `output`.
    // `env` is put in front of the command (e.g. "PATH=/some/dir").
    int run(const std::string& keys, const std::string& base = "", const std::string& env = "");
    std::string output;

    std::vector<current_clamp::record> records() const;
};

// A parameter file's text with entry i's value line replaced.
std::string set_entry(const std::string& cc_text, int i, const std::string& value);

}  // namespace mirvan_e2e

// Running a built program under a key script, or a shell command, from a test.
#pragma once
#include <filesystem>
#include <string>

namespace test_support {

struct program_result {
    int status = -1;     // exit status, -1 when the program did not exit normally
    std::string output;  // what it wrote on standard output and standard error
};

// Run program in folder with the key script keys (written to the folder as
// "script.keys" and passed with --keys), then the arguments args (a shell
// text). env is put in front of the command ("PATH=/some/dir"). What the
// program printed is also left in the folder as "output.txt".
program_result run_with_keys(const std::string& program, const std::filesystem::path& folder, const std::string& keys,
                             const std::string& args = "", const std::string& env = "");

// Run a shell command; its exit status (-1 when it did not exit normally).
int command_status(const std::string& command);

}  // namespace test_support

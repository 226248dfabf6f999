#include "tests/support/program_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/files.h"

namespace test_support {

int command_status(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

program_result run_with_keys(const std::string& program, const std::filesystem::path& folder, const std::string& keys,
                             const std::string& args, const std::string& env) {
    write_file(folder / "script.keys", keys);
    const std::filesystem::path output = folder / "output.txt";
    program_result r;
    r.status = command_status("cd '" + folder.string() + "' && " + env + " '" + program + "' --keys=script.keys " +
                              args + " > output.txt 2>&1");
    r.output = read_file(output);
    return r;
}

}  // namespace test_support

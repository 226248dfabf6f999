// The entry script's workspace commands, run on a copy of the script and of
// data/ in a temporary folder.
#include "zeltro_harness.h"

namespace zeltro_e2e {
namespace {

TEST_F(Zeltro, ResetPutsTheShippedExamplesBackAndKeepsTheUsersFiles) {
    fs::copy_file(RUN_SCRIPT, dir / "run");
    fs::copy(ZELTRO_DATA_DIR, dir / "data");
    fs::create_directories(dir / "workspace");
    // What a session leaves: F10 rewrote param.vc, Alt+F4 the gate table,
    // a run wrote its files, the user saved a set of their own.
    write_file(dir / "workspace" / "param.vc", "the last run's set\r\n");
    write_file(dir / "workspace" / "vmodels.val", "an edited table\r\n");
    write_file(dir / "workspace" / "run001A.prn", "a trace\r\n");
    write_file(dir / "workspace" / "mine.vc", "my own set\r\n");

    std::string cmd = "cd '" + dir.string() + "' && bash ./run reset > output.txt 2>&1";
    int status = std::system(cmd.c_str());
    output = read_file(dir / "output.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    int shipped = 0;
    for (const auto& entry : fs::directory_iterator(dir / "data")) {
        const fs::path name = entry.path().filename();
        if (name.extension() == ".md") {
            EXPECT_FALSE(fs::exists(dir / "workspace" / name)) << name;
            continue;
        }
        ++shipped;
        EXPECT_EQ(read_file(dir / "workspace" / name), read_file(entry.path())) << name;
        EXPECT_NE(output.find(name.string()), std::string::npos) << output;
    }
    EXPECT_GT(shipped, 10);
    EXPECT_EQ(read_file(dir / "workspace" / "run001A.prn"), "a trace\r\n");
    EXPECT_EQ(read_file(dir / "workspace" / "mine.vc"), "my own set\r\n");
}

}  // namespace
}  // namespace zeltro_e2e

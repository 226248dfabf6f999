// Bad input and failing outputs: every file stays in the folder, nothing is
// left half written, and every open output is closed on every way out.
#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include "zeltro_harness.h"

using namespace zeltro_e2e;

namespace {

// Potassium leak only, one sweep of 5 ms at -80 mV then 10 ms at -40 mV.
std::vector<std::pair<int, float>> leak(std::vector<std::pair<int, float>> more = {}) {
    std::vector<std::pair<int, float>> v = {{0, 30}, {16, 0.1f}};
    v.insert(v.end(), more.begin(), more.end());
    return v;
}
const std::vector<float> one_sweep = {5, 0, -80, 0, 10, 0, -40, 20, 1};

}  // namespace

// F5 saves a name with dots, and F4 opens that very file again.
TEST_F(Zeltro, NameWithDotsIsSavedAndReadWhole) {
    write("param.vc", parameter_file("dotted", {{0, 321}}, one_sweep));
    // The chooser lists param.vc, then v1.2.vc.
    ASSERT_EQ(run("F5 \"v1.2\" Enter F4 Down Enter @text menu.txt Esc"), 0) << output;
    ASSERT_TRUE(exists("v1.2.vc"));
    EXPECT_NE(file("menu.txt").find("Comments: dotted: FILE v1.2.vc"), std::string::npos) << file("menu.txt");
    EXPECT_NE(file("menu.txt").find("parameter 0 = 321"), std::string::npos) << file("menu.txt");
}

// The serial file names the run's outputs only with a plain name; a path
// leaves the folder alone and the run writes under the default name.
TEST_F(Zeltro, SerialTokenWithAPathWritesNothingOutsideTheFolder) {
    const fs::path outside = dir.parent_path() / ("outside_" + dir.filename().string());
    fs::create_directories(outside);
    for (const std::string& token : {"../" + outside.filename().string() + "/out000", outside.string() + "/abs000"}) {
        SCOPED_TRACE(token);
        write("zeltro.ser", token);
        write("param.vc", parameter_file("traversal", leak({{25, 2}}), one_sweep));
        ASSERT_EQ(run("F10 Enter Enter Esc"), 0) << output;
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_NE(file("vcout.prn").find("\"simulation data\""), std::string::npos);
        EXPECT_EQ(file("zeltro.ser"), token);
    }
    fs::remove_all(outside);
}

// Q in the middle of a sweep still completes the measurement table and the
// plot file (and frees their streams).
TEST_F(Zeltro, QuitDuringARunClosesItsOutputs) {
    write("zeltro.ser", "run000");
    write("param.vc", parameter_file("quit", leak({{0, 3000}, {25, 2}, {22, 3}}), one_sweep));
    ASSERT_EQ(run("F10 @poll 3 Q"), 0) << output;
    EXPECT_NE(file("run001.prn").find("\"simulation data\"\r\n\"quit\"\r\n"), std::string::npos) << file("run001.prn");
    EXPECT_EQ(file("zeltro.plt").rfind("IN;SP1;DI1,0;", 0), 0u) << file("zeltro.plt");
}

// Colours and a plotting mode far outside their ranges run like any other
// value (the float-to-integer conversions are clamped first).
TEST_F(Zeltro, ColoursAndPlottingModeBeyondTheIntegerRangeRun) {
    write("param.vc", parameter_file("huge", leak({{19, 1e30f}, {20, -1e30f}, {21, 3e38f}, {22, 1e30f}}), one_sweep));
    ASSERT_EQ(run("F10 Enter Enter Esc"), 0) << output;
    EXPECT_TRUE(exists("zeltro.plt"));
}

// Control characters of the comment reach the plot file as blanks: every
// ETX in it ends a label.
TEST_F(Zeltro, CommentControlCharactersNeverReachThePlotStream) {
    write("param.vc", parameter_file("a\x03PG;\x1b"
                                     "E comment",
                                     leak({{22, 3}}), one_sweep));
    ASSERT_EQ(run("F10 Enter Enter Esc"), 0) << output;
    const std::string plot = file("zeltro.plt");
    ASSERT_NE(plot.find("LBa PG; E comment\x03"), std::string::npos) << plot;
    std::size_t labels = 0;
    for (std::size_t at = 0; (at = plot.find("LB", at)) != std::string::npos; at += 2) ++labels;
    EXPECT_EQ(static_cast<std::size_t>(std::count(plot.begin(), plot.end(), '\x03')), labels);
    EXPECT_EQ(plot.find('\x1b'), std::string::npos);
}

// Readers take only regular files of a sensible size: a parameter file that
// is a device, a gate table that is a FIFO or a folder, a key script that is
// a device or a folder are refused with what they are, at once. A key script
// from a pipe is read.
TEST_F(Zeltro, ReadersRefuseWhatCannotBeAFile) {
    write("param.vc", parameter_file("sound", leak(), one_sweep));
    fs::create_directory(dir / "folder");
    struct script_case {
        const char* keys_option;
        int status;
        const char* message;
    } scripts[] = {
        {"--keys=/dev/zero", 2, "/dev/zero: is a device, not a file"},
        {"--keys=folder", 2, "folder: is a directory"},
        {"--keys=<(printf Esc)", 0, ""},
    };
    for (const script_case& c : scripts) {
        SCOPED_TRACE(c.keys_option);
        const std::string cmd = "cd '" + dir.string() + "' && bash -c \"'" + ZELTRO_EXE + "' " + c.keys_option +
                                "\" > output.txt 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << file("output.txt");
        EXPECT_NE(file("output.txt").find(c.message), std::string::npos) << file("output.txt");
    }

    fs::create_symlink("/dev/zero", dir / "zero.vc");
    ASSERT_EQ(run("@text chooser.txt Esc Esc", "zero"), 0) << output;
    EXPECT_NE(file("chooser.txt").find("zero.vc: is a device, not a file"), std::string::npos) << file("chooser.txt");

    fs::remove(dir / "vmodels.val");
    ASSERT_EQ(mkfifo((dir / "vmodels.val").c_str(), 0600), 0);
    EXPECT_EQ(run("F10 Enter Enter Esc"), 1);
    EXPECT_NE(output.find("vmodels.val: is a FIFO, not a file"), std::string::npos) << output;
    fs::remove(dir / "vmodels.val");
    fs::create_directory(dir / "vmodels.val");
    EXPECT_EQ(run("F10 Enter Enter Esc"), 1);
    EXPECT_NE(output.find("vmodels.val: is a directory"), std::string::npos) << output;
}

// A save killed between its temporary file and the rename leaves that file;
// the next start in the folder removes it.
TEST_F(Zeltro, StartRemovesTheTemporaryFileOfAKilledSave) {
    write("param.vc", parameter_file("sound", leak(), one_sweep));
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    const std::string temp = "param.vc.saving-" + std::to_string(child) + "-Ab12Cd";
    write(temp, "half a save");
    write("param.vc.Ab12Cd", "not ours");
    ASSERT_EQ(run("Esc"), 0) << output;
    EXPECT_FALSE(exists(temp));
    EXPECT_TRUE(exists("param.vc.Ab12Cd"));
}

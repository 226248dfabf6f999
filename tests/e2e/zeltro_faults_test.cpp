// Bad input and failing outputs: every file stays in the folder, nothing is
// left half written, and every open output is closed on every way out.
#include <algorithm>
#include <filesystem>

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
    write("param.vc", parameter_file("a\x03PG;\x1b" "E comment", leak({{22, 3}}), one_sweep));
    ASSERT_EQ(run("F10 Enter Enter Esc"), 0) << output;
    const std::string plot = file("zeltro.plt");
    ASSERT_NE(plot.find("LBa PG; E comment\x03"), std::string::npos) << plot;
    std::size_t labels = 0;
    for (std::size_t at = 0; (at = plot.find("LB", at)) != std::string::npos; at += 2) ++labels;
    EXPECT_EQ(static_cast<std::size_t>(std::count(plot.begin(), plot.end(), '\x03')), labels);
    EXPECT_EQ(plot.find('\x1b'), std::string::npos);
}

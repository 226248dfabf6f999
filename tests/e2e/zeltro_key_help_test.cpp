// F1 on every ZELTRO screen that waits for keys: a box of that screen's keys
// over the screen, closed by any key, and the screen under it put back
// exactly (the screenshots before and after are the same bytes).
#include "zeltro_harness.h"

namespace zeltro_e2e {
namespace {

struct help_case {
    const char* screen;
    const char* reach;  // keys from the menu to the screen
    const char* entry;  // a text of that screen's box
    const char* leave;  // keys from the screen to the end of the program
    bool gate_curves;   // a protocol of one potential per sweep, so that a key after the run shows the gate curves
};

TEST_F(Zeltro, F1ShowsTheKeysOfEachScreenAndPutsTheScreenBack) {
    const help_case cases[] = {
        {"menu", "", "edit the voltage protocol", "Esc", false},
        {"protocol screen", "F6", "previous or next epoch", "F10 Esc", false},
        {"model editor", "Alt+F4", "write vmodels.val and leave", "Esc Esc", false},
        {"file chooser", "F4", "previous or next page of names", "Esc Esc", false},
        {"single-step pause on the run screen", "F9", "run the next sweep", "R Esc", false},
        {"run screen after the last sweep", "F10", "back to the menu", "x Esc", false},
        {"run screen before the gate curves", "F10", "show the gate curves of the run", "x x Esc", true},
        {"gate-curve plot", "F10 x", "back to the menu", "x Esc", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        if (c.gate_curves)
            write("param.vc", parameter_file("key help", {{0, 50}, {5, 1}, {26, 1}}, {5, 0, -80, 20, 0, 0, 0, 0, 4}));
        else
            write("param.vc", parameter_file("key help", {{0, 50}, {7, 1}}, {5, 0, -80, 0, 5, 0, -20, 20, 2}));
        fs::remove(dir / "before.png");
        fs::remove(dir / "after.png");
        const std::string keys = std::string(c.reach) + " @shot before.png F1 @text help.txt x @shot after.png " +
                                 c.leave;
        ASSERT_EQ(run(keys), 0) << output;
        const std::string help = file("help.txt");
        EXPECT_NE(help.find("Keys (F1)"), std::string::npos) << help;
        EXPECT_NE(help.find(c.entry), std::string::npos) << help;
        EXPECT_NE(help.find("Any key closes this box"), std::string::npos) << help;
        ASSERT_TRUE(exists("before.png") && exists("after.png"));
        EXPECT_TRUE(file("before.png") == file("after.png")) << "the screen differs after the box closed";
    }
}

// During a sweep F1 pauses the run with the run keys shown; the key that
// closes the box is not taken for a run key, and the run goes on to its end.
TEST_F(Zeltro, F1DuringASweepShowsTheRunKeys) {
    // One trace file per sweep: R taken as a run key would end the run in
    // the first sweep, before the second sweep's file.
    write("param.vc", parameter_file("key help", {{0, 50}, {7, 1}, {25, 1}}, {5, 0, -80, 0, 5, 0, -20, 20, 2}));
    ASSERT_EQ(run("F10 @poll 3 F1 @text help.txt R x Esc"), 0) << output;
    const std::string help = file("help.txt");
    EXPECT_NE(help.find("end this sweep, go on with the next"), std::string::npos) << help;
    EXPECT_TRUE(exists("run001B.prn"));
}

}  // namespace
}  // namespace zeltro_e2e

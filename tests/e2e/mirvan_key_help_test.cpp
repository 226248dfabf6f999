// F1 on every MIRVAN screen that waits for keys: a box of that screen's keys
// over the screen, closed by any key, and the screen under it put back
// exactly (the screenshots before and after are the same bytes).
#include <gtest/gtest.h>

#include "mirvan_support.h"

namespace {

using mirvan_e2e::workspace;

TEST(MirvanKeyHelp, F1ShowsTheKeysOfEachScreenAndPutsTheScreenBack) {
    struct help_case {
        const char* screen;
        const char* reach;  // keys from the menu to the screen
        const char* entry;  // a text of that screen's box
        const char* leave;  // keys from the screen to the end of the program
    } cases[] = {
        {"menu", "", "edit the trace layout", "Esc"},
        {"plot scaling editor", "F8", "copy the screen weights", "Esc Esc"},
        {"model editor", "Alt+F4", "write vmodels.val and leave", "Esc Esc"},
        {"file chooser", "F4", "previous or next page of names", "Esc Esc"},
        {"final plot", "F10", "back to the menu", "x Esc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        workspace ws({"tonic.cc"});
        const std::string keys = std::string(c.reach) + " @shot before.png F1 @text help.txt x @shot after.png " +
                                 c.leave;
        const int status = ws.run(keys);
        EXPECT_TRUE(status == 0 || status == 1) << ws.output;  // a cancelled chooser ends the program with 1
        const std::string help = ws.read("help.txt");
        EXPECT_NE(help.find("Keys (F1)"), std::string::npos) << help;
        EXPECT_NE(help.find(c.entry), std::string::npos) << help;
        ASSERT_TRUE(ws.exists("before.png") && ws.exists("after.png"));
        EXPECT_TRUE(ws.read("before.png") == ws.read("after.png")) << "the screen differs after the box closed";
    }
}

// During a run F1 shows the run keys; the key that closes the box is not
// taken for a run key (R would end the run without the final plot).
TEST(MirvanKeyHelp, F1DuringARunShowsTheRunKeys) {
    workspace ws({"tonic.cc"});
    ASSERT_EQ(ws.run("F10 @poll 5 F1 @text help.txt R @text plot.txt x Esc"), 0) << ws.output;
    EXPECT_NE(ws.read("help.txt").find("stop the run and draw what was computed"), std::string::npos);
    EXPECT_TRUE(ws.exists("plot.txt"));
    EXPECT_NE(ws.output.find("Done!"), std::string::npos) << ws.output;
}

}  // namespace

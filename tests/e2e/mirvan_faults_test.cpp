// Bad input at the menu and in parameter files: nothing of the user's set is
// lost or replaced by an unusable one.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "current_clamp/parameters.h"
#include "mirvan_support.h"

using mirvan_e2e::workspace;

namespace {

current_clamp::cc_file parsed(const workspace& ws, const std::string& name) {
    return current_clamp::parse_cc_file(ws.read(name));
}

}  // namespace

// A typed value beyond the float range is refused in a menu field and
// clamped in the scaling editor; either way the file written reads back whole.
TEST(MirvanFaults, ValuesBeyondTheFloatRangeNeverReachTheFile) {
    workspace ws({"tonic.cc"});
    ASSERT_EQ(ws.run("\"1e999\" Enter F5 Enter \"typed\" Enter Esc"), 0) << ws.output;
    EXPECT_EQ(ws.read("typed.cc"), ws.read("tonic.cc"));

    ASSERT_EQ(ws.run("F8 \"1e999\" Enter F10 F5 Enter \"scaled\" Enter Esc"), 0) << ws.output;
    const current_clamp::cc_file f = parsed(ws, "scaled.cc");
    EXPECT_EQ(f.fault, "");
    EXPECT_EQ(f.count, parsed(ws, "tonic.cc").count);
    EXPECT_TRUE(f.row_read[18]);
    EXPECT_EQ(f.imaxs[0], 3.402e38f);
}

// An empty or garbage file is refused like any malformed file: the chooser
// opens and the next save cannot replace param.cc with an empty set.
TEST(MirvanFaults, UnusableParameterFileOpensTheChooser) {
    const std::string contents[] = {"", "garbage\nmore garbage\n", "c\n1e999 too big\nscaling\n"};
    for (const std::string& text : contents) {
        SCOPED_TRACE(text);
        workspace ws({"tonic.cc"});
        ws.write("param.cc", text);
        // The chooser lists param.cc, then tonic.cc.
        ASSERT_EQ(ws.run("@text chooser.txt Down Enter @text menu.txt Esc"), 0) << ws.output;
        EXPECT_NE(ws.read("chooser.txt").find("param.cc: "), std::string::npos) << ws.read("chooser.txt");
        EXPECT_NE(ws.read("menu.txt").find("Comments: Tonic"), std::string::npos) << ws.read("menu.txt");
        EXPECT_EQ(ws.read("param.cc"), text);
    }
}

// A name with dots is chosen and opened whole.
TEST(MirvanFaults, NameWithDotsIsOpenedWhole) {
    workspace ws({"tonic.cc"});
    const std::string text = ws.read("tonic.cc");
    ws.write("v1.2.cc", "dotted" + text.substr(text.find("\r\n")));
    // The chooser lists param.cc, tonic.cc, v1.2.cc.
    ASSERT_EQ(ws.run("F4 Down Down Enter @text menu.txt Esc"), 0) << ws.output;
    EXPECT_NE(ws.read("menu.txt").find("Comments: dotted: FILE v1.2.cc"), std::string::npos) << ws.read("menu.txt");
}

// Q during a run closes the plot file (and frees its stream) before the
// program ends.
TEST(MirvanFaults, QuitDuringARunClosesThePlotFile) {
    workspace ws({"tonic.cc"});
    ws.write("param.cc", mirvan_e2e::set_entry(ws.read("tonic.cc"), 23, "3"));
    ASSERT_EQ(ws.run("F10 @poll 20 Q"), 0) << ws.output;
    EXPECT_NE(ws.output.find("Program terminated"), std::string::npos) << ws.output;
    EXPECT_EQ(ws.read("cc.plt").rfind("IN;RO90;SP1;", 0), 0u) << ws.read("cc.plt");
}

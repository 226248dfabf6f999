// The menu's keys: reading through the chooser, writing, the plot scaling
// editor and the model editor.
#include <gtest/gtest.h>

#include <string>

#include "mirvan_support.h"

using mirvan_e2e::workspace;

TEST(MirvanMenu, ShowsTheParameterFile) {
    workspace ws({"param.cc"});
    ASSERT_EQ(ws.run("@shot menu.png @text menu.txt Esc"), 0) << ws.output;
    std::string menu = ws.read("menu.txt");
    EXPECT_NE(menu.find("MIRVAN Ver. 2.0   F2:Edit a value, F10:Start, ESC:Quit"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Comments: Default"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Run duration (ms) = 200"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Gate 3 (mK) = 3"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("Elapsed time"), std::string::npos) << "no run yet";
}

TEST(MirvanMenu, ReadThroughTheChooserMarksTheComment) {
    workspace ws({"param.cc", "adapt.cc"});
    // A short comment, so that the marker stays within the 60 characters the
    // menu shows.
    // gAHP 4, a value param.cc does not hold, shows which file was read.
    std::string text = mirvan_e2e::set_entry(ws.read("adapt.cc"), 16, "   4");
    ws.write("adapt.cc", "short" + text.substr(text.find("\r\n")));
    // F4 opens the chooser on the first name ("adapt.cc" sorts first); Enter
    // takes it.
    ASSERT_EQ(ws.run("F4 Enter @text menu.txt F4 Enter @text again.txt Esc"), 0) << ws.output;
    std::string menu = ws.read("menu.txt");
    EXPECT_NE(menu.find("Comments: short: FILE adapt.cc "), std::string::npos) << menu;
    EXPECT_NE(menu.find("gAHP (uS) = 4"), std::string::npos) << menu;
    // Read again through the chooser, the old marker is replaced.
    EXPECT_NE(ws.read("again.txt").find("Comments: short: FILE adapt.cc "), std::string::npos) << ws.read("again.txt");
}

TEST(MirvanMenu, MissingFileAtStartOpensTheChooser) {
    workspace ws({"tonic.cc"});
    ASSERT_EQ(ws.run("@text chooser.txt Enter @text menu.txt Esc", "nosuch"), 0) << ws.output;
    EXPECT_NE(ws.read("chooser.txt").find("Parameter file not found!"), std::string::npos) << ws.read("chooser.txt");
    EXPECT_NE(ws.read("menu.txt").find("Comments: Tonic"), std::string::npos) << ws.read("menu.txt");
}

TEST(MirvanMenu, WriteReadsBackIdentically) {
    workspace ws({"rebound.cc"});
    // F5: the comment edit ends with Enter, then the file name.
    ASSERT_EQ(ws.run("@text before.txt F5 Enter \"saved\" Enter F10 Esc Esc"), 0) << ws.output;
    ASSERT_TRUE(ws.exists("saved.cc"));
    // The set written on request and the one saved before the run are the
    // same text, and the shipped file reads back to it unchanged.
    EXPECT_EQ(ws.read("saved.cc"), ws.read("param.cc"));
    EXPECT_EQ(ws.read("saved.cc"), ws.read("rebound.cc"));
    ASSERT_EQ(ws.run("@text after.txt Esc", "saved"), 0);
    EXPECT_EQ(ws.read("after.txt"), ws.read("before.txt"));
}

TEST(MirvanMenu, WriteCancelledWithEscWritesNothing) {
    workspace ws({"rebound.cc"});
    ASSERT_EQ(ws.run("F5 Enter \"other\" Esc Esc Esc"), 0) << ws.output;
    EXPECT_FALSE(ws.exists("other.cc"));
}

TEST(MirvanMenu, PlotScalingEditorWeightReachesTheNextPlot) {
    workspace ws({"tonic.cc"});
    ASSERT_EQ(ws.run("F10 @shot before.png Esc Esc"), 0) << ws.output;
    // Row 9 (INa), column 2 (screen weight) to 0; F10 leaves the editor.
    ASSERT_EQ(ws.run("F8 @text editor.txt Down Down Down Down Down Down Down Down Down Right Right \"0\" F10 "
                     "F10 @shot after.png Esc Esc"),
              0)
        << ws.output;
    EXPECT_NE(ws.read("editor.txt").find("Plot Scaling Editor."), std::string::npos) << ws.read("editor.txt");
    EXPECT_NE(ws.read("editor.txt").find("INa-fast (nA)"), std::string::npos) << ws.read("editor.txt");
    // The automatic save before the run holds the new weight ...
    std::string saved = ws.read("param.cc");
    EXPECT_NE(saved.find("   20   -20     0     1 nA INa fast"), std::string::npos) << saved;
    EXPECT_NE(ws.read("tonic.cc").find("   20   -20     1     1 nA INa fast"), std::string::npos);
    // ... and the plot lost the INa band.
    EXPECT_NE(ws.read("after.png"), ws.read("before.png"));
}

TEST(MirvanMenu, ModelEditorOnAltF4) {
    workspace ws({"tonic.cc"});
    const std::string table = ws.read("vmodels.val");
    ASSERT_EQ(ws.run("Alt+F4 @text models.txt Esc @text menu.txt Esc"), 0) << ws.output;
    EXPECT_NE(ws.read("models.txt").find("Model Editor."), std::string::npos) << ws.read("models.txt");
    EXPECT_NE(ws.read("menu.txt").find("MIRVAN Ver. 2.0"), std::string::npos);
    EXPECT_EQ(ws.read("vmodels.val"), table) << "Esc leaves the table untouched";
}

TEST(MirvanMenu, ReadingAShorterFileKeepsTheCursorOnTheMenu) {
    workspace ws({"param.cc"});
    // small.cc: the comment, the first ten parameters and the scaling table.
    std::string text = ws.read("param.cc");
    std::string small;
    std::size_t pos = 0;
    for (int line = 0; line < 11; ++line) {
        std::size_t end = text.find('\n', pos) + 1;
        small += text.substr(pos, end - pos);
        pos = end;
    }
    small += text.substr(text.find("scaling"));
    ws.write("small.cc", small);
    // End puts the cursor on parameter 38; after the read only 0 to 9 exist.
    // The cursor then stands on the last one: "7" Enter edits parameter 9.
    ASSERT_EQ(ws.run("End F4 Down Enter @text menu.txt Ctrl+K \"7\" Enter F5 Enter \"out\" Enter Esc"), 0) << ws.output;
    std::string menu = ws.read("menu.txt");
    EXPECT_NE(menu.find("gT (uS) = 0"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("gTs"), std::string::npos) << menu;
    std::string out = ws.read("out.cc");
    EXPECT_NE(out.find("\r\n   7 gT (uS)\r\nscaling\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Initial"), std::string::npos) << "only the ten parameters are written";
}

TEST(MirvanMenu, CursorWrapsAcrossColumnsAndEnds) {
    // 39 parameters: two columns of 20. Left on parameter 3 goes to 22
    // (3 - 20 + 39); Down on the last one goes to 0.
    workspace ws({"param.cc"});
    ASSERT_EQ(ws.run("Down Down Down Left Ctrl+K \"0.5\" Enter End Down Ctrl+K \"77\" Enter "
                     "F5 Enter \"nav\" Enter Esc"),
              0)
        << ws.output;
    const std::string nav = ws.read("nav.cc");
    EXPECT_NE(nav.find("\r\n  77 Run duration (ms)\r\n"), std::string::npos) << nav;
    EXPECT_NE(nav.find("\r\n 0.5 Ca removal"), std::string::npos) << nav;
}

TEST(MirvanMenu, F10InsideTheCommentEditEndsOnlyThatEdit) {
    workspace ws({"param.cc"});
    ASSERT_EQ(ws.run("F3 \"x\" F10 @text menu.txt Esc"), 0) << ws.output;
    EXPECT_FALSE(ws.exists("ccresult.arr")) << "no run was started";
    EXPECT_NE(ws.read("menu.txt").find("Comments: "), std::string::npos);
}

// The screens: menu layout, the file chooser for a missing file, the model
// editor, and pictures of the run screen and the gate-curve plot.
#include "zeltro_harness.h"

using namespace zeltro_e2e;

TEST_F(Zeltro, MenuShowsTitleHelpCommentAndTwoColumnsOfParameters) {
    write("param.vc",
          parameter_file("A comment that is much longer than sixty characters, so it is cut", {}, {10, 0, -80, 0, 1}));
    ASSERT_EQ(run("@text menu.txt Esc"), 0) << output;
    std::vector<std::string> l = lines(file("menu.txt"));
    ASSERT_EQ(l.size(), 25u);
    EXPECT_NE(l[0].find("ZELTRO Version 2.0"), std::string::npos);
    EXPECT_NE(l[1].find("F2:Edit mode, F3:Comment, F4:Read Parameter File, F5:Save Parameter File"), std::string::npos);
    EXPECT_NE(l[2].find("F6:Edit Protocol, F9:Single Step, F10:GO, ESC: Quit"), std::string::npos);
    EXPECT_EQ(l[4].substr(3, 10 + 60), "Comments: A comment that is much longer than sixty characters, so it i");
    // 29 parameters: 15 rows in the first column, 14 in the second.
    EXPECT_EQ(l[5].substr(1, 17), "parameter 0 = 200");
    EXPECT_EQ(l[19].substr(1, 17), "parameter 14 = 0 ");
    EXPECT_EQ(l[5].substr(41, 18), "parameter 15 = 0  ");
    EXPECT_EQ(l[18].substr(41, 18), "parameter 28 = 0  ");
}

TEST_F(Zeltro, MissingParameterFileOpensTheChooser) {
    write("other.vc", parameter_file("the other file", {}, {10, 0, -80, 0, 1}));
    ASSERT_EQ(run("@text chooser.txt Enter @text menu.txt Esc", "missing"), 0) << output;
    std::string chooser = file("chooser.txt");
    EXPECT_NE(chooser.find("Parameter file not found!"), std::string::npos) << chooser;
    EXPECT_NE(chooser.find("other.vc"), std::string::npos) << chooser;
    // The pick loads the file and tags its comment.
    EXPECT_NE(file("menu.txt").find("the other file: FILE other.vc"), std::string::npos) << file("menu.txt");
}

TEST_F(Zeltro, AltF4OpensTheModelEditor) {
    write("param.vc", parameter_file("editor", {}, {10, 0, -80, 0, 1}));
    std::string before = file("vmodels.val");
    ASSERT_EQ(run("Alt+F4 @text editor.txt Esc @text menu.txt Esc"), 0) << output;
    EXPECT_NE(file("editor.txt").find("Model Editor."), std::string::npos) << file("editor.txt");
    EXPECT_NE(file("editor.txt").find("mNa"), std::string::npos);
    EXPECT_NE(file("menu.txt").find("ZELTRO Version 2.0"), std::string::npos);
    EXPECT_EQ(file("vmodels.val"), before);
}

TEST_F(Zeltro, ProtocolScreenShowsTheEpochTable) {
    write("param.vc", parameter_file("protocol", {}, {10, 0, -80, 0, 50, 5, -60, 10, 40, 0, -80, 0, 8}));
    ASSERT_EQ(run("F6 @text protocol.txt Esc Esc"), 0) << output;
    std::vector<std::string> l = lines(file("protocol.txt"));
    EXPECT_NE(l[0].find("Voltage clamp protocol:"), std::string::npos);
    EXPECT_EQ(l[1].substr(0, 18), "Epoch #   Duration");
    EXPECT_EQ(l[4].substr(0, 47), "  2      50                5                 -6");
    EXPECT_EQ(l[6].substr(0, 11), "  N      8 ");
}

TEST_F(Zeltro, PicturesOfTheRunScreenAndTheGateCurves) {
    write("param.vc",
          parameter_file("Sodium activation, one potential per sweep",
                         {{0, 200}, {1, 400}, {2, 30}, {5, 2}, {26, 1}, {27, 5}}, {20, 0, -80, 10, 0, 0, 0, 0, 12}));
    ASSERT_EQ(run("F10 @shot run.png Enter @shot curves.png Enter Esc"), 0) << output;
    EXPECT_GT(fs::file_size(dir / "run.png"), 1000u);
    EXPECT_GT(fs::file_size(dir / "curves.png"), 1000u);
    const char* keep = std::getenv("ZELTRO_KEEP_SHOTS");
    if (keep) {
        fs::copy_file(dir / "run.png", fs::path(keep) / "run.png", fs::copy_options::overwrite_existing);
        fs::copy_file(dir / "curves.png", fs::path(keep) / "curves.png", fs::copy_options::overwrite_existing);
    }
}

TEST_F(Zeltro, MoreThanFortyParametersAreShownAPageAtATime) {
    std::string text = "forty-eight\r\n";
    for (int i = 0; i < 48; ++i) text += std::to_string(i) + " p" + std::to_string(i) + "\r\n";
    text += "protocol\r\n5\r\n10\r\n0\r\n-80\r\n0\r\n1\r\n";
    write("big.vc", text);
    ASSERT_EQ(run("@text first.txt End @text second.txt Right @text back.txt Esc", "big"), 0) << output;
    std::vector<std::string> first = lines(file("first.txt")), second = lines(file("second.txt")),
                             back = lines(file("back.txt"));
    EXPECT_EQ(first[24].substr(0, 11), " p19 = 19  ");
    EXPECT_EQ(first[24].substr(41, 8), "p39 = 39");
    EXPECT_EQ(second[5].substr(0, 11), " p40 = 40  ");
    EXPECT_EQ(second[12].substr(0, 11), " p47 = 47  ");
    EXPECT_EQ(second[13].substr(0, 11), "           ");
    EXPECT_EQ(back[5].substr(0, 9), " p0 = 0  ");
}

// A file without its protocol section is refused with the reason; with the
// chooser cancelled no set is loaded and a run is refused.
TEST_F(Zeltro, MalformedParameterFileIsRefusedAndNoRunStartsWithoutASet) {
    write("param.vc", "no protocol\r\n10.000000 steps\r\n");
    ASSERT_EQ(run("@text chooser.txt Esc F10 @text refused.txt Esc"), 0) << output;
    EXPECT_NE(file("chooser.txt").find("param.vc: no protocol section after parameter 1"), std::string::npos)
        << file("chooser.txt");
    EXPECT_NE(file("refused.txt").find("No parameter file loaded: read one with F4 before a run"), std::string::npos)
        << file("refused.txt");
    EXPECT_EQ(file("param.vc"), "no protocol\r\n10.000000 steps\r\n");  // not overwritten
}

// F3 edits the comment in place; Enter then resumes editing at the same
// parameter, and the edited comment is what F5 saves.
TEST_F(Zeltro, CommentEditResumesAtTheSameParameter) {
    write("param.vc", parameter_file("old comment", {}, {10, 0, -80, 0, 1}));
    ASSERT_EQ(run("Down Down F3 \"new\" Enter \"55\" Enter F5 Enter @text menu.txt Esc"), 0) << output;
    std::vector<std::string> l = lines(file("menu.txt"));
    EXPECT_EQ(l[4].substr(3, 13), "Comments: new") << l[4];
    EXPECT_EQ(l[7].substr(1, 16), "parameter 2 = 55") << l[7];
    EXPECT_NE(file("param.vc").find("new\r\n"), std::string::npos);
    EXPECT_NE(file("param.vc").find("55.000000 parameter 2\r\n"), std::string::npos);
}

// A six-digit whole number typed into a field is kept as typed until the
// field is shown again, which rounds it to 5 significant digits.
TEST_F(Zeltro, TypedValueIsRoundedWhenNextShown) {
    write("param.vc", parameter_file("typed", {}, {10, 0, -80, 0, 1}));
    ASSERT_EQ(run("\"123456\" Enter F5 \"first\" Enter F5 \"second\" Enter @text menu.txt Esc"), 0) << output;
    EXPECT_NE(file("first.vc").find("\r\n123456.000000 parameter 0\r\n"), std::string::npos) << file("first.vc");
    EXPECT_NE(file("second.vc").find("\r\n123460.000000 parameter 0\r\n"), std::string::npos) << file("second.vc");
    EXPECT_EQ(lines(file("menu.txt"))[5].substr(1, 24), "parameter 0 = 1.2346e+05");
}

// F5 saves under a typed name (Esc at the prompt writes nothing); F4 reads
// through the chooser and tags the comment once, however often it is used.
TEST_F(Zeltro, SaveAndReadThroughTheMenu) {
    write("param.vc", parameter_file("menu files", {{0, 123}}, {10, 0, -80, 0, 1}));
    ASSERT_EQ(run("F5 \"saved\" Enter Esc"), 0) << output;
    ASSERT_TRUE(exists("saved.vc"));
    EXPECT_EQ(file("saved.vc").rfind("menu files\r\n123.000000 parameter 0\r\n", 0), 0u) << file("saved.vc");

    ASSERT_EQ(run("F5 \"other\" Esc Esc Esc"), 0) << output;
    EXPECT_FALSE(exists("other.vc"));

    ASSERT_EQ(run("F4 Enter F4 Enter @text menu.txt Esc"), 0) << output;
    std::string menu = file("menu.txt");
    EXPECT_NE(menu.find("Comments: menu files: FILE param.vc "), std::string::npos) << menu;
}

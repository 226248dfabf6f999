#include <gtest/gtest.h>

#include <cstdio>

#include "headless_screen.h"
#include "platform/files.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tui/file_chooser.h"
#include "tui/keys.h"

using namespace tui_test;
using namespace tui;
namespace fs = std::filesystem;

namespace {

// a.vc, b.vc, readme.txt, noext; sub1/c.vc; empty/; many/f00.vc .. f19.vc
class FileChooser : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"a.vc", "b.vc", "readme.txt", "noext", "sub1/c.vc"}) test_support::write_file(f, "x");
        fs::create_directory("empty");
        for (int i = 0; i < 20; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "many/f%02d.vc", i);
            test_support::write_file(name, "x");
        }
        cwd = "C:\\" + platform::current_directory() + "\\";
    }

    // The box of readparm: one column of six rows at (50, 1).
    static filebox box(const std::string& skeleton) {
        filebox fb;
        fb.x = 50;
        fb.y = 1;
        fb.rows = 6;
        fb.columns = 22;
        fb.fore_color = 1;
        fb.back_color = 7;
        fb.skeleton = skeleton;
        return fb;
    }

    // Run the chooser with the keys; the screen around it must come back.
    std::optional<std::vector<std::string>> run(filebox& fb, const std::string& keys) {
        start_screen(keys);
        for (int y = 0; y < 25; ++y) text_anymode(std::string(80, static_cast<char>('A' + y)), 0, y, y % 16, 1);
        const std::string before = text_copy();
        auto result = new_file_name(fb);
        EXPECT_EQ(first_difference(text_copy(), before), "") << "screen under the box not restored";
        return result;
    }

    // Rows of a text snapshot taken with @text.
    std::vector<std::string> snapshot(const std::string& file) {
        std::vector<std::string> rows;
        std::string text = test_support::read_file(work.path() / file);
        std::size_t start = 0;
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            rows.push_back(text.substr(start, nl - start));
        return rows;
    }

    test_support::inside_temp_folder work;
    std::string cwd;
};

std::string shot(const fs::path& p) { return "@text " + p.string() + " "; }

}  // namespace

TEST_F(FileChooser, EmptyPathListsCurrentDirectory) {
    filebox fb = box("*.vc");
    auto names = run(fb, shot(work.path() / "s.txt") + "Down Enter");
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"a.vc", "b.vc"}));
    EXPECT_EQ(fb.path, cwd);
    EXPECT_EQ(fb.name, "b");
    EXPECT_EQ(fb.ext, "vc");
    EXPECT_EQ(fb.mode, 1);
    EXPECT_EQ(fb.num_entries, 1);
    const auto rows = snapshot("s.txt");
    ASSERT_EQ(rows.size(), 25u);
    // Frame of two entry rows, entries at x + 2 after their mark cell.
    EXPECT_EQ(rows[1].substr(50, std::string("╔═").size()), "╔═");
    EXPECT_EQ(rows[2].rfind(std::string(50, 'C') + "║  a.vc", 0), 0u) << rows[2];
    EXPECT_EQ(rows[3].rfind(std::string(50, 'D') + "║  b.vc", 0), 0u) << rows[3];
    EXPECT_EQ(rows[4].rfind(std::string(50, 'E') + "╚", 0), 0u) << rows[4];
    EXPECT_EQ(rows[5], std::string(80, 'F'));
}

TEST_F(FileChooser, EscReturnsNothing) {
    filebox fb = box("*.vc");
    fb.mode = 1;
    EXPECT_FALSE(run(fb, "Up Esc"));
    EXPECT_EQ(fb.num_entries, -2);
    EXPECT_EQ(fb.name, "");
    EXPECT_EQ(fb.ext, "");
    EXPECT_EQ(fb.mode, 0);
}

// Only the last dot separates the extension, so that a name with dots is
// opened whole.
TEST_F(FileChooser, NameAndExtensionSplitAtTheLastDot) {
    struct split_case {
        const char* file;
        const char* name;
        const char* ext;
    } cases[] = {
        {"noext", "noext", ""},
        {"v1.2.vc", "v1.2", "vc"},
        {"run.old.backup.cc", "run.old.backup", "cc"},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.file);
        test_support::write_file(c.file, "x");
        filebox fb = box(c.file);
        auto names = run(fb, "Enter");
        ASSERT_TRUE(names);
        EXPECT_EQ(fb.name, c.name);
        EXPECT_EQ(fb.ext, c.ext);
    }
}

TEST_F(FileChooser, StartingEntryBeyondTheListIsClamped) {
    filebox fb = box("*.vc");
    fb.mode = 9;
    ASSERT_TRUE(run(fb, "Enter"));
    EXPECT_EQ(fb.name, "b");
}

TEST_F(FileChooser, TemplateEntry) {
    filebox fb = box("*.vc");
    fb.tempchange = 1;
    auto names = run(fb, "End Enter Ctrl+K \"*.TXT\" Enter Enter");
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"readme.txt", "template"}));
    EXPECT_EQ(fb.skeleton, "*.TXT");
    EXPECT_EQ(fb.name, "readme");
    EXPECT_EQ(fb.ext, "txt");
}

TEST_F(FileChooser, DirectoriesDownAndUp) {
    filebox fb = box("*.vc");
    fb.pathchange = 1;
    // Listing: \.., \empty, \many, \sub1, a.vc, b.vc, path. Into sub1, then up
    // again and take b.vc.
    auto names = run(fb,
                     "Down Down Down Enter " + shot(work.path() / "s.txt") + "Enter Down Down Down Down Down Enter");
    ASSERT_TRUE(names);
    EXPECT_EQ(fb.path, cwd);
    EXPECT_EQ(fb.name, "b");
    const auto rows = snapshot("s.txt");
    EXPECT_NE(rows[1].find("\\sub1\\*.vc"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("\\.."), std::string::npos);
    EXPECT_NE(rows[3].find("c.vc"), std::string::npos);
    EXPECT_NE(rows[4].find("path"), std::string::npos);
}

TEST_F(FileChooser, PathThatShowsNothingFallsBackUpTheTree) {
    filebox fb = box("*.vc");
    fb.path = "nosuch\\deeper";
    auto names = run(fb, "Enter");
    ASSERT_TRUE(names);
    EXPECT_EQ(fb.path, cwd);
    EXPECT_EQ(fb.name, "a");
}

TEST_F(FileChooser, EmptyDirectoryShowsItsParent) {
    filebox fb = box("*.vc");
    fb.pathchange = 1;
    auto names = run(fb, "Down Enter " + shot(work.path() / "s.txt") + "Enter End Left Enter");
    ASSERT_TRUE(names);
    EXPECT_EQ(fb.path, cwd);
    EXPECT_EQ(fb.name, "b");
    const auto rows = snapshot("s.txt");
    EXPECT_NE(rows[1].find("\\empty\\*.vc"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("\\.."), std::string::npos);
    EXPECT_NE(rows[3].find("path"), std::string::npos);
}

TEST_F(FileChooser, EmptyListingOnlyEsc) {
    filebox fb = box("*.zz");
    EXPECT_FALSE(run(fb, "Enter F10 Down Esc"));
    EXPECT_EQ(fb.num_entries, -2);
    EXPECT_EQ(fb.path, cwd);
}

TEST_F(FileChooser, TypedPaths) {
    filebox fb = box("*.vc");
    fb.pathchange = 1;
    // A relative path, then one that does not exist: the listing of sub1 comes back.
    auto names = run(fb, "End Enter \"sub1\" Enter End Enter \"nosuch\" Enter Down Enter");
    ASSERT_TRUE(names);
    EXPECT_EQ(fb.path, cwd + "sub1\\");
    EXPECT_EQ(fb.name, "c");
}

TEST_F(FileChooser, PagingOneColumnOfSix) {
    filebox fb = box("*.vc");
    fb.x = 0;
    fb.y = 0;
    fb.columns = 14;
    fb.path = "many";
    auto names = run(fb, shot(work.path() / "p0.txt") + "Down Down Down Down Down Down " +
                             shot(work.path() / "p1.txt") + "PgDn " + shot(work.path() / "p2.txt") + "End PgUp Enter");
    ASSERT_TRUE(names);
    EXPECT_EQ(names->size(), 20u);
    EXPECT_EQ(fb.name, "f13");
    EXPECT_EQ(fb.mode, 13);
    auto first_shown = [&](const char* file) {
        const auto rows = snapshot(file);
        return rows.at(1).substr(rows[1].find("f"), 3) + "-" + rows.at(6).substr(rows[6].find("f"), 3) +
               (rows.at(7).find("╚") != std::string::npos ? "" : " no bottom");
    };
    EXPECT_EQ(first_shown("p0.txt"), "f00-f05");
    EXPECT_EQ(first_shown("p1.txt"), "f01-f06");  // Down at the bottom scrolls one row
    EXPECT_EQ(first_shown("p2.txt"), "f07-f12");  // PgDn moves a page
}

TEST_F(FileChooser, MultipleChoice) {
    filebox fb = box("*.*");
    fb.multiples = 1;
    // Files: a.vc, b.vc, noext, readme.txt (by byte value).
    auto names = run(fb, "Down Space \"*\" Enter");
    ASSERT_TRUE(names);
    EXPECT_EQ(fb.num_entries, 2);
    EXPECT_EQ((*names)[0], "b.vc");
    EXPECT_EQ((*names)[1], "noext");

    // Directories sort before lower-case names; they cannot be marked, and
    // Space on the last file stays there.
    filebox dirs = box("*.vc");
    dirs.multiples = 1;
    dirs.pathchange = 1;
    names = run(dirs, "Home Space End Left Space Space Left Space Enter");
    ASSERT_TRUE(names);
    EXPECT_EQ(dirs.num_entries, 1);
    EXPECT_EQ((*names)[0], "a.vc");
    EXPECT_EQ(dirs.name, "b");

    filebox single = box("*.vc");
    single.multiples = 1;
    names = run(single, "Down Enter");
    ASSERT_TRUE(names);
    EXPECT_EQ(single.num_entries, 1);
    EXPECT_EQ((*names)[0], "b.vc");
}

TEST_F(FileChooser, LongPathTitleShortened) {
    test_support::write_file("aaaaaaaa/bbbbbbbb/cccccccc/d.vc", "x");
    filebox fb = box("*.vc");
    fb.columns = 28;
    fb.path = "aaaaaaaa\\bbbbbbbb\\cccccccc";
    ASSERT_TRUE(run(fb, shot(work.path() / "s.txt") + "Enter"));
    EXPECT_EQ(fb.path, cwd + "aaaaaaaa\\bbbbbbbb\\cccccccc\\");
    const auto rows = snapshot("s.txt");
    const std::string top = rows[1];
    EXPECT_NE(top.find(" C:_"), std::string::npos) << top;
    EXPECT_NE(top.find("\\cccccccc\\*.vc "), std::string::npos) << top;
}

TEST_F(FileChooser, FilesNamedLikeTheEntriesAreFiles) {
    test_support::write_file("odd/path", "x");
    test_support::write_file("odd/template", "x");
    // Listing: \.., path, template (the files), then the entries template and path.
    struct {
        const char* keys;
        const char* name;
    } cases[] = {{"Down Enter", "path"}, {"Down Down Enter", "template"}};
    for (const auto& c : cases) {
        filebox fb = box("*.*");
        fb.pathchange = 1;
        fb.tempchange = 1;
        fb.path = "odd";
        auto names = run(fb, c.keys);
        ASSERT_TRUE(names) << c.keys;
        EXPECT_EQ(*names, (std::vector<std::string>{"\\..", "path", "template", "template", "path"}));
        EXPECT_EQ(fb.name, c.name) << c.keys;
        EXPECT_EQ(fb.path, cwd + "odd\\") << c.keys;
    }
}

TEST(FileChooserHelpers, ShortenPathAndSort) {
    std::string p = "C:\\A\\B\\";
    ShortenPath(p);
    EXPECT_EQ(p, "C:\\A\\");
    ShortenPath(p);
    EXPECT_EQ(p, "C:\\");
    ShortenPath(p);
    EXPECT_EQ(p, "C:\\");
    std::vector<std::string> names{"b", "\\x", "A", "1", "a"};
    sort(0, 4, names);
    EXPECT_EQ(names, (std::vector<std::string>{"1", "A", "\\x", "a", "b"}));
}

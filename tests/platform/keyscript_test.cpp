// Key scripts: parsing, and delivery through the keyboard calls (blocking
// reads, @poll counted in key tests, screens saved at the next wait, and the
// end of the script).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/keyscript.h"
#include "platform/system.h"
#include "platform/video.h"
#include "tests/support/temp_folder.h"

using namespace platform;

namespace {

TEST(KeyNames, MapToPcKeyCodes) {
    struct {
        const char* name;
        int code;
    } cases[] = {{"F1", 315},       {"F10", 324},      {"f2", 316},       {"Enter", 13},       {"ESC", 27},
                 {"Up", 328},       {"Down", 336},     {"Left", 331},     {"Right", 333},      {"Home", 327},
                 {"End", 335},      {"PgUp", 329},     {"PgDn", 337},     {"Ins", 338},        {"Del", 339},
                 {"Backspace", 8},  {"Tab", 9},        {"Space", 32},     {"Ctrl+K", 11},      {"Ctrl+Home", 375},
                 {"Ctrl+End", 373}, {"Alt+F4", 363},   {"q", 'q'},        {"R", 'R'},          {"-", '-'},
                 {"F11", 389},      {"Shift+F1", 340}, {"Ctrl+F10", 359}, {"Alt+X", 256 + 45}, {"F0", -1},
                 {"F13", -1},       {"Ctrl+", -1},     {"Enterr", -1},    {"\x01", -1}};
    for (auto c : cases) EXPECT_EQ(key_code_from_name(c.name), c.code) << c.name;
}

TEST(KeyScriptParse, TokensDirectivesAndComments) {
    std::vector<script_item> items;
    std::string error;
    ASSERT_TRUE(parse_key_script("F10 \"-6\" # a comment \"x\"\n@poll 3 Esc\n  @shot run.png @text t.txt \"a\\\"\" q",
                                 "test", items, error))
        << error;
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0].code, 324);
    EXPECT_EQ(items[1].code, '-');
    EXPECT_EQ(items[2].code, '6');
    EXPECT_EQ(items[3].kind, script_item::poll);
    EXPECT_EQ(items[3].polls, 3);
    EXPECT_EQ(items[3].code, 27);
    EXPECT_EQ(items[3].line, 2);
    EXPECT_EQ(items[4].kind, script_item::shot);
    EXPECT_EQ(items[4].file, "run.png");
    EXPECT_EQ(items[5].kind, script_item::text);
    EXPECT_EQ(items[6].code, 'a');
    EXPECT_EQ(items[7].code, '"');
    EXPECT_EQ(items[8].code, 'q');
}

TEST(KeyScriptParse, ErrorsNameTheOriginAndLine) {
    struct {
        std::string script;
        const char* message_part;
    } cases[] = {{"F1\nF2\nBogus", "line 3: unknown key \"Bogus\""},
                 {std::string("Esc\n\"a\0b\"", 9), "line 2: a NUL character is not a key"},
                 {std::string("@poll 1 \"\0\"", 12), "unknown key"},
                 {std::string("F1 \0", 4), "line 1: unknown key"},
                 {"\"abc", "line 1: unterminated quoted text"},
                 {"@poll x Esc", "bad @poll count"},
                 {"@poll -1 Esc", "bad @poll count"},
                 {"@poll 2", "@poll needs a key"},
                 {"@poll 2 Nokey", "unknown key \"Nokey\" after @poll"},
                 {"@shot", "@shot needs a file name"},
                 {"\n@wait 3", "line 2: unknown directive \"@wait\""}};
    for (auto c : cases) {
        std::vector<script_item> items;
        std::string error;
        EXPECT_FALSE(parse_key_script(c.script, "demo.keys", items, error)) << c.script;
        EXPECT_NE(error.find("demo.keys"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message_part), std::string::npos) << c.script << " -> " << error;
    }
}

TEST(KeyScriptDelivery, KeysArriveAtBlockingReadsOnly) {
    start_headless("A \"bc\" Enter");
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(key_waiting());
    EXPECT_EQ(read_key(), 'A');
    EXPECT_FALSE(key_waiting());
    EXPECT_EQ(read_key(), 'b');
    flush_keys();
    EXPECT_EQ(read_key(), 'c') << "a quoted text types one key per read, not type-ahead";
    EXPECT_EQ(read_key(), 13);
}

TEST(KeyScriptDelivery, PollKeysShowAfterTheirCountOfTests) {
    start_headless("@poll 0 x @poll 3 y @poll 2 z w");
    EXPECT_TRUE(key_waiting());
    EXPECT_TRUE(key_waiting()) << "a waiting key stays until read";
    EXPECT_EQ(read_key(), 'x');
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(key_waiting()) << "test " << i;
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(read_key(), 'y');
    EXPECT_FALSE(key_waiting());
    EXPECT_EQ(read_key(), 'z') << "a blocking read takes a pending @poll key at once";
    EXPECT_FALSE(key_waiting()) << "an ordinary key is not seen by tests";
    EXPECT_EQ(read_key(), 'w');
}

TEST(KeyScriptDelivery, FlushDropsAPolledKey) {
    start_headless("@poll 0 x y");
    EXPECT_TRUE(key_waiting());
    flush_keys();
    EXPECT_FALSE(key_waiting());
    EXPECT_EQ(read_key(), 'y');
}

TEST(KeyScriptDelivery, ScreensAreSavedAtTheNextWait) {
    const test_support::temp_folder dir("platform_keyscript_test");
    const std::string png = (dir / "s.png").string(), txt = (dir / "s.txt").string();
    start_headless("A @shot " + png + " @text " + txt + " B");
    set_video_mode(mode_colour_text);
    EXPECT_EQ(read_key(), 'A');
    set_cursor_position(0, 0);
    bios_write_char('Q', 0x07);
    EXPECT_FALSE(key_waiting());
    EXPECT_FALSE(std::filesystem::exists(png)) << "not before the program waits";
    EXPECT_EQ(read_key(), 'B');
    EXPECT_TRUE(std::filesystem::exists(png));
    const std::string text = dir.read("s.txt");
    EXPECT_EQ(text.substr(0, 1), "Q");
    EXPECT_EQ(text.size(), 25u * 81u);
}

TEST(KeyScriptDeathTest, ScriptEndEndsTheProgramWithStatus3) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start_headless("Esc");
            read_key();
            read_key();
        },
        ::testing::ExitedWithCode(exit_key_script_ended), "key script ended");
}

TEST(KeyScriptDeathTest, AFaultyScriptEndsWithStatus2) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start_headless("F1 Nonsense"), ::testing::ExitedWithCode(2), "line 1: unknown key");
}

}  // namespace

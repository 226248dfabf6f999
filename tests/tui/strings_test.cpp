#include "tui/strings.h"

#include <gtest/gtest.h>

#include "tests/support/exit_capture.h"

namespace {

TEST(Strings, InsertAndDelete) {
    std::string s = "abc";
    tui::insert_char(s, 1, 'X');
    EXPECT_EQ(s, "aXbc");
    tui::insert_char(s, 4, 'Y');
    EXPECT_EQ(s, "aXbcY");
    tui::insert_chars(s, 0, "12");
    EXPECT_EQ(s, "12aXbcY");
    tui::insert_chars(s, 7, "!");
    EXPECT_EQ(s, "12aXbcY!");

    tui::delete_char(s, 2);
    EXPECT_EQ(s, "12XbcY!");
    tui::delete_char(s, 7);  // at the end: nothing
    EXPECT_EQ(s, "12XbcY!");
    tui::delete_chars(s, 1, 2);
    EXPECT_EQ(s, "1bcY!");
    tui::delete_chars(s, 3, 10);  // fewer remain: cut at pos
    EXPECT_EQ(s, "1bc");
    tui::delete_chars(s, 4, 1);  // past the end: nothing
    EXPECT_EQ(s, "1bc");
}

TEST(Strings, SwitchAndReplace) {
    std::string s = "membrane potential";
    tui::switch_chars(s, 0, 8, "cell");
    EXPECT_EQ(s, "cell potential");
    tui::replace_chars(s, "potential", "current");
    EXPECT_EQ(s, "cell current");
    tui::replace_chars(s, "absent", "x");
    EXPECT_EQ(s, "cell current");
    s = "a-b-c";
    tui::replace_chars(s, "-", "+");  // first occurrence only
    EXPECT_EQ(s, "a+b-c");
}

TEST(Strings, Substrings) {
    std::string d = "old";
    tui::mid_str(d, "abcdef", 2, 3);
    EXPECT_EQ(d, "cde");
    tui::mid_str(d, "abcdef", 4, 10);
    EXPECT_EQ(d, "ef");
    tui::right_str(d, "abcdef", 2);
    EXPECT_EQ(d, "ef");
    tui::right_str(d, "abc", 10);
    EXPECT_EQ(d, "abc");
    tui::left_str(d, "abcdef", 4);
    EXPECT_EQ(d, "abcd");
    tui::left_str(d, "ab", 4);
    EXPECT_EQ(d, "ab");
}

TEST(Strings, StripSpaces) {
    struct strip_case {
        std::string in, out;
    };
    const strip_case cases[] = {{"  12.5  ", "12.5"}, {"     ", ""}, {"", ""},
                                {"a b", "a b"},       {" x", "x"},   {"x ", "x"}};
    for (const strip_case& c : cases) {
        std::string s = c.in;
        tui::strip_spaces(s);
        EXPECT_EQ(s, c.out) << "\"" << c.in << "\"";
    }
}

TEST(Strings, Swap) {
    std::int16_t a = 3, b = -7;
    tui::swap(a, b);
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, 3);
}

TEST(Strings, InsertPastTheEndEndsTheProgram) {
    const auto r = test_support::run_to_exit([] {
        std::string s = "abc";
        tui::insert_chars(s, 4, "x");
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "String error\n");
}

}  // namespace

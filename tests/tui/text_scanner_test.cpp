#include "tui/text_scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Where a number read starts and what it takes: the token, or "" for no
// number, and the position the cursor is left at.
struct number_case {
    const char* text;
    const char* token;
    std::size_t pos_after;
};

TEST(TextScanner, NumberTokens) {
    const number_case cases[] = {
        {"  12.5 x", "12.5", 6},
        {"-.5", "-.5", 3},
        {"+3.", "+3.", 3},
        {"\t\v\f\r\n7", "7", 6},
        {"1e5,", "1e5", 3},
        {"1E-2x", "1E-2", 4},
        {"1e", "1", 1},     // an exponent needs a digit ...
        {"1e+ 2", "1", 1},  // ... after its sign
        {"2.5e-x", "2.5", 3},
        {"0x10", "0", 1},  // no hexadecimal
        {"12abc", "12", 2},
        // No number: the cursor stays where it was, blanks included.
        {"", "", 0},
        {"   ", "", 0},
        {" .", "", 0},
        {" -", "", 0},
        {"+.e5", "", 0},
        {"inf", "", 0},
        {"nan", "", 0},
        {"scaling", "", 0},
        {"\xA0"
         "5",
         "", 0},  // a no-break space is not white space
    };
    for (const number_case& c : cases) {
        std::string text = c.text;
        tui::text_scanner in{text};
        std::string token = "unchanged";
        bool found = in.number_token(token);
        EXPECT_EQ(found, *c.token != '\0') << '"' << c.text << '"';
        if (found) {
            EXPECT_EQ(token, c.token) << '"' << c.text << '"';
        }
        EXPECT_EQ(in.pos, c.pos_after) << '"' << c.text << '"';
    }
}

// A float read rounds the decimal once, to float; going through double first
// would round twice. Just above the midpoint between 1 and the next float,
// double rounding lands on 1.
TEST(TextScanner, FloatAndDoubleReadsRoundOnce) {
    const std::string text = "1.000000059604644775390625000001 0.1";
    {
        tui::text_scanner in{text};
        float f = 0;
        ASSERT_TRUE(in.number(f));
        EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
        ASSERT_TRUE(in.number(f));
        EXPECT_EQ(f, 0.1f);
    }
    {
        tui::text_scanner in{text};
        double d = 0;
        ASSERT_TRUE(in.number(d));
        EXPECT_EQ(d, 1.0 + std::ldexp(1.0, -24));
        ASSERT_TRUE(in.number(d));
        EXPECT_EQ(d, 0.1);
        EXPECT_FALSE(in.number(d));
        EXPECT_TRUE(in.at_end());
    }
}

// Each read in turn, then the end: the next read gives "".
TEST(TextScanner, LinesAndWords) {
    struct reads_case {
        const char* text;
        bool lines;  // rest_of_line, else word
        std::vector<std::string> expected;
    };
    const reads_case cases[] = {
        {"first line\r\nsecond\n\nlast", true, {"first line", "second", "", "last"}},
        {"one\r\n", true, {"one"}},
        {"  mV\tVm\r\n  sub  ", false, {"mV", "Vm", "sub"}},
    };
    for (const reads_case& c : cases) {
        std::string text = c.text;
        tui::text_scanner in{text};
        for (const std::string& e : c.expected)
            EXPECT_EQ(c.lines ? in.rest_of_line() : in.word(), e) << '"' << c.text << '"';
        EXPECT_EQ(c.lines ? in.rest_of_line() : in.word(), "") << '"' << c.text << '"';
        EXPECT_TRUE(in.at_end()) << '"' << c.text << '"';
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>

#include "voltage_clamp/parameters.h"

namespace vc = voltage_clamp;

namespace {

const char* sample_file = "Sodium family\r\n"
                          "100.000000 steps per sweep\r\n"
                          "2.500000 full scale current (nA)\r\n"
                          "-0.001234 a small value\r\n"
                          "12345.678000 a big one\r\n"
                          "protocol\r\n"
                          "9\r\n"
                          "10.000000 \r\n0.000000 \r\n-80.000000 \r\n0.000000 \r\n"
                          "50.000000 \r\n5.000000 \r\n-60.000000 \r\n10.000000 \r\n"
                          "8.000000 \r\n";

}  // namespace

TEST(ParameterFile, ReadsCrLfFileAndWritesItBack) {
    vc::parameter_file f;
    std::string error;
    ASSERT_TRUE(vc::parse_parameter_file(sample_file, f, error)) << error;
    EXPECT_EQ(f.comment, "Sodium family");
    ASSERT_EQ(f.count, 4);
    EXPECT_EQ(f.prompts[1], "full scale current (nA)");
    EXPECT_FLOAT_EQ(f.values[2], -0.001234f);
    ASSERT_EQ(f.protocol_size, 9);
    EXPECT_FLOAT_EQ(f.protocol[6], -60.0f);
    EXPECT_FLOAT_EQ(f.protocol[8], 8.0f);

    std::string comment;
    vc::protocol_vector stim{};
    vc::apply_parameter_file(f, comment, stim);
    // Every shown value is rounded to 5 significant digits; the round trip
    // keeps that value and the prompts exactly.
    for (int i = 0; i < vc::parameters.num_params; ++i) vc::parameters.array[i] = vc::round5(vc::parameters.array[i]);
    std::string text = vc::format_parameter_file(comment, stim);
    EXPECT_NE(text.find("100.000000 steps per sweep\n"), std::string::npos) << text;
    EXPECT_NE(text.find("protocol\n9\n10.000000 \n"), std::string::npos) << text;

    vc::parameter_file back;
    ASSERT_TRUE(vc::parse_parameter_file(text, back, error)) << error;
    EXPECT_EQ(back.comment, comment);
    ASSERT_EQ(back.count, f.count);
    for (int i = 0; i < back.count; ++i) {
        EXPECT_EQ(back.prompts[i], f.prompts[i]) << i;
        EXPECT_EQ(vc::round5(back.values[i]), vc::parameters.array[i]) << i;
    }
    EXPECT_FLOAT_EQ(back.values[3], 12346.0f);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(back.protocol[k], stim[k]) << k;
}

TEST(ParameterFile, KeepsValuesBeyondTheFileAndCutsLongTexts) {
    vc::parameters.array.fill(7.0f);
    std::string long_prompt(40, 'p');
    std::string text = std::string(90, 'c') + "\n1.5 " + long_prompt + "\n2\nprotocol 5 1 0 -50 0 1\n";
    vc::parameter_file f;
    std::string error;
    ASSERT_TRUE(vc::parse_parameter_file(text, f, error)) << error;
    EXPECT_EQ(f.comment.size(), 78u);
    ASSERT_EQ(f.count, 2);
    EXPECT_EQ(f.prompts[0], std::string(30, 'p'));
    EXPECT_EQ(f.prompts[1], "");  // a value without a prompt
    std::string comment;
    vc::protocol_vector stim{};
    vc::apply_parameter_file(f, comment, stim);
    EXPECT_EQ(vc::parameters.num_params, 2);
    EXPECT_EQ(vc::parameters.array[1], 2.0f);
    EXPECT_EQ(vc::parameters.array[2], 7.0f);  // not in the file: kept

    // A carriage return where a text is cut is dropped with the cut, so that
    // the set written reads back the same.
    text = std::string(77, 'c') + "\rXY\n1.5 " + std::string(29, 'p') + "\rTAIL\nprotocol 5 1 0 -50 0 1\n";
    ASSERT_TRUE(vc::parse_parameter_file(text, f, error)) << error;
    EXPECT_EQ(f.comment, std::string(77, 'c'));
    EXPECT_EQ(f.prompts[0], std::string(29, 'p'));

    // A prompt is written whole, also past a NUL byte in it.
    text = "c\n1.5 " + std::string("gC\r\0\0x", 6) + "\nprotocol 5 1 0 -50 0 1\n";
    ASSERT_TRUE(vc::parse_parameter_file(text, f, error)) << error;
    vc::apply_parameter_file(f, comment, stim);
    vc::parameter_file back;
    ASSERT_TRUE(vc::parse_parameter_file(vc::format_parameter_file(comment, stim), back, error)) << error;
    EXPECT_EQ(back.prompts[0], std::string("gC\r\0\0x", 6));
}

TEST(ParameterFile, RefusesMalformedProtocolsWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"c\n1 a\n2 b\n", "no protocol section after parameter 2"},
        {"c\n1 a\nprotocol\nx\n", "protocol size missing"},
        {"c\n1 a\nprotocol\n7\n1 2 3 4 5 6 7\n", "protocol size 7 is not 4 x epochs + 1"},
        {"c\n1 a\nprotocol\n37\n", "protocol size 37 is not"},
        {"c\n1 a\nprotocol\n1\n3\n", "protocol size 1 is not"},
        {"c\n1 a\nprotocol\n9\n1 2 3 4 5\n", "protocol value 6 of 9 missing"},
    };
    for (const Case& c : cases) {
        vc::parameter_file f;
        std::string error;
        EXPECT_FALSE(vc::parse_parameter_file(c.text, f, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(ParameterFile, ReadsAtMost48Parameters) {
    std::string text = "c\n";
    for (int i = 0; i < 50; ++i) text += std::to_string(i) + " p" + std::to_string(i) + "\n";
    text += "protocol\n5\n1\n0\n-10\n0\n1\n";
    vc::parameter_file f;
    std::string error;
    // The 49th value is then taken as the keyword and the 50th as the size.
    EXPECT_FALSE(vc::parse_parameter_file(text, f, error));
    EXPECT_EQ(f.count, 48);
}

TEST(ParameterFile, FileTagAppearsOnceAfterRepeatedPicks) {
    std::string c = vc::tag_comment("Sodium family", "nafamily");
    EXPECT_EQ(c, "Sodium family: FILE nafamily.vc");
    c = vc::tag_comment(c, "kfamily");
    EXPECT_EQ(c, "Sodium family: FILE kfamily.vc");
    // A ": FILE " without ".vc" is the user's own text and stays.
    EXPECT_EQ(vc::tag_comment("a: FILE b", "x"), "a: FILE b: FILE x.vc");
}

TEST(ParameterFile, FiveSignificantDigits) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {{100.0f, "100"},           {0.001f, "0.001"}, {3.14159f, "3.1416"},
                 {123456.0f, "1.2346e+05"}, {-80.0f, "-80"},   {0.0f, "0"}};
    for (const Case& c : cases) EXPECT_EQ(vc::gcvt5(c.value), c.text) << c.value;
    EXPECT_EQ(vc::round5(1e-3f), 0.001f);
    EXPECT_TRUE(std::isfinite(vc::round5(3.4e38f)));
}

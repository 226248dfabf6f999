#include "current_clamp/parameters.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "current_clamp/menu_fields.h"
#include "tui/format.h"

namespace cc = current_clamp;

namespace {

// A small parameter set with a full scaling table.
void fill_set(cc::param_vector& a, std::string& comment) {
    comment = "tonic firing: a current step of 0.5 nA";
    cc::parameters.num_params = 39;
    for (int i = 0; i < cc::parameters.num_params; ++i) {
        a[i] = 0.001f * float(i * i * i) - 3.5f * float(i);
        cc::parameters.prmpts[i] = "entry " + std::to_string(i) + " (unit)";
    }
    a[0] = 100;
    a[5] = 0;
    a[6] = 1.5e-7f;
    for (int r = 0; r < cc::scaling_rows; ++r) {
        cc::parameters.imaxs[r] = 10.0f * float(r) + 0.25f;
        cc::parameters.imins[r] = -float(r);
        cc::parameters.weightss[r] = r == 0 ? 40.0f : 1.0f;
        cc::parameters.weightsp[r] = float(r % 3);
        cc::parameters.unitsl[r] = "nA";
        cc::parameters.legends[r] = "I" + std::to_string(r);
        cc::parameters.sublegends[r] = "cur";
    }
}

}  // namespace

TEST(ParameterFile, RoundTripKeepsEverythingAsWritten) {
    cc::param_vector a{};
    std::string comment;
    fill_set(a, comment);
    const auto prompts = cc::parameters.prmpts;
    const auto units = cc::parameters.unitsl, legends = cc::parameters.legends, subs = cc::parameters.sublegends;
    std::string text = cc::format_cc_file(a, comment);

    cc::cc_file f = cc::parse_cc_file(text);
    EXPECT_EQ(f.comment, comment);
    ASSERT_EQ(f.count, 39);
    for (int i = 0; i < f.count; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(f.prompts[i], prompts[i]);
        EXPECT_EQ(f.values[i], std::stof(tui::sifdig4(a[i], 4)));
    }
    for (int r = 0; r < cc::scaling_rows; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        ASSERT_TRUE(f.row_read[r]);
        EXPECT_EQ(f.imaxs[r], std::stof(tui::sifdig4(cc::parameters.imaxs[r], 4)));
        EXPECT_EQ(f.weightsp[r], cc::parameters.weightsp[r]);
        EXPECT_EQ(f.unitsl[r], units[r]);
        EXPECT_EQ(f.legends[r], legends[r]);
        EXPECT_EQ(f.sublegends[r], subs[r]);
    }
    // Written again, the file is the same text.
    cc::param_vector b{};
    std::string comment2;
    cc::apply_cc_file(f, b, comment2);
    EXPECT_EQ(cc::format_cc_file(b, comment2), text);
}

TEST(ParameterFile, ValueFieldIsPaddedToFourAndOneBlankPrecedesThePrompt) {
    cc::param_vector a{};
    cc::parameters.num_params = 3;
    a[0] = 5;
    a[1] = -123.456f;
    a[2] = 0;
    cc::parameters.prmpts[0] = "short";
    cc::parameters.prmpts[1] = " leading blank kept";
    cc::parameters.prmpts[2] = "zero";
    std::string text = cc::format_cc_file(a, "c");
    EXPECT_NE(text.find("\n   5 short\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n-123.5  leading blank kept\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n   0 zero\n"), std::string::npos) << text;
    cc::cc_file f = cc::parse_cc_file(text);
    EXPECT_EQ(f.prompts[1], " leading blank kept");
}

TEST(ParameterFile, OverlongFieldsAreCutAndTheFileStillReads) {
    struct row {
        const char* what;
        std::string text;
        std::string comment;
        int count;
        std::string prompt0;
    };
    const std::string c68(68, 'c');
    const row cases[] = {
        {"69-character comment loses its last character", c68 + "X\n1 p\n", c68, 1, "p"},
        {"very long comment is cut, next line still a parameter", c68 + std::string(50, 'Y') + "\r\n2 p\r\n", c68, 1,
         "p"},
        {"prompt cut to 30", "c\n3 " + std::string(30, 'p') + "TAIL\n4 q\n", "c", 2, std::string(30, 'p')},
        {"CR LF line ends", "c\r\n5 five\r\n6 six\r\nscaling\r\n", "c", 2, "five"},
        {"list ends at a line without a number", "c\n7 a\nscaling\n", "c", 1, "a"},
        {"value without prompt", "c\n9\n10 ten\n", "c", 2, ""},
        {"a carriage return where the prompt is cut is dropped", "c\n3 " + std::string(29, 'p') + "\rTAIL\n", "c", 1,
         std::string(29, 'p')},
        {"and where the comment is cut", c68.substr(1) + "\rX\n1 p\n", c68.substr(1), 1, "p"},
    };
    for (const row& r : cases) {
        SCOPED_TRACE(r.what);
        cc::cc_file f = cc::parse_cc_file(r.text);
        EXPECT_EQ(f.fault, "");
        EXPECT_EQ(f.comment, r.comment);
        EXPECT_EQ(f.count, r.count);
        EXPECT_EQ(f.prompts[0], r.prompt0);
    }
}

TEST(ParameterFile, ScalingWordsAreCutAndAShortTableKeepsTheOtherRows) {
    std::string text = "c\n1 p\nscaling\n"
                       "  100   -80    40    30 mVolts potential_x longer\n";
    cc::cc_file f = cc::parse_cc_file(text);
    EXPECT_EQ(f.fault, "");
    ASSERT_TRUE(f.row_read[0]);
    EXPECT_EQ(f.unitsl[0], "mVolt");
    EXPECT_EQ(f.legends[0], "potenti");
    EXPECT_EQ(f.sublegends[0], "longe");
    EXPECT_FLOAT_EQ(f.imaxs[0], 100);
    EXPECT_FLOAT_EQ(f.weightsp[0], 30);
    EXPECT_FALSE(f.row_read[1]);

    // Applying keeps the rows that were not read.
    cc::parameters.legends[1] = "keep";
    cc::param_vector a{};
    std::string comment;
    cc::apply_cc_file(f, a, comment);
    EXPECT_EQ(cc::parameters.legends[1], "keep");
    EXPECT_EQ(cc::parameters.legends[0], "potenti");
}

// Files that would lose parameters or scaling rows if read as far as they
// go are refused, naming the line.
TEST(ParameterFile, FilesThatCannotBeReadWholeAreRefusedNamingTheLine) {
    const std::string row = "  100   -80    40    30 mV V m\n";
    struct row_case {
        const char* what;
        std::string text;
        const char* fault_part;
    } cases[] = {
        {"empty file", "", "no parameters"},
        {"comment only", "just a comment\n", "no parameters"},
        {"garbage", "c\nhello world\n", "line 2 does not begin with a number"},
        {"value beyond the float range", "c\n1 a\n1e999 b\n3 c\nscaling\n" + row, "line 3: value 1e999"},
        {"4-digit text of the largest float", "c\n3.403e38 big\nscaling\n", "line 2: value 3.403e38"},
        {"star fill of an older writer", "c\n1 a\n********** b\n3 c\nscaling\n" + row,
         "line 3: \"**********\" is neither a value nor \"scaling\""},
        {"scaling value beyond the range", "c\n1 a\nscaling\n" + row + "  1e39 0 1 1 nA I x\n",
         "line 5: scaling row 1 1e39 is beyond the float range"},
        {"star fill in a scaling row", "c\n1 a\nscaling\n" + row + "********** 0 1 1 nA I x\n",
         "line 5: scaling row 1 \"**********\" is not a number"},
        {"scaling row without its words", "c\n1 a\nscaling\n" + row + "    1     0     1     1 nA\n",
         "scaling row 1 lacks its unit"},
    };
    for (const row_case& r : cases) {
        SCOPED_TRACE(r.what);
        cc::cc_file f = cc::parse_cc_file(r.text);
        EXPECT_NE(f.fault.find(r.fault_part), std::string::npos) << f.fault;
    }
}

// Every value, also at the ends of the float range, is written so that it
// reads back finite, and the whole set reads back.
TEST(ParameterFile, ValuesAtTheFloatLimitsRoundTripInEveryField) {
    const float limits[] = {FLT_MAX,  -FLT_MAX, 3.4025e38f, -3.4025e38f, FLT_MIN,
                            -FLT_MIN, 1.4e-45f, -1.4e-45f,  0.0f,        -0.0f};
    for (float v : limits) {
        SCOPED_TRACE(v);
        cc::param_vector a{};
        std::string comment;
        fill_set(a, comment);
        cc::parameters.num_params = cc::max_params;
        for (int i = 0; i < cc::max_params; ++i) a[i] = v;
        for (int r = 0; r < cc::scaling_rows; ++r)
            cc::parameters.imaxs[r] = cc::parameters.imins[r] = cc::parameters.weightss[r] =
                cc::parameters.weightsp[r] = v;
        const std::string text = cc::format_cc_file(a, comment);
        EXPECT_EQ(text.find('*'), std::string::npos);
        cc::cc_file f = cc::parse_cc_file(text);
        ASSERT_EQ(f.fault, "");
        ASSERT_EQ(f.count, cc::max_params);
        for (int i = 0; i < f.count; ++i) {
            EXPECT_TRUE(std::isfinite(f.values[i]));
            EXPECT_LE(std::fabs(f.values[i]), std::fabs(v) * 1.001f + 1e-44f);
        }
        for (int r = 0; r < cc::scaling_rows; ++r) {
            ASSERT_TRUE(f.row_read[r]);
            EXPECT_TRUE(std::isfinite(f.imaxs[r]) && std::isfinite(f.weightsp[r]));
        }
        // Written again, the same text.
        cc::param_vector b{};
        std::string comment2;
        cc::apply_cc_file(f, b, comment2);
        EXPECT_EQ(cc::format_cc_file(b, comment2), text);
    }
}

// A file without a scaling table leaves the table's rows as they were; at the
// start they are empty, and the set written from them still reads back.
TEST(ParameterFile, ASetWithAnEmptyScalingTableIsWrittenSoThatItReadsBack) {
    for (int r = 0; r < cc::scaling_rows; ++r)
        cc::parameters.unitsl[r] = cc::parameters.legends[r] = cc::parameters.sublegends[r] = "";
    cc::param_vector a{};
    std::string comment;
    cc::apply_cc_file(cc::parse_cc_file("no table\n5 five\n"), a, comment);
    const std::string text = cc::format_cc_file(a, comment);
    EXPECT_NE(text.find("\n    0     0     0     0 - - -\n"), std::string::npos) << text;
    const cc::cc_file back = cc::parse_cc_file(text);
    EXPECT_EQ(back.fault, "");
    EXPECT_TRUE(back.row_read[18]);
}

TEST(ParameterFile, FileMarkerReplacesAnOlderMarker) {
    struct row {
        std::string comment, expected;
    } cases[] = {
        {"adaptation: FILE old.cc", "adaptation: FILE new.cc"},
        {"no marker here", "no marker here: FILE new.cc"},
        {"a : FILE marker without the extension", "a : FILE marker without the extension: FILE new.cc"},
        {std::string(95, 'x'), std::string(95, 'x') + ": FI"},
    };
    for (const row& r : cases) {
        SCOPED_TRACE(r.comment);
        EXPECT_EQ(cc::mark_comment(r.comment, "new.cc"), r.expected);
    }
}

TEST(ParameterFile, SaveWritesCrLfAndReadsBack) {
    cc::param_vector a{};
    std::string comment;
    fill_set(a, comment);
    std::string path = testing::TempDir() + "/mirvan_save_test.cc";
    std::string error;
    ASSERT_TRUE(cc::save_cc_file(path, a, comment, error)) << error;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    EXPECT_EQ(text.substr(comment.size(), 2), "\r\n");
    cc::cc_file back = cc::parse_cc_file(text);
    EXPECT_EQ(back.comment, comment);
    EXPECT_EQ(back.count, 39);
    EXPECT_FALSE(cc::save_cc_file(testing::TempDir() + "/no/such/dir/x.cc", a, comment, error));
    EXPECT_NE(error.find("x.cc"), std::string::npos) << error;
}

TEST(GateSelectors, ValueAndPromptFollowTheSelectedElement) {
    struct row {
        const char* text;
        int g;
    } values[] = {{"0", 1},   {"22", 22},  {"30", 21}, {"7.9", 7}, {"22.9", 22}, {"23", 21},
                  {"0.9", 1}, {"-0.5", 1}, {"-3", 1},  {"nan", 1}, {"", 1},      {"1e30", 21}};
    for (const row& r : values) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(cc::gate_selector_value(r.text), r.g);
    }
    EXPECT_EQ(cc::gate_selector_prompt("Gate 1 (hNa)", 1), "Gate 1 (mNa)");
    EXPECT_EQ(cc::gate_selector_prompt("Gate 1", 18), "Gate 1 (mNap)");
    EXPECT_EQ(cc::gate_selector_prompt("Pool (", 22), "Pool ()");
    EXPECT_EQ(cc::gate_selector_prompt(std::string(30, 'g'), 21).size(), std::size_t(cc::max_prompt_store));
    EXPECT_EQ(cc::get_gatename(18), "mNap");
    EXPECT_EQ(cc::get_gatename(21), "mAHP");
    EXPECT_EQ(cc::get_gatename(22), "");
    EXPECT_EQ(cc::get_gatename(0), "");
}

#include "current_clamp/parameters.h"

#include <gtest/gtest.h>

#include <string>

#include "current_clamp/menu_fields.h"
#include "tui/format.h"

namespace cc = current_clamp;

namespace {

// A small parameter set with a full scaling table.
void fill_set(cc::param_vector& a, std::string& comment) {
    comment = "tonic firing: a current step of 0.5 nA";
    cc::num_params = 39;
    for (int i = 0; i < cc::num_params; ++i) {
        a[i] = 0.001f * float(i * i * i) - 3.5f * float(i);
        cc::prmpts[i] = "entry " + std::to_string(i) + " (unit)";
    }
    a[0] = 100;
    a[5] = 0;
    a[6] = 1.5e-7f;
    for (int r = 0; r < cc::scaling_rows; ++r) {
        cc::imaxs[r] = 10.0f * float(r) + 0.25f;
        cc::imins[r] = -float(r);
        cc::weightss[r] = r == 0 ? 40.0f : 1.0f;
        cc::weightsp[r] = float(r % 3);
        cc::unitsl[r] = "nA";
        cc::legends[r] = "I" + std::to_string(r);
        cc::sublegends[r] = "cur";
    }
}

}  // namespace

TEST(ParameterFile, RoundTripKeepsEverythingAsWritten) {
    cc::param_vector a{};
    std::string comment;
    fill_set(a, comment);
    const auto prompts = cc::prmpts;
    const auto units = cc::unitsl, legends = cc::legends, subs = cc::sublegends;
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
        EXPECT_EQ(f.imaxs[r], std::stof(tui::sifdig4(cc::imaxs[r], 4)));
        EXPECT_EQ(f.weightsp[r], cc::weightsp[r]);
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
    cc::num_params = 3;
    a[0] = 5;
    a[1] = -123.456f;
    a[2] = 0;
    cc::prmpts[0] = "short";
    cc::prmpts[1] = " leading blank kept";
    cc::prmpts[2] = "zero";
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
        {"list ends at a line without a number", "c\n7 a\nscaling\n8 b\n", "c", 1, "a"},
        {"value without prompt", "c\n9\n10 ten\n", "c", 2, ""},
    };
    for (const row& r : cases) {
        SCOPED_TRACE(r.what);
        cc::cc_file f = cc::parse_cc_file(r.text);
        EXPECT_EQ(f.comment, r.comment);
        EXPECT_EQ(f.count, r.count);
        EXPECT_EQ(f.prompts[0], r.prompt0);
    }
}

TEST(ParameterFile, ScalingWordsAreCutAndAnIncompleteRowEndsTheSection) {
    std::string text = "c\n1 p\nscaling\n"
                       "  100   -80    40    30 mVolts potential_x longer\n"
                       "    1     0     1     1 nA\n";
    cc::cc_file f = cc::parse_cc_file(text);
    ASSERT_TRUE(f.row_read[0]);
    EXPECT_EQ(f.unitsl[0], "mVolt");
    EXPECT_EQ(f.legends[0], "potenti");
    EXPECT_EQ(f.sublegends[0], "longe");
    EXPECT_FLOAT_EQ(f.imaxs[0], 100);
    EXPECT_FLOAT_EQ(f.weightsp[0], 30);
    EXPECT_FALSE(f.row_read[1]);

    // Applying keeps the rows that were not read.
    cc::legends[1] = "keep";
    cc::param_vector a{};
    std::string comment;
    cc::apply_cc_file(f, a, comment);
    EXPECT_EQ(cc::legends[1], "keep");
    EXPECT_EQ(cc::legends[0], "potenti");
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
    } values[] = {{"0", 1}, {"22", 22}, {"30", 21}, {"7.9", 7}, {"22.9", 22}, {"23", 21}, {"0.9", 1}, {"-0.5", 1}, {"-3", 1}, {"nan", 1}, {"", 1}, {"1e30", 21}};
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

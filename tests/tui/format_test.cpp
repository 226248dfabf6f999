#include "tui/format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

struct sifdig_case {
    float value;
    int sd;
    int length;
    int fractional_digits;
    std::string expected;
};

TEST(Sifdig, FieldsMatchTheDocumentedTexts) {
    const sifdig_case cases[] = {
        // sifdig2 layout: sd 5, field 11
        {3.14159f, 5, 11, -1, blanks(5) + "3.1416"},
        {12345.0f, 5, 11, -1, blanks(6) + "12345"},
        {0.012345f, 5, 11, -1, blanks(3) + "0.012345"},
        {1e-5f, 5, 11, -1, "0.000010000"},
        {1e-6f, 5, 11, -1, blanks(2) + "1.0000e-6"},
        {1.5e20f, 5, 11, -1, blanks(2) + "1.5000e20"},
        {0.0f, 5, 11, -1, blanks(5) + "0.0000"},
        {99999.5f, 5, 11, -1, blanks(5) + "100000"},
        {-2.5f, 5, 11, -1, blanks(4) + "-2.5000"},
        // exponent-form thresholds of sd 5, field 11
        {1.01e-5f, 5, 11, -1, "0.000010100"},
        {9.9e-6f, 5, 11, -1, blanks(2) + "9.9000e-6"},
        {9.9999e10f, 5, 11, -1, "99999000000"},
        {1e11f, 5, 11, -1, blanks(2) + "1.0000e11"},
        {-1e-4f, 5, 11, -1, "-0.00010000"},
        {-9.9e-5f, 5, 11, -1, blanks(1) + "-9.9000e-5"},
        {-9.9999e9f, 5, 11, -1, "-9999900000"},
        {-1e10f, 5, 11, -1, blanks(1) + "-1.0000e10"},
        // sd 3, field 6 (the measurement tables)
        {12345.0f, 3, 6, -1, " 12300"},
        {0.012345f, 3, 6, -1, "0.0123"},
        {-0.012345f, 3, 6, -1, "-0.012"},
        {1e-5f, 3, 6, -1, "1.0e-5"},
        {-47.0f, 3, 6, -1, " -47.0"},
        // ties go to the even digit; one digit has no point
        {0.25f, 1, 7, -1, blanks(4) + "0.2"},
        {0.35f, 1, 7, -1, blanks(4) + "0.3"},  // 0.35f lies below 0.35
        {2e30f, 1, 7, -1, blanks(3) + "2e30"},
        // no digits, or nothing fits: asterisks
        {1.0f, 0, 5, -1, "*****"},
        {-1e-30f, 3, 3, -1, "***"},
        {NAN, 3, 6, -1, "******"},
        // fixed position of the point: length 8, 2 fractional digits
        {3.14159f, 3, 8, 2, "    3.14"},
        {12.5f, 3, 8, 2, "   12.5 "},
        {1234.0f, 3, 8, 2, " 1230   "},
        {0.5f, 3, 8, 2, " 5.00e-1"},
    };
    for (const sifdig_case& c : cases) {
        EXPECT_EQ(tui::sifdig(c.value, c.sd, c.length, c.fractional_digits), c.expected)
            << "value " << c.value << " sd " << c.sd << " length " << c.length << " fd " << c.fractional_digits;
    }
}

// The text of a number in a file always reads back finite: the 4-digit text
// of the largest float would read back as infinity.
TEST(Sifdig, FileTextReadsBackFinite) {
    struct finite_case {
        float value;
        int sd;
        std::string expected;
    };
    const finite_case cases[] = {
        {FLT_MAX, 4, "3.402e38"},
        {-FLT_MAX, 4, "-3.402e38"},
        {FLT_MAX, 5, "3.4028e38"},
        {FLT_MAX, 1, "3e38"},
        {3.4026e38f, 4, "3.402e38"},
        {3.4014e38f, 4, "3.401e38"},
        {INFINITY, 4, "3.402e38"},
        {-INFINITY, 4, "-3.402e38"},
        {NAN, 4, "0"},
        {1.5f, 4, "1.5"},
        {-0.0f, 4, "0"},
        {1.4e-45f, 4, "1.401e-45"},
    };
    for (const finite_case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string text = tui::sifdig4_finite(c.value, c.sd);
        EXPECT_EQ(text, c.expected);
        EXPECT_TRUE(std::isfinite(std::strtof(text.c_str(), nullptr)));
    }
}

TEST(Sifdig, VariantsTrimAsDocumented) {
    struct trim_case {
        float value;
        std::string expected;
    };
    const trim_case cases[] = {
        {3.14159f, "3.1416"}, {1.5f, "1.5"},           {100.0f, "100"},        {0.0f, "0"},
        {-0.0f, "0"},         {1e-5f, "0.00001"},      {1e-10f, "1.0000e-10"}, {123456.0f, "123460"},
        {-2.5f, "-2.5"},      {0.012345f, "0.012345"}, {1.5e20f, "1.5000e20"}, {10.0f, "10"},
    };
    for (const trim_case& c : cases) EXPECT_EQ(tui::sifdig4(c.value, 5), c.expected) << "value " << c.value;

    EXPECT_EQ(tui::sifdig2(3.14159f, 5), blanks(5) + "3.1416");
    EXPECT_EQ(tui::sifdig3(-2.5f, 5), "-2.5000");
    EXPECT_EQ(tui::sifdig3(0.0f, 3), "0.00");
}

TEST(Sifdig, ReadBackRoundsToTheDigits) {
    EXPECT_DOUBLE_EQ(tui::sifdignum(3.14159f, 3), 3.14);
    EXPECT_DOUBLE_EQ(tui::sifdignum(123456.0f, 2), 120000.0);
    EXPECT_DOUBLE_EQ(tui::sifdignum(-0.00012345f, 2), -0.00012);
}

TEST(Magnitude, OrderOfTheValue) {
    struct mag_case {
        float value;
        int expected;
    };
    const mag_case cases[] = {{1000.0f, 3}, {3.0f, 0},    {4.0f, 1},    {0.5f, 0},
                              {0.25f, -1},  {0.001f, -3}, {-500.0f, 3}, {0.0f, 0}};
    for (const mag_case& c : cases) EXPECT_EQ(tui::magnitude(c.value), c.expected) << "value " << c.value;
}

TEST(Power, RepeatedMultiplication) {
    EXPECT_EQ(tui::power(0.5, 3), 0.125);
    EXPECT_EQ(tui::power(7.0, 0), 1.0);
    EXPECT_EQ(tui::power(7.0, -2), 1.0);
    const double x = 0.3;
    EXPECT_EQ(tui::power(x, 4), ((1.0 * x * x) * x) * x);
}

struct units_case {
    std::string base;
    float value;
    int sd;
    std::string expected;
    float val_out;
};

TEST(Units, PrefixesAndRoundedValues) {
    const std::string mu(1, tui::micro_sign);
    const units_case cases[] = {
        {"mV", 20.0f, 1, "20 mV", 20.0f},        {"V", 0.02f, 1, "20 mV", 0.02f},
        {"msec", 250.0f, 1, "200 msec", 200.0f}, {"sec", 0.001f, 1, "1 msec", 0.001f},
        {"nA", 0.0f, 3, "0.00 A", 0.0f},         {"uA", 5000.0f, 1, "5 mA", 5000.0f},
        {"mV", -70.0f, 3, "-70.0 mV", 70.0f},    {"nA", 1500.0f, 2, "1.5 " + mu + "A", 1500.0f},
        {"mV", 1234.0f, 2, "1.2 V", 1200.0f},    {"Hz", 2500.0f, 2, "2.5 kHz", 2500.0f},
        {"%open", 0.5f, 1, "50%open", 0.5f},     {" ", 3.14159f, 3, "3.14", 3.14f},
        {"ms", 4e-10f, 1, "400 fs", 4e-10f},     {"V", 3e12f, 1, "3 tV", 3e12f},
    };
    for (const units_case& c : cases) {
        float out = -999.0f;
        EXPECT_EQ(tui::units(c.base, c.value, c.sd, out), c.expected) << c.value << " in " << c.base;
        EXPECT_FLOAT_EQ(out, c.val_out) << c.value << " in " << c.base;
    }
}

TEST(Units, BeyondThePrefixesKeepsTheOutputValue) {
    float out = -1.0f;
    EXPECT_EQ(tui::units("V", 1.234e15f, 4, out), "1.234e15 V");
    EXPECT_EQ(out, -1.0f);
    EXPECT_EQ(tui::units("V", -2e-16f, 2, out), "-2.0e-16 V");
    EXPECT_EQ(out, -1.0f);
    EXPECT_EQ(tui::units("ms", 4e-13f, 1, out), "4.e-16 s");  // one digit keeps its point here
    EXPECT_EQ(out, -1.0f);
}

TEST(Units, LeadingUBecomesMicroInTheCallersText) {
    std::string base = "uA";
    float out = 0;
    EXPECT_EQ(tui::units(base, 0.002f, 1, out), "2 nA");
    EXPECT_EQ(base, std::string(1, tui::micro_sign) + "A");
}

TEST(Ununits, NumberAndUnit) {
    std::string unit;
    EXPECT_EQ(tui::endnum("-1.5e3 mV"), 7);
    EXPECT_EQ(tui::endnum("123"), 3);
    EXPECT_DOUBLE_EQ(tui::ununits("20 mV", unit), 0.02);
    EXPECT_EQ(unit, "mV");
    EXPECT_DOUBLE_EQ(tui::ununits("5 uA", unit), 5e-6);
    EXPECT_DOUBLE_EQ(tui::ununits("50%open", unit), 0.5);
    EXPECT_DOUBLE_EQ(tui::ununits("3 V", unit), 3.0);
    EXPECT_DOUBLE_EQ(tui::ununits("7 sec", unit), 7.0);
    EXPECT_DOUBLE_EQ(tui::ununits("2 kHz", unit), 2000.0);
}

}  // namespace

// The number formatters against a plain formulation of the same rules, kept
// here as the reference: its digits come from printf's %e conversion, the
// numbers it reads back from strtod, its powers of ten from std::pow at every
// use. The texts and the values given back must be the same for every input:
// zero of both signs, subnormal, the largest floats, infinities and NaN, the
// rounding boundaries of every count of significant digits, and floats of
// every bit pattern.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tui/format.h"
#include "tui/strings.h"

namespace {

namespace reference {

using tui::micro_sign;
using tui::strip_spaces;

const std::string prefixes = std::string("fpn") + micro_sign + "m kMgt";

struct digit_string {
    std::string digits;
    int dp = 1;
    bool negative = false;
};

digit_string to_digits(double v, int n) {
    if (n < 1) n = 1;
    digit_string d;
    d.negative = std::signbit(v) && v != 0.0;
    // printf's %e conversion is exact and rounds ties to even.
    const int size = std::snprintf(nullptr, 0, "%.*e", n - 1, std::fabs(v));
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 0) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%.*e", n - 1, std::fabs(v));
    const std::string text(buffer.data());
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') d.digits += text[i];
    d.dp = std::atoi(text.c_str() + e + 1) + 1;
    if (v == 0.0) d.dp = 1;
    return d;
}

std::string exponent_form(const digit_string& d, int sd, int length) {
    std::string s;
    if (d.negative) s += '-';
    s += d.digits[0];
    if (sd > 1) {
        s += '.';
        s += d.digits.substr(1);
    }
    s += 'e';
    s += std::to_string(d.dp - 1);
    if (static_cast<int>(s.size()) < length) s.insert(0, static_cast<std::size_t>(length) - s.size(), ' ');
    return s;
}

// W is the column of the decimal point.
std::string fixed_form(const digit_string& d, int length, int W) {
    const int dp = d.dp;
    int fill = W - dp;
    if (fill > W - 1) fill = W - 1;
    std::string s;
    if (fill > 0) {
        s.assign(static_cast<std::size_t>(fill), ' ');
        if (d.negative) s[static_cast<std::size_t>(fill) - 1] = '-';
    } else {
        fill = 0;
        if (d.negative) s = "-";  // no column left for the sign: the text grows and is refused
    }
    if (dp < 1) {
        s += "0.";
        s.append(static_cast<std::size_t>(-dp), '0');
        s += d.digits;
        if (static_cast<int>(s.size()) > length) s.resize(static_cast<std::size_t>(length));
        return s;
    }
    int col = static_cast<int>(s.size());
    for (char digit : d.digits) {
        if (col == W) {
            s += '.';
            ++col;
        }
        s += digit;
        ++col;
    }
    for (; col < W; ++col) s += '0';
    for (; col < length; ++col) s += ' ';
    return s;
}

// One attempt with sd digits; the text may come out longer than the field.
std::string sifdig_attempt(float value, int sd, int L, int fd) {
    int W = L - fd - 1;
    const digit_string d = to_digits(value, sd);
    const int dp = d.dp;
    bool exponent;
    if (fd < 0) {
        if (dp < 1) {
            const int t = sd + 2 - L + (d.negative ? 1 : 0);
            exponent = dp < t;
            if (!exponent) W = L + dp - sd - 1;
        } else {
            const int t = L - (d.negative ? 1 : 0);
            exponent = dp > t;
            if (!exponent) W = dp >= sd ? L : L + dp - sd - 1;
        }
    } else {
        exponent = dp > W || (d.negative && dp > W - 1) || dp < 3 - fd;
    }
    return exponent ? exponent_form(d, sd, L) : fixed_form(d, L, W);
}

std::string sifdig(float value, int sd, int length, int fractional_digits) {
    const std::string refused(static_cast<std::size_t>(length > 0 ? length : 0), '*');
    if (!std::isfinite(value)) return refused;
    const int start = length < 1000000 ? length + 200 : length;
    for (int n = sd < start ? sd : start; n >= 1; --n) {
        std::string s = sifdig_attempt(value, n, length, fractional_digits);
        if (static_cast<int>(s.size()) <= length) return s;
    }
    return refused;
}

std::string sifdig3(float value, int sd) {
    std::string s = sifdig(value, sd, sd + 6, -1);
    strip_spaces(s);
    return s;
}

std::string units(std::string base, float val, int sd, float& val_out) {
    if (sd < 1) sd = 1;
    std::string temp3 = base;
    if (temp3.size() < 2) temp3.insert(0, 1, ' ');
    const char first = base.empty() ? '\0' : base[0];
    if (first == ' ') {
        const std::string s = sifdig3(val, sd);
        val_out = static_cast<float>(std::atof(s.c_str()));
        return s;
    }
    if (first == 'u') {
        base[0] = micro_sign;
        temp3[0] = micro_sign;
    }
    if (first == '%') {
        const std::string s = sifdig3(val * 100.0f, sd) + temp3;
        val_out = static_cast<float>(std::atof(s.c_str()) / 100.0);
        return s;
    }
    int mag = 0;
    bool prefixed = false;
    const std::size_t i = prefixes.rfind(temp3[0]);
    if (i != std::string::npos) {
        prefixed = true;
        mag = 3 * (static_cast<int>(i) - 5);
        val = static_cast<float>(static_cast<double>(val) * std::pow(10.0, mag));
        temp3.erase(0, 1);
    }
    if (!std::isfinite(val)) return std::string(static_cast<std::size_t>(sd), '*') + " " + temp3;
    const digit_string d = to_digits(val, sd);
    const int dp = d.dp;
    const int p = dp >= 1 ? (dp - 1) / 3 : dp / 3 - 1;
    std::string s;
    if (p > 4 || p < -5) {
        s = d.digits.substr(0, 1) + "." + d.digits.substr(1) + "e" + std::to_string(dp - 1) + " " + temp3;
    } else {
        const int k = dp - 3 * p;
        s = d.digits;
        if (k < sd) s.insert(static_cast<std::size_t>(k), 1, '.');
        if (k > sd) s.append(static_cast<std::size_t>(k - sd), '0');
        const double shown = std::atof(s.c_str());
        s += ' ';
        if (p != 0) s += prefixes[static_cast<std::size_t>(p + 5)];
        s += temp3;
        double out = shown * std::pow(10.0, 3 * p);
        if (prefixed) out /= std::pow(10.0, mag);
        val_out = static_cast<float>(out);
    }
    if (d.negative) s.insert(0, 1, '-');
    return s;
}

}  // namespace reference

// Both results of units: the text and the value given back (its bits: NaN
// and the sign of zero count).
struct units_result {
    std::string text;
    std::uint32_t out_bits;
    bool operator==(const units_result&) const = default;
};

std::uint32_t bits_of(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

units_result ours(const std::string& base, float value, int sd) {
    float out = -777.0f;
    const std::string text = tui::units(base, value, sd, out);
    return {text, bits_of(out)};
}

units_result theirs(const std::string& base, float value, int sd) {
    float out = -777.0f;
    const std::string text = reference::units(base, value, sd, out);
    return {text, bits_of(out)};
}

// The awkward values: special ones, and for every count of digits the
// values just below, at and above the point where the digits round up to one
// more digit (9.5, 99.5, 9.995 ... at many scales), and their float
// neighbours.
std::vector<float> awkward_values() {
    std::vector<float> v = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::denorm_min(),
                            FLT_MIN,
                            -FLT_MIN,
                            FLT_MIN / 3,
                            FLT_MAX,
                            -FLT_MAX,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(),
                            1e15f,
                            9.9995e14f,
                            1e-15f,
                            9.9995e-16f,
                            1e-18f,
                            0.001f,
                            -70.0f,
                            -12.5f,
                            0.125f,
                            2.5f,
                            0.35f};
    for (int digits = 1; digits <= 8; ++digits)
        for (int exponent = -22; exponent <= 22; ++exponent) {
            const double boundary = (std::pow(10.0, digits) - 0.5) * std::pow(10.0, exponent - digits);
            for (double b : {boundary, std::pow(10.0, exponent), 5 * std::pow(10.0, exponent)}) {
                const float f = static_cast<float>(b);
                for (float g : {f, std::nextafter(f, 0.0f), std::nextafter(f, FLT_MAX)}) {
                    v.push_back(g);
                    v.push_back(-g);
                }
            }
        }
    return v;
}

// Floats of random bit patterns, NaNs and infinities among them.
std::vector<float> random_floats(int n) {
    std::mt19937 random(20261225);
    std::vector<float> v;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t b = static_cast<std::uint32_t>(random());
        float f;
        std::memcpy(&f, &b, sizeof f);
        v.push_back(f);
    }
    return v;
}

const char* const bases[] = {"mV", "nA", "uA", "msec", "sec", "Hz", "V", "%open", " ", "", "m", "kHz", "pF", "x"};

TEST(FormatAgainstPrintf, UnitsGiveTheSameTextsAndValues) {
    std::vector<float> values = awkward_values();
    const std::vector<float> more = random_floats(1500);
    values.insert(values.end(), more.begin(), more.end());
    for (const char* base : bases)
        for (int sd = 0; sd <= 8; ++sd)
            for (float value : values)
                ASSERT_EQ(ours(base, value, sd), theirs(base, value, sd))
                    << "units(\"" << base << "\", " << value << " (bits " << std::hex << bits_of(value) << std::dec
                    << "), " << sd << ")";
}

TEST(FormatAgainstPrintf, FieldsGiveTheSameTexts) {
    std::vector<float> values = awkward_values();
    const std::vector<float> more = random_floats(60);
    values.insert(values.end(), more.begin(), more.end());
    const int lengths[] = {1, 6, 12, 24};
    for (int length : lengths)
        for (int fd : {-1, 0, 2})
            for (int sd : {0, 2, 7, 24})
                for (float value : values)
                    ASSERT_EQ(tui::sifdig(value, sd, length, fd), reference::sifdig(value, sd, length, fd))
                        << "sifdig(" << value << " (bits " << std::hex << bits_of(value) << std::dec << "), " << sd
                        << ", " << length << ", " << fd << ")";
    // Digit counts beyond the fast conversion's buffer.
    for (float value : random_floats(200))
        ASSERT_EQ(tui::sifdig(value, 90, 96, -1), reference::sifdig(value, 90, 96, -1)) << value;
}

}  // namespace

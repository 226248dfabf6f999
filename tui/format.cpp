#include "tui/format.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "tui/strings.h"

namespace tui {

namespace {

// The engineering prefixes; position i stands for 10^(3 * (i - 5)).
const std::string prefixes = std::string("fpn") + micro_sign + "m kMgt";

// |v| as n significant decimal digits (exact ties to even), with dp such
// that |v| = 0.d1 d2 ... dn * 10^dp. Zero gives n zeros and dp = 1.
struct digit_string {
    std::string digits;
    int dp = 1;
    bool negative = false;
};

// The digits and the exponent of text, printf's %e form of a magnitude
// ("d.ddde+XX", "de-XX").
void read_exponent_form(const char* text, const char* end, digit_string& d) {
    const char* e = text;
    while (e < end && *e != 'e') ++e;
    for (const char* c = text; c < e; ++c)
        if (*c != '.') d.digits += *c;
    int exponent = 0;
    const char* c = e + 1;
    const bool negative = c < end && *c == '-';
    if (c < end && (*c == '-' || *c == '+')) ++c;
    for (; c < end; ++c) exponent = exponent * 10 + (*c - '0');
    d.dp = (negative ? -exponent : exponent) + 1;
}

digit_string to_digits(double v, int n) {
    if (n < 1) n = 1;
    digit_string d;
    d.negative = std::signbit(v) && v != 0.0;
    // The %e conversion is exact and rounds ties to even; to_chars with a
    // precision gives printf's text, without a format to parse or a locale.
    // Counts too large for the buffer go to printf itself.
    char text[96];
    if (n <= 64) {
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, std::fabs(v),
                                                     std::chars_format::scientific, n - 1);
        if (r.ec == std::errc()) {
            d.digits.reserve(static_cast<std::size_t>(n));
            read_exponent_form(text, r.ptr, d);
            if (v == 0.0) d.dp = 1;
            return d;
        }
    }
    const int size = std::snprintf(nullptr, 0, "%.*e", n - 1, std::fabs(v));
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 0) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%.*e", n - 1, std::fabs(v));
    read_exponent_form(buffer.data(), buffer.data() + (size > 0 ? size : 0), d);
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

}  // namespace

std::string sifdig(float value, int sd, int length, int fractional_digits) {
    const std::string refused(static_cast<std::size_t>(length > 0 ? length : 0), '*');
    if (!std::isfinite(value)) return refused;
    // A float's exact decimal expansion has fewer than 120 significant
    // digits, and a text with more digits than the field shows them only up
    // to the field's end: counts beyond the width plus 200 give the same
    // text as that count, so the descent starts there.
    const int start = length < 1000000 ? length + 200 : length;
    for (int n = sd < start ? sd : start; n >= 1; --n) {
        std::string s = sifdig_attempt(value, n, length, fractional_digits);
        if (static_cast<int>(s.size()) <= length) return s;
    }
    return refused;
}

std::string sifdig2(float value, int sd) { return sifdig(value, sd, sd + 6, -1); }

std::string sifdig3(float value, int sd) {
    std::string s = sifdig2(value, sd);
    strip_spaces(s);
    return s;
}

std::string sifdig4(float value, int sd) {
    if (value == 0.0f) return "0";
    std::string s = sifdig3(value, sd);
    if (s.find('e') != std::string::npos || s.find('.') == std::string::npos) return s;
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string sifdig4_finite(float value, int sd) {
    if (std::isnan(value)) return "0";
    if (std::isfinite(value)) {
        std::string s = sifdig4(value, sd);
        if (std::isfinite(std::strtof(s.c_str(), nullptr))) return s;
    }
    // The digits of the largest float, cut (not rounded) to sd digits.
    if (sd < 1) sd = 1;
    char exact[64];
    std::snprintf(exact, sizeof exact, "%.30e", static_cast<double>(FLT_MAX));
    std::string digits;
    for (const char* c = exact; *c && *c != 'e' && static_cast<int>(digits.size()) < sd; ++c)
        if (*c != '.') digits += *c;
    std::string s = std::signbit(value) ? "-" : "";
    s += digits[0];
    if (digits.size() > 1) s += "." + digits.substr(1);
    return s + "e" + std::to_string(std::atoi(std::strchr(exact, 'e') + 1));
}

double sifdignum(float value, int sd) { return std::atof(sifdig2(value, sd).c_str()); }

int magnitude(float value) {
    // The order of zero, an infinity or NaN is not a number: 0.
    if (value == 0.0f || !std::isfinite(value)) return 0;
    const double l = std::log10(std::fabs(static_cast<double>(value)));
    return static_cast<int>(value < 1.0f ? std::floor(l + 0.5) : std::ceil(l - 0.5));
}

double power(double x, int n) {
    double r = 1.0;
    for (int i = 0; i < n; ++i) r *= x;
    return r;
}

namespace {

// std::pow(10.0, 3 * (i - 5)) for i = 0 .. 9, the factors of the prefixes,
// worked out once with the same call.
const std::array<double, 10>& prefix_factors() {
    static const std::array<double, 10> factors = [] {
        std::array<double, 10> f{};
        for (int i = 0; i < 10; ++i) f[static_cast<std::size_t>(i)] = std::pow(10.0, 3 * (i - 5));
        return f;
    }();
    return factors;
}

// The number digits x 10^exponent, correctly rounded as strtod reads its
// text. Up to 15 digits and powers of ten up to 10^22 are exact doubles, and
// one multiplication or division of exact doubles rounds correctly; beyond
// that the text is read.
double decimal_value(const std::string& digits, int exponent, const std::string& text) {
    constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digits.size() <= 15 && exponent >= -22 && exponent <= 22) {
        std::int64_t whole = 0;
        for (char c : digits) whole = whole * 10 + (c - '0');
        const double d = static_cast<double>(whole);
        return exponent >= 0 ? d * exact_powers[exponent] : d / exact_powers[-exponent];
    }
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

std::string units(std::string& base, float val, int sd, float& val_out) {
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
    bool prefixed = false;
    const std::size_t i = prefixes.rfind(temp3[0]);
    if (i != std::string::npos) {
        prefixed = true;
        val = static_cast<float>(static_cast<double>(val) * prefix_factors()[i]);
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
        const double shown = decimal_value(d.digits, k - sd, s);
        s += ' ';
        if (p != 0) s += prefixes[static_cast<std::size_t>(p + 5)];
        s += temp3;
        double out = shown * prefix_factors()[static_cast<std::size_t>(p + 5)];
        if (prefixed) out /= prefix_factors()[i];
        val_out = static_cast<float>(out);
    }
    if (d.negative) s.insert(0, 1, '-');
    return s;
}

std::string units(const std::string& base, float val, int sd, float& val_out) {
    std::string copy = base;
    return units(copy, val, sd, val_out);
}

int endnum(const std::string& str) {
    const std::size_t at = str.find_first_not_of("0123456789 -.Ee");
    return static_cast<int>(at == std::string::npos ? str.size() : at);
}

double ununits(const std::string& str, std::string& oldunits) {
    const std::size_t n = static_cast<std::size_t>(endnum(str));
    const double number = std::atof(str.substr(0, n).c_str());
    oldunits = str.substr(n);
    if (oldunits.find('%') != std::string::npos) return number / 100.0;
    if (oldunits.size() <= 1) return number;
    const char first = oldunits[0] == 'u' ? micro_sign : oldunits[0];
    const std::size_t i = prefixes.rfind(first);
    if (i == std::string::npos) return number;
    return number * std::pow(10.0, 3 * (static_cast<int>(i) - 5));
}

}  // namespace tui

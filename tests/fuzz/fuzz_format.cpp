// The number formatters: any float, digit count and field give a text that
// fits its field or is the documented fill, the file form always reads back
// finite, and the engineering form reads back through ununits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "tui/format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    float value;
    std::memcpy(&value, data, sizeof value);
    const int sd = data[4] % 12;                   // 0 .. 11 digits
    const int length = data[5] % 24;               // 0 .. 23 cells
    const int fractional = int(data[6] % 12) - 1;  // -1 (automatic) .. 10
    const std::string s = tui::sifdig(value, sd, length, fractional);
    FUZZ_CHECK(static_cast<int>(s.size()) == length || static_cast<int>(s.size()) < length);
    FUZZ_CHECK(s.find('\0') == std::string::npos);

    const int digits = sd < 1 ? 1 : sd;
    const std::string finite = tui::sifdig4_finite(value, digits);
    FUZZ_CHECK(!finite.empty() && finite.find('*') == std::string::npos);
    FUZZ_CHECK(std::isfinite(std::strtof(finite.c_str(), nullptr)));
    if (std::isfinite(value) && std::fabs(value) < 3.4e38f) {
        const std::string trimmed = tui::sifdig4(value, digits);
        FUZZ_CHECK(trimmed.find('*') == std::string::npos);
    }

    static const char* const bases[] = {"mV", "nA", "msec", "%open", " ", "uS", "V", ""};
    std::string base = bases[data[5] % 8];
    float shown = -1.0f;
    const std::string u = tui::units(base, value, digits, shown);
    FUZZ_CHECK(!u.empty());
    std::string unit;
    (void)tui::ununits(u, unit);
    (void)tui::whole(value);
    (void)tui::magnitude(value);
    return 0;
}

// Numbers as short texts: significant digits in a field, engineering prefixes.
//
// Texts are CP437 byte strings (the micro prefix is the byte 230). Every
// formatter returns its text by value, so two results can be used together
// (units(a) + ", " + units(b)) without one overwriting the other.
#pragma once
#include <cmath>
#include <string>

namespace tui {

// The micro sign of the PC character set, used as the prefix of 10^-6.
constexpr char micro_sign = '\xE6';

// value with sd significant digits, right-aligned in a field of `length`
// characters. fractional_digits -1 chooses fixed or exponent form
// automatically; 0 or more asks for the decimal point at a fixed column
// (length - fractional_digits - 1). sd < 1, or a value that does not fit the
// field even with one digit, gives `length` asterisks.
std::string sifdig(float value, int sd, int length, int fractional_digits);
// sifdig in a field of sd + 6 with automatic layout, blanks included.
std::string sifdig2(float value, int sd);
// The sifdig2 text without leading and trailing blanks.
std::string sifdig3(float value, int sd);
// The sifdig3 text trimmed for display: "0" for zero; in fixed form trailing
// zeros after the point, then a trailing point, removed; exponent form kept.
std::string sifdig4(float value, int sd);
// The sifdig4 text of a value written to a file that is read back: it
// always reads back as a finite float. NaN gives "0"; an infinity, or a value
// whose sd-digit text would read back beyond the float range, gives the
// largest float in sd digits rounded toward zero ("3.402e38" for 4), with
// its sign.
std::string sifdig4_finite(float value, int sd);
// The sifdig2 text read back: value rounded to sd significant digits.
double sifdignum(float value, int sd);
// A value used as a whole number (a colour, a mode, a selector), truncated
// toward zero; NaN and magnitudes of 1e9 and more give 0, so that the
// conversion is defined for every value a parameter can hold. Inline: a run
// reads its trace colours this way at every step.
inline int whole(double value) {
    if (!(std::fabs(value) < 1e9)) return 0;
    return static_cast<int>(value);
}
// Decimal order of |value|: floor(log10|value| + 0.5) below 1, else
// ceil(log10|value| - 0.5).
int magnitude(float value);
// x multiplied into 1.0 n times (1.0 when n <= 0).
double power(double x, int n);

// val, given in the unit `base` ("mV", "nA", "msec", "%open", " " for a bare
// number), with sd significant digits, the best engineering prefix and the
// unit. val_out receives the number shown, converted back into `base`; it is
// left unchanged for a value beyond the prefixes (1e15 and above, or below
// 1e-15, of the unit without prefix). A leading 'u' of base becomes the micro
// sign, also in the caller's string when it is passed as a modifiable string.
std::string units(std::string& base, float val, int sd, float& val_out);
std::string units(const std::string& base, float val, int sd, float& val_out);
// Position of the first character that is not a digit, blank, '-', '.', 'E'
// or 'e' (the length when there is none).
int endnum(const std::string& str);
// Reads "number unit": oldunits receives the unit part; returns the number in
// the unit without prefix (divided by 100 for a unit containing '%').
double ununits(const std::string& str, std::string& oldunits);

}  // namespace tui

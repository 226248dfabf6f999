// A reading position in the text of a parameter file, with the reads the
// file formats are made of: a decimal number, a blank-delimited word and the
// rest of a line. Both programs' parameter readers use it; what each format
// does with the values (ranges, cuts, whole numbers) stays with its reader.
#pragma once
#include <cstddef>
#include <string>

namespace tui {

struct text_scanner {
    const std::string& text;
    std::size_t pos = 0;

    bool at_end() const { return pos >= text.size(); }

    // Blank, tab, line feed, vertical tab, form feed and carriage return, as
    // in the C locale whatever the program's locale is.
    static bool is_space(char c);
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    void skip_space();

    // The rest of the current line without its line end (CR LF or LF); the
    // line end is consumed.
    std::string rest_of_line();

    // One blank-delimited word after white space; empty at the end.
    std::string word();

    // The characters of a decimal number after white space: sign, digits,
    // optional point and digits (at least one digit in all), optional
    // exponent (taken only when a digit follows the 'e' and its sign). On
    // success the cursor stands after the number; when there is none the
    // cursor stays where it was and false is returned.
    bool number_token(std::string& token);

    // number_token converted as a float read converts it (strtof) ...
    bool number(float& value);
    // ... and as a double read does (strtod).
    bool number(double& value);
};

}  // namespace tui

#include "tui/text_scanner.h"

#include <cstdlib>

namespace tui {

bool text_scanner::is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void text_scanner::skip_space() {
    while (pos < text.size() && is_space(text[pos])) ++pos;
}

std::string text_scanner::rest_of_line() {
    std::size_t end = text.find('\n', pos);
    std::size_t stop = end == std::string::npos ? text.size() : end;
    std::string line = text.substr(pos, stop - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end == std::string::npos ? text.size() : end + 1;
    return line;
}

std::string text_scanner::word() {
    skip_space();
    std::size_t start = pos;
    while (pos < text.size() && !is_space(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

bool text_scanner::number_token(std::string& token) {
    std::size_t save = pos;
    skip_space();
    std::size_t p = pos;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    bool digits = false;
    while (p < text.size() && is_digit(text[p])) ++p, digits = true;
    if (p < text.size() && text[p] == '.') {
        ++p;
        while (p < text.size() && is_digit(text[p])) ++p, digits = true;
    }
    if (!digits) {
        pos = save;
        return false;
    }
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
        if (q < text.size() && is_digit(text[q])) {
            while (q < text.size() && is_digit(text[q])) ++q;
            p = q;
        }
    }
    token = text.substr(pos, p - pos);
    pos = p;
    return true;
}

bool text_scanner::number(float& value) {
    std::string token;
    if (!number_token(token)) return false;
    value = std::strtof(token.c_str(), nullptr);
    return true;
}

bool text_scanner::number(double& value) {
    std::string token;
    if (!number_token(token)) return false;
    value = std::strtod(token.c_str(), nullptr);
    return true;
}

}  // namespace tui

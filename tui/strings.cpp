#include "tui/strings.h"

#include <cstdio>
#include <cstdlib>

#include "platform/system.h"

namespace tui {

namespace {

// Clamp a position into 0..size.
std::size_t clamp_pos(const std::string& s, int pos) {
    if (pos < 0) return 0;
    return static_cast<std::size_t>(pos) > s.size() ? s.size() : static_cast<std::size_t>(pos);
}

}  // namespace

void insert_char(std::string& string, int pos, char ch) { string.insert(clamp_pos(string, pos), 1, ch); }

void insert_chars(std::string& string, int pos, const std::string& string2) {
    if (pos < 0 || static_cast<std::size_t>(pos) > string.size()) {
        // The text screen is left as it is; the terminal is handed back first so
        // that the message is seen.
        platform::end_display();
        std::printf("String error\n");
        std::fflush(stdout);
        std::exit(1);
    }
    string.insert(static_cast<std::size_t>(pos), string2);
}

void delete_char(std::string& string, int pos) {
    if (pos < 0 || static_cast<std::size_t>(pos) >= string.size()) return;
    string.erase(static_cast<std::size_t>(pos), 1);
}

void delete_chars(std::string& string, int pos, int length) {
    if (pos < 0 || static_cast<std::size_t>(pos) > string.size() || length <= 0) return;
    string.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(length));
}

void switch_chars(std::string& string, int pos, int length, const std::string& newstr) {
    delete_chars(string, pos, length);
    insert_chars(string, pos, newstr);
}

void replace_chars(std::string& string, const std::string& oldstr, const std::string& newstr) {
    const std::size_t at = string.find(oldstr);
    if (at == std::string::npos) return;
    switch_chars(string, static_cast<int>(at), static_cast<int>(oldstr.size()), newstr);
}

void mid_str(std::string& dest, const std::string& source, int pos, int len) {
    const std::size_t from = clamp_pos(source, pos);
    dest = len > 0 ? source.substr(from, static_cast<std::size_t>(len)) : std::string();
}

void right_str(std::string& dest, const std::string& source, int len) {
    const int n = static_cast<int>(source.size());
    if (len >= n) {
        dest = source;
        return;
    }
    mid_str(dest, source, n - len, len);
}

void left_str(std::string& dest, const std::string& source, int len) { mid_str(dest, source, 0, len); }

void strip_spaces(std::string& string) {
    const std::size_t last = string.find_last_not_of(' ');
    if (last == std::string::npos) {
        string.clear();
        return;
    }
    string.erase(last + 1);
    string.erase(0, string.find_first_not_of(' '));
}

void swap(std::int16_t& x, std::int16_t& y) {
    const std::int16_t t = x;
    x = y;
    y = t;
}

}  // namespace tui

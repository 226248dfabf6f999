// Key-script parsing: key names to PC key codes, and the token grammar.
#include "platform/keyscript.h"

#include <cctype>
#include <cstdlib>

namespace platform {

namespace {

struct named_key {
    const char* name;
    int code;
};

// Keys with no character are 256 + their PC scan code.
constexpr named_key named_keys[] = {
    {"enter", 13}, {"esc", 27}, {"backspace", 8}, {"tab", 9}, {"space", 32},
    {"up", 256 + 72}, {"down", 256 + 80}, {"left", 256 + 75}, {"right", 256 + 77},
    {"home", 256 + 71}, {"end", 256 + 79}, {"pgup", 256 + 73}, {"pgdn", 256 + 81},
    {"ins", 256 + 82}, {"del", 256 + 83}, {"f11", 256 + 133}, {"f12", 256 + 134},
    {"ctrl+home", 256 + 119}, {"ctrl+end", 256 + 117}, {"ctrl+left", 256 + 115},
    {"ctrl+right", 256 + 116}, {"ctrl+pgup", 256 + 132}, {"ctrl+pgdn", 256 + 118},
    {"shift+tab", 256 + 15},
};

// Scan codes of the letter keys A .. Z, for Alt+letter.
constexpr int letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

std::string lower(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// "f1" .. "f10" after an optional prefix: the function key number, or 0.
int function_number(const std::string& s, std::size_t at) {
    if (s.size() < at + 2 || s[at] != 'f') return 0;
    const std::string digits = s.substr(at + 1);
    if (digits.empty() || digits.size() > 2 || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
        (digits.size() == 2 && !std::isdigit(static_cast<unsigned char>(digits[1]))) || digits[0] == '0')
        return 0;
    const int n = std::atoi(digits.c_str());
    return n >= 1 && n <= 10 ? n : 0;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

int key_code_from_name(const std::string& name) {
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        return c >= 32 && c < 127 ? c : -1;
    }
    const std::string n = lower(name);
    for (const named_key& k : named_keys)
        if (n == k.name) return k.code;
    if (int f = function_number(n, 0)) return 256 + 58 + f;  // F1 = 59
    if (starts_with(n, "shift+"))
        if (int f = function_number(n, 6)) return 256 + 83 + f;  // Shift+F1 = 84
    if (starts_with(n, "ctrl+")) {
        if (int f = function_number(n, 5)) return 256 + 93 + f;  // Ctrl+F1 = 94
        if (n.size() == 6 && n[5] >= 'a' && n[5] <= 'z') return n[5] - 'a' + 1;
    }
    if (starts_with(n, "alt+")) {
        if (int f = function_number(n, 4)) return 256 + 103 + f;  // Alt+F1 = 104
        if (n.size() == 5 && n[4] >= 'a' && n[4] <= 'z') return 256 + letter_scan[n[4] - 'a'];
    }
    return -1;
}

bool parse_key_script(const std::string& text, const std::string& origin, std::vector<script_item>& items,
                      std::string& error) {
    items.clear();
    std::size_t i = 0;
    int line = 1;
    auto fail = [&](int at_line, const std::string& what) {
        error = "key script " + origin + ", line " + std::to_string(at_line) + ": " + what;
        return false;
    };
    // The next token: a word or a quoted text (quoted is set, the quotes and
    // escapes removed). Returns false at the end of the script.
    bool quoted = false;
    int token_line = 1;
    std::string token;
    std::string token_error;
    auto next_token = [&]() -> bool {
        for (;;) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
                if (text[i] == '\n') ++line;
                ++i;
            }
            if (i < text.size() && text[i] == '#') {
                while (i < text.size() && text[i] != '\n') ++i;
                continue;
            }
            break;
        }
        if (i >= text.size()) return false;
        token.clear();
        token_line = line;
        quoted = text[i] == '"';
        if (quoted) {
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    token_error = "unterminated quoted text";
                    return true;
                }
                char c = text[i++];
                if (c == '"') break;
                if (c == '\n') ++line;
                if (c == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) c = text[i++];
                token += c;
            }
            return true;
        }
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) token += text[i++];
        return true;
    };
    auto one_key = [&](int& code) -> bool {
        if (quoted) {
            if (token.size() != 1) return false;
            code = static_cast<unsigned char>(token[0]);
            return true;
        }
        code = key_code_from_name(token);
        return code >= 0;
    };
    while (next_token()) {
        if (!token_error.empty()) return fail(token_line, token_error);
        script_item item;
        item.line = token_line;
        if (quoted) {
            for (char c : token) {
                item.kind = script_item::key;
                item.code = static_cast<unsigned char>(c);
                items.push_back(item);
            }
            continue;
        }
        if (token == "@poll") {
            if (!next_token() || quoted || !token_error.empty()) return fail(item.line, "@poll needs a count");
            char* end = nullptr;
            const long n = std::strtol(token.c_str(), &end, 10);
            if (token.empty() || *end != '\0' || n < 0) return fail(item.line, "bad @poll count \"" + token + "\"");
            if (!next_token() || !token_error.empty()) return fail(item.line, "@poll needs a key");
            item.kind = script_item::poll;
            item.polls = n;
            if (!one_key(item.code)) return fail(token_line, "unknown key \"" + token + "\" after @poll");
            items.push_back(item);
            continue;
        }
        if (token == "@shot" || token == "@text") {
            const bool shot = token == "@shot";
            if (!next_token() || !token_error.empty() || token.empty())
                return fail(item.line, std::string(shot ? "@shot" : "@text") + " needs a file name");
            item.kind = shot ? script_item::shot : script_item::text;
            item.file = token;
            items.push_back(item);
            continue;
        }
        if (!token.empty() && token[0] == '@') return fail(item.line, "unknown directive \"" + token + "\"");
        item.kind = script_item::key;
        if (!one_key(item.code)) return fail(item.line, "unknown key \"" + token + "\"");
        items.push_back(item);
    }
    if (!token_error.empty()) return fail(token_line, token_error);
    return true;
}

}  // namespace platform

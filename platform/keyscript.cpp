// Key-script parsing: key names to PC key codes, and the token grammar.
#include "platform/keyscript.h"

#include <cctype>

#include "platform/keydecode_pc.h"

namespace platform {

namespace {

// The keys a script names, by the name without modifiers.
struct named_key {
    const char* name;
    pc_key key;
};

constexpr named_key named_keys[] = {
    {"enter", pc_key::enter}, {"esc", pc_key::escape}, {"backspace", pc_key::backspace}, {"tab", pc_key::tab},
    {"up", pc_key::up},       {"down", pc_key::down},  {"left", pc_key::left},           {"right", pc_key::right},
    {"home", pc_key::home},   {"end", pc_key::end},    {"pgup", pc_key::page_up},        {"pgdn", pc_key::page_down},
    {"ins", pc_key::insert},  {"del", pc_key::del},
};

std::string lower(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// "f1" .. "f12": the function key, or pc_key::none.
pc_key function_key_named(const std::string& s) {
    if (s.size() < 2 || s.size() > 3 || s[0] != 'f' || s[1] == '0') return pc_key::none;
    int n = 0;
    for (std::size_t k = 1; k < s.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(s[k]))) return pc_key::none;
        n = n * 10 + (s[k] - '0');
    }
    return function_key(n);
}

pc_key key_named(const std::string& s) {
    for (const named_key& k : named_keys)
        if (s == k.name) return k.key;
    return function_key_named(s);
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

int key_code_from_name(const std::string& name) {
    if (name.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        return c >= 32 && c < 127 ? c : -1;
    }
    std::string n = lower(name);
    if (n == "space") return ' ';
    unsigned mods = 0;
    if (starts_with(n, "shift+")) {
        mods = mod_shift;
        n.erase(0, 6);
    } else if (starts_with(n, "ctrl+")) {
        mods = mod_ctrl;
        n.erase(0, 5);
    } else if (starts_with(n, "alt+")) {
        mods = mod_alt;
        n.erase(0, 4);
    }
    // Ctrl or Alt with a letter: the code of that combination on the keyboard.
    if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') {
        if (mods == mod_ctrl) return pc_ctrl_code(static_cast<char32_t>(n[0]));
        if (mods == mod_alt) return pc_alt_code(static_cast<char32_t>(n[0]));
        return -1;
    }
    const pc_key key = key_named(n);
    if (key == pc_key::none) return -1;
    const int code = pc_key_code(key, mods);
    return code > 0 ? code : -1;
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
        } else {
            code = key_code_from_name(token);
        }
        return code > 0;  // 0, a NUL character, is no key
    };
    while (next_token()) {
        if (!token_error.empty()) return fail(token_line, token_error);
        script_item item;
        item.line = token_line;
        if (quoted) {
            // No key of the PC keyboard gives the character 0 as its code.
            if (token.find('\0') != std::string::npos) return fail(item.line, "a NUL character is not a key");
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

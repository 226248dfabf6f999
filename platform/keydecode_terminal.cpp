#include "platform/keydecode_terminal.h"

#include <cstddef>

#include "platform/keydecode_pc.h"

namespace platform {

namespace {

constexpr char esc = '\x1b';
constexpr std::size_t longest_sequence = 32;

// Keys of "CSI n ~" (VT220 style; rxvt ends the same numbers with '^' for
// Ctrl, '$' for Shift and '@' for both).
struct tilde_row {
    int number;
    pc_key key;
};
constexpr tilde_row tilde_table[] = {
    {1, pc_key::home},      {2, pc_key::insert}, {3, pc_key::del},  {4, pc_key::end},  {5, pc_key::page_up},
    {6, pc_key::page_down}, {7, pc_key::home},   {8, pc_key::end},  {11, pc_key::f1},  {12, pc_key::f2},
    {13, pc_key::f3},       {14, pc_key::f4},    {15, pc_key::f5},  {17, pc_key::f6},  {18, pc_key::f7},
    {19, pc_key::f8},       {20, pc_key::f9},    {21, pc_key::f10}, {23, pc_key::f11}, {24, pc_key::f12},
};

// Keys named by the final letter of "CSI [1;m] X" and "SS3 [m] X".
struct letter_row {
    char final;
    pc_key key;
};
constexpr letter_row letter_table[] = {
    {'A', pc_key::up},   {'B', pc_key::down}, {'C', pc_key::right},  {'D', pc_key::left},
    {'H', pc_key::home}, {'F', pc_key::end},  {'E', pc_key::centre}, {'P', pc_key::f1},
    {'Q', pc_key::f2},   {'R', pc_key::f3},   {'S', pc_key::f4},
};

// Keypad keys in application mode: SS3 and a letter for the character.
struct keypad_row {
    char final;
    char character;
};
constexpr keypad_row keypad_table[] = {
    {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'}, {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'},
    {'s', '3'}, {'t', '4'}, {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'X', '='},
};

// rxvt's lower-case arrows: Shift with CSI, Ctrl with SS3.
constexpr letter_row rxvt_arrow_table[] = {
    {'a', pc_key::up},
    {'b', pc_key::down},
    {'c', pc_key::right},
    {'d', pc_key::left},
};

// The Linux console's F1 .. F5: "CSI [ A" .. "CSI [ E".
constexpr letter_row linux_function_table[] = {
    {'A', pc_key::f1}, {'B', pc_key::f2}, {'C', pc_key::f3}, {'D', pc_key::f4}, {'E', pc_key::f5},
};

// xterm's modifier parameter: 1 + bit 1 Shift, bit 2 Alt, bit 4 Ctrl, bit 8 Meta
// (taken as Alt).
unsigned modifiers_of(int parameter) {
    if (parameter < 2) return 0;
    const unsigned bits = static_cast<unsigned>(parameter - 1);
    unsigned mods = 0;
    if (bits & 1) mods |= mod_shift;
    if (bits & (2 | 8)) mods |= mod_alt;
    if (bits & 4) mods |= mod_ctrl;
    return mods;
}

// Numeric parameters of a CSI sequence, empty ones as -1. false when the
// parameter part holds anything but digits and ';'.
bool parse_parameters(std::string_view text, std::vector<int>& out) {
    out.clear();
    int value = -1;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (ch - '0');
            if (value > 1000000) return false;
        } else if (ch == ';') {
            out.push_back(value);
            value = -1;
        } else {
            return false;
        }
    }
    out.push_back(value);
    return true;
}

// A character typed with modifiers, as modifyOtherKeys and "CSI u" report it.
int character_with_modifiers(int character, unsigned mods) {
    if (character <= 0) return 0;
    const char32_t c = static_cast<char32_t>(character);
    switch (c) {
    case 9:
        return pc_key_code(pc_key::tab, mods);
    case 13:
        return pc_key_code(pc_key::enter, mods);
    case 27:
        return pc_key_code(pc_key::escape, mods);
    case 8:
    case 127:
        return pc_key_code(pc_key::backspace, mods);
    default:
        break;
    }
    if (mods & mod_alt) return pc_alt_code(c);
    if (mods & mod_ctrl) return pc_ctrl_code(c);
    return cp437_from_unicode(c);
}

int decode_csi(std::string_view body, char final) {
    std::vector<int> p;
    if (!parse_parameters(body, p)) return 0;
    const int first = p[0];
    const unsigned mods = p.size() > 1 ? modifiers_of(p[1]) : 0;
    switch (final) {
    case '~':
        if (first == 27 && p.size() == 3) return character_with_modifiers(p[2], modifiers_of(p[1]));
        [[fallthrough]];
    case '^':
    case '$':
    case '@': {
        unsigned m = mods;
        if (final == '^') m |= mod_ctrl;
        if (final == '$') m |= mod_shift;
        if (final == '@') m |= mod_ctrl | mod_shift;
        for (const tilde_row& row : tilde_table)
            if (row.number == first) return pc_key_code(row.key, m);
        return 0;
    }
    case 'u':
        return character_with_modifiers(first, mods);
    case 'Z':
        return pc_key_code(pc_key::tab, mod_shift);
    default:
        break;
    }
    // "CSI X" or "CSI 1 ; m X".
    if (p.size() > 2 || (first != -1 && first != 1)) return 0;
    for (const letter_row& row : letter_table)
        if (row.final == final) return pc_key_code(row.key, mods);
    for (const letter_row& row : rxvt_arrow_table)
        if (row.final == final) return pc_key_code(row.key, mod_shift);
    return 0;
}

int decode_ss3(std::string_view body, char final) {
    // Some terminals put the modifier parameter right after SS3: "ESC O 5 P".
    unsigned mods = 0;
    if (!body.empty()) {
        std::vector<int> p;
        if (!parse_parameters(body, p) || p.size() != 1) return 0;
        mods = modifiers_of(p[0]);
    }
    for (const letter_row& row : letter_table)
        if (row.final == final) return pc_key_code(row.key, mods);
    for (const letter_row& row : rxvt_arrow_table)
        if (row.final == final) return pc_key_code(row.key, mods | mod_ctrl);
    if (final == 'M') return pc_key_code(pc_key::enter, mods);
    for (const keypad_row& row : keypad_table)
        if (row.final == final) return row.character;
    return 0;
}

}  // namespace

sequence_state terminal_sequence_state(std::string_view seq) {
    if (seq.empty() || seq[0] != esc) return sequence_state::not_a_sequence;
    if (seq.size() == 1) return sequence_state::incomplete;
    if (seq[1] != '[' && seq[1] != 'O') return sequence_state::not_a_sequence;
    if (seq.size() > longest_sequence) return sequence_state::not_a_sequence;
    std::size_t i = 2;
    // The Linux console's "CSI [ letter".
    if (seq[1] == '[' && seq.size() >= 3 && seq[2] == '[') {
        if (seq.size() == 3) return sequence_state::incomplete;
        return seq.size() == 4 ? sequence_state::complete : sequence_state::not_a_sequence;
    }
    for (; i < seq.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(seq[i]);
        const bool last = i + 1 == seq.size();
        if ((ch >= 0x30 && ch <= 0x3F) || (ch >= 0x20 && ch <= 0x2F && ch != '$')) {
            if (last) return sequence_state::incomplete;
            continue;
        }
        if ((ch >= 0x40 && ch <= 0x7E) || ch == '$')
            return last ? sequence_state::complete : sequence_state::not_a_sequence;
        return sequence_state::not_a_sequence;
    }
    return sequence_state::incomplete;
}

int decode_terminal_sequence(std::string_view seq) {
    if (terminal_sequence_state(seq) != sequence_state::complete) return 0;
    const char final = seq.back();
    if (seq[1] == '[' && seq[2] == '[') {
        for (const letter_row& row : linux_function_table)
            if (row.final == final) return pc_key_code(row.key, 0);
        return 0;
    }
    const std::string_view body = seq.substr(2, seq.size() - 3);
    return seq[1] == '[' ? decode_csi(body, final) : decode_ss3(body, final);
}

int decode_terminal_character(char32_t c) {
    if (c == '\r' || c == '\n') return 13;
    if (c == 0x7F || c == 0x08) return 8;
    if (c >= 1 && c < 0x20) return static_cast<int>(c);
    return cp437_from_unicode(c);
}

int alt_code_of(int pc_code) {
    if (pc_code <= 0) return 0;
    for (int k = static_cast<int>(pc_key::f1); k <= static_cast<int>(pc_key::backspace); ++k) {
        const pc_key key = static_cast<pc_key>(k);
        if (pc_key_code(key, 0) == pc_code) return pc_key_code(key, mod_alt);
    }
    if (pc_code < 256) return pc_alt_code(static_cast<char32_t>(pc_code));
    return 0;
}

std::vector<std::pair<std::string, int>> known_terminal_sequences() {
    std::vector<std::pair<std::string, int>> out;
    auto add = [&out](std::string seq) {
        const int code = decode_terminal_sequence(seq);
        if (code != 0) out.emplace_back(std::move(seq), code);
    };
    const std::string csi = "\x1b[";
    const std::string ss3 = "\x1bO";
    for (const letter_row& row : letter_table) {
        add(ss3 + row.final);
        if (row.key < pc_key::f1 || row.key > pc_key::f4) add(csi + row.final);
        for (int m = 2; m <= 8; ++m) add(csi + "1;" + std::to_string(m) + row.final);
    }
    for (const tilde_row& row : tilde_table) {
        const std::string n = std::to_string(row.number);
        add(csi + n + "~");
        for (int m = 2; m <= 8; ++m) add(csi + n + ";" + std::to_string(m) + "~");
        add(csi + n + "^");
        add(csi + n + "$");
    }
    for (const letter_row& row : rxvt_arrow_table) {
        add(csi + row.final);
        add(ss3 + row.final);
    }
    for (const letter_row& row : linux_function_table) add(csi + "[" + row.final);
    add(csi + "Z");
    add(ss3 + "M");
    return out;
}

}  // namespace platform

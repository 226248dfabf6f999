// PC key codes of the keyboard BIOS, as the front-ends produce them.
//
// A key that delivers a character has that character's code (1..255, CP437);
// any other key has 256 + its scan code. The tables here are the one list of
// which code a key gives with which modifiers: the decoders of every
// front-end, the key-script names and the key constants of tui/keys.h are
// all derived from them.
#pragma once
#include <cstdint>

namespace platform {

// Keys without a character of their own (or whose code depends on the
// modifiers in a way a character cannot say).
enum class pc_key {
    none,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    home,
    up,
    page_up,
    left,
    centre,
    right,
    end,
    down,
    page_down,
    insert,
    del,
    tab,
    enter,
    escape,
    backspace,
};

// Modifier bits.
constexpr unsigned mod_shift = 1;
constexpr unsigned mod_alt = 2;
constexpr unsigned mod_ctrl = 4;

namespace pc_tables {

// Scan codes of each key: plain, with Shift, with Ctrl, with Alt. A negative
// entry is a character code (Tab, Enter, Esc, Backspace deliver characters
// unless Alt is held); 0 means no code.
struct key_row {
    pc_key key;
    int plain, shift, ctrl, alt;
};

constexpr key_row key_table[] = {
    {pc_key::f1, 0x3B, 0x54, 0x5E, 0x68},        {pc_key::f2, 0x3C, 0x55, 0x5F, 0x69},
    {pc_key::f3, 0x3D, 0x56, 0x60, 0x6A},        {pc_key::f4, 0x3E, 0x57, 0x61, 0x6B},
    {pc_key::f5, 0x3F, 0x58, 0x62, 0x6C},        {pc_key::f6, 0x40, 0x59, 0x63, 0x6D},
    {pc_key::f7, 0x41, 0x5A, 0x64, 0x6E},        {pc_key::f8, 0x42, 0x5B, 0x65, 0x6F},
    {pc_key::f9, 0x43, 0x5C, 0x66, 0x70},        {pc_key::f10, 0x44, 0x5D, 0x67, 0x71},
    {pc_key::f11, 0x85, 0x87, 0x89, 0x8B},       {pc_key::f12, 0x86, 0x88, 0x8A, 0x8C},
    {pc_key::home, 0x47, 0x47, 0x77, 0x97},      {pc_key::up, 0x48, 0x48, 0x8D, 0x98},
    {pc_key::page_up, 0x49, 0x49, 0x84, 0x99},   {pc_key::left, 0x4B, 0x4B, 0x73, 0x9B},
    {pc_key::centre, 0x4C, 0x4C, 0x8F, 0},       {pc_key::right, 0x4D, 0x4D, 0x74, 0x9D},
    {pc_key::end, 0x4F, 0x4F, 0x75, 0x9F},       {pc_key::down, 0x50, 0x50, 0x91, 0xA0},
    {pc_key::page_down, 0x51, 0x51, 0x76, 0xA1}, {pc_key::insert, 0x52, 0x52, 0x92, 0xA2},
    {pc_key::del, 0x53, 0x53, 0x93, 0xA3},       {pc_key::tab, -9, 0x0F, 0x94, 0xA5},
    {pc_key::enter, -13, -13, -10, 0x1C},        {pc_key::escape, -27, -27, -27, 0x01},
    {pc_key::backspace, -8, -8, -127, 0x0E},
};

// Alt with a character key: the scan code of the key that carries it.
struct alt_row {
    char32_t c;
    int scan;
};

constexpr alt_row alt_table[] = {
    {'q', 0x10},  {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15}, {'u', 0x16},  {'i', 0x17},
    {'o', 0x18},  {'p', 0x19}, {'[', 0x1A}, {']', 0x1B}, {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20},  {'f', 0x21},
    {'g', 0x22},  {'h', 0x23}, {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {';', 0x27}, {'\'', 0x28}, {'`', 0x29},
    {'\\', 0x2B}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30}, {'n', 0x31},  {'m', 0x32},
    {',', 0x33},  {'.', 0x34}, {'/', 0x35}, {'1', 0x78}, {'2', 0x79}, {'3', 0x7A}, {'4', 0x7B},  {'5', 0x7C},
    {'6', 0x7D},  {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80}, {'0', 0x81}, {'-', 0x82}, {'=', 0x83},
};

constexpr int code_of(int entry) {
    if (entry < 0) return -entry;
    if (entry == 0) return 0;
    return 256 + entry;
}

}  // namespace pc_tables

// The code of a key with modifiers; Alt wins over Ctrl, Ctrl over Shift, as
// the BIOS decides. 0 when that combination gives no code.
constexpr int pc_key_code(pc_key key, unsigned mods = 0) {
    for (const pc_tables::key_row& row : pc_tables::key_table) {
        if (row.key != key) continue;
        if (mods & mod_alt) return pc_tables::code_of(row.alt);
        if (mods & mod_ctrl) return pc_tables::code_of(row.ctrl);
        if (mods & mod_shift) return pc_tables::code_of(row.shift);
        return pc_tables::code_of(row.plain);
    }
    return 0;
}

// F1 .. F12 by number (1..12); pc_key::none outside.
constexpr pc_key function_key(int n) {
    if (n < 1 || n > 12) return pc_key::none;
    return static_cast<pc_key>(static_cast<int>(pc_key::f1) + n - 1);
}

// The code a character key gives with Alt held (Alt+Q = 272, Alt+1 = 376 ...),
// by the character on the key (either case); 0 for keys without one.
constexpr int pc_alt_code(char32_t c) {
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    for (const pc_tables::alt_row& row : pc_tables::alt_table)
        if (row.c == c) return 256 + row.scan;
    return 0;
}

// The control character Ctrl gives with a key (Ctrl+K = 11, Ctrl+[ = 27),
// 0 when there is none.
constexpr int pc_ctrl_code(char32_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 1);
    if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A' + 1);
    switch (c) {
    case '[':
        return 27;
    case '\\':
        return 28;
    case ']':
        return 29;
    case '6':
    case '^':
        return 30;
    case '-':
    case '_':
        return 31;
    case '2':
    case '@':
        return 256 + 0x03;  // Ctrl+@ gives character 0: scan code 3
    default:
        return 0;
    }
}

// The CP437 code of a Unicode character (1..255), 0 when CP437 has none.
// Printable ASCII maps to itself; control characters map to nothing.
int cp437_from_unicode(char32_t c);

}  // namespace platform

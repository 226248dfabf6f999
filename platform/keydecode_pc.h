// PC key codes of the keyboard BIOS, as the front-ends produce them.
//
// A key that delivers a character has that character's code (1..255, CP437);
// any other key has 256 + its scan code. These tables say which code a key
// gives with which modifiers, for every front-end alike.
#pragma once
#include <cstdint>

namespace platform {

// Keys without a character of their own (or whose code depends on the
// modifiers in a way a character cannot say).
enum class pc_key {
    none,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    home, up, page_up, left, centre, right, end, down, page_down, insert, del,
    tab, enter, escape, backspace,
};

// Modifier bits.
constexpr unsigned mod_shift = 1;
constexpr unsigned mod_alt = 2;
constexpr unsigned mod_ctrl = 4;

// The code of a key with modifiers; Alt wins over Ctrl, Ctrl over Shift, as
// the BIOS decides. 0 when that combination gives no code.
int pc_key_code(pc_key key, unsigned mods);

// F1 .. F12 by number (1..12); pc_key::none outside.
pc_key function_key(int n);

// The code a character key gives with Alt held (Alt+Q = 272, Alt+1 = 376 ...),
// by the character on the key (either case); 0 for keys without one.
int pc_alt_code(char32_t c);

// The control character Ctrl gives with a key (Ctrl+K = 11, Ctrl+[ = 27),
// 0 when there is none.
int pc_ctrl_code(char32_t c);

// The CP437 code of a Unicode character (1..255), 0 when CP437 has none.
// Printable ASCII maps to itself; control characters map to nothing.
int cp437_from_unicode(char32_t c);

}  // namespace platform

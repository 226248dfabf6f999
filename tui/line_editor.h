// Keyboard input and the one-line field editor.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "tui/keys.h"

namespace tui {

// Mode bits of read_string. Bits 1 and 2 are the character class.
constexpr int any_printable = 0;    // class 0: codes 32..126
constexpr int integer_chars = 1;    // class 1: digits and "-"
constexpr int real_chars = 2;       // class 2: digits, "-", ".", "E", "e"
constexpr int real_first_char = 3;  // class 2 in the first position, 0 after it
constexpr int xy_movement = 4;      // table navigation: Up, Down, PgUp, PgDn end the
                                    // input; Home, Left, Right, End too before editing
constexpr int display_only = 8;     // show prompt and value, return 0, read no key
constexpr int choices = 16;         // value = answer followed by the allowed answers
constexpr int yes_no = 32;          // upper-cased Y or N only

// Character class of check_char for yes/no answers.
constexpr int class_yes_no = 32;

// Overwrite (0, underline cursor) or insert mode (non-zero, block cursor);
// Ins toggles it and it carries over to the next field and call.
extern std::int16_t typeover;

// Wait for a key. A character key: stores the character, returns 1; any
// other key: stores the scan code, returns 0.
int inkey(int& ascii);
// The next key code (character, or 256 + scan code); then empties the
// type-ahead, so keys typed while the program was busy are dropped.
int retkey();
// 1 if the character (one byte) belongs to the class, else 0.
int check_char(int charin, int mode);
// Blank len cells (at most 80) on ht rows from (x, y) on back_global: blanks
// in color on a text screen, cls of (x, y)-(x + len, y + ht - 1) on a
// graphics screen.
void cls2(int x, int y, int len, int ht, int color);

// Edit `string` in place behind `prompt` at (x, y) in fore on back, in a
// field of str_len cells, with the mode bits above. fkeys lists further keys
// that end the input: element 0 is their count n, elements 1..n the keys (an
// empty span counts as 0). Returns the key that ended the input: 13, 27, a
// navigation key in table navigation, a key of fkeys, or 0 in display-only
// mode. Every refused key sounds alert().
int read_string(const std::string& prompt, std::string& string, int x, int y, int fore, int back, int str_len, int mode,
                std::span<const int> fkeys = {});

// The field of a menu that the key ending the edit of field i moves to:
// Enter and Down `down` fields on, Up `down` back, Right `across` on, Left
// `across` back, Home field 0, End field `last`; any other key stays on i.
// Not wrapped: each menu brings the result back into its own range.
int field_step(int i, int key, int last, int down, int across);

}  // namespace tui

// Decoding ncurses key codes into PC key codes.
#pragma once

namespace platform {

// The PC key code of an ncurses key code whose meaning is fixed (KEY_UP,
// KEY_F(1) .. KEY_F(12), KEY_BTAB ...); 0 for codes whose meaning depends on
// the terminal (their sequence must be decoded instead) and for KEY_RESIZE.
int decode_curses_key(int curses_code);

// Private key codes we hand to define_key for the sequences we decode
// ourselves: the PC code is kept in the key code.
constexpr int private_key_base = 0x4000;
constexpr int private_key_code(int pc_code) { return private_key_base + pc_code; }
constexpr bool is_private_key_code(int code) { return code > private_key_base && code < private_key_base + 0x200; }
constexpr int pc_code_of_private(int code) { return code - private_key_base; }

}  // namespace platform

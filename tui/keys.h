// PC key codes: the character (1..255) for keys that produce one, otherwise
// 256 + the keyboard BIOS scan code.
#pragma once

namespace tui {

constexpr int key_backspace = 8;
constexpr int key_tab = 9;
constexpr int key_ctrl_k = 11;
constexpr int key_enter = 13;
constexpr int key_esc = 27;
constexpr int key_space = 32;
constexpr int key_f1 = 315;
constexpr int key_f2 = 316;
constexpr int key_f3 = 317;
constexpr int key_f4 = 318;
constexpr int key_f5 = 319;
constexpr int key_f6 = 320;
constexpr int key_f7 = 321;
constexpr int key_f8 = 322;
constexpr int key_f9 = 323;
constexpr int key_f10 = 324;
constexpr int key_home = 327;
constexpr int key_up = 328;
constexpr int key_pgup = 329;
constexpr int key_left = 331;
constexpr int key_right = 333;
constexpr int key_end = 335;
constexpr int key_down = 336;
constexpr int key_pgdn = 337;
constexpr int key_ins = 338;
constexpr int key_del = 339;
constexpr int key_alt_f4 = 363;
constexpr int key_ctrl_end = 373;
constexpr int key_ctrl_home = 375;

}  // namespace tui

// PC key codes the toolkit and the programs compare with: the character
// (1..255) for keys that produce one, otherwise 256 + the keyboard BIOS scan
// code, taken from the platform's one key table.
#pragma once
#include "platform/keydecode_pc.h"

namespace tui {

constexpr int key_backspace = platform::pc_key_code(platform::pc_key::backspace);
constexpr int key_tab = platform::pc_key_code(platform::pc_key::tab);
constexpr int key_ctrl_k = platform::pc_ctrl_code('k');
constexpr int key_enter = platform::pc_key_code(platform::pc_key::enter);
constexpr int key_esc = platform::pc_key_code(platform::pc_key::escape);
constexpr int key_space = ' ';
constexpr int key_f1 = platform::pc_key_code(platform::pc_key::f1);
constexpr int key_f2 = platform::pc_key_code(platform::pc_key::f2);
constexpr int key_f3 = platform::pc_key_code(platform::pc_key::f3);
constexpr int key_f4 = platform::pc_key_code(platform::pc_key::f4);
constexpr int key_f5 = platform::pc_key_code(platform::pc_key::f5);
constexpr int key_f6 = platform::pc_key_code(platform::pc_key::f6);
constexpr int key_f7 = platform::pc_key_code(platform::pc_key::f7);
constexpr int key_f8 = platform::pc_key_code(platform::pc_key::f8);
constexpr int key_f9 = platform::pc_key_code(platform::pc_key::f9);
constexpr int key_f10 = platform::pc_key_code(platform::pc_key::f10);
constexpr int key_home = platform::pc_key_code(platform::pc_key::home);
constexpr int key_up = platform::pc_key_code(platform::pc_key::up);
constexpr int key_pgup = platform::pc_key_code(platform::pc_key::page_up);
constexpr int key_left = platform::pc_key_code(platform::pc_key::left);
constexpr int key_right = platform::pc_key_code(platform::pc_key::right);
constexpr int key_end = platform::pc_key_code(platform::pc_key::end);
constexpr int key_down = platform::pc_key_code(platform::pc_key::down);
constexpr int key_pgdn = platform::pc_key_code(platform::pc_key::page_down);
constexpr int key_ins = platform::pc_key_code(platform::pc_key::insert);
constexpr int key_del = platform::pc_key_code(platform::pc_key::del);
constexpr int key_alt_f4 = platform::pc_key_code(platform::pc_key::f4, platform::mod_alt);
constexpr int key_ctrl_end = platform::pc_key_code(platform::pc_key::end, platform::mod_ctrl);
constexpr int key_ctrl_home = platform::pc_key_code(platform::pc_key::home, platform::mod_ctrl);

// The codes the documents give, checked where they are derived.
static_assert(key_backspace == 8 && key_tab == 9 && key_ctrl_k == 11 && key_enter == 13 && key_esc == 27);
static_assert(key_f1 == 315 && key_f10 == 324 && key_home == 327 && key_up == 328 && key_pgup == 329);
static_assert(key_left == 331 && key_right == 333 && key_end == 335 && key_down == 336 && key_pgdn == 337);
static_assert(key_ins == 338 && key_del == 339 && key_alt_f4 == 363 && key_ctrl_end == 373 && key_ctrl_home == 375);

}  // namespace tui

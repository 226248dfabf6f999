#include "platform/keydecode_curses.h"

#include <curses.h>

#include "platform/keydecode_pc.h"

namespace platform {

namespace {

struct curses_row {
    int curses_code;
    pc_key key;
    unsigned mods;
};

// Key codes whose meaning terminfo fixes. Function keys past F12 are left
// out: terminals disagree on them (xterm's F13 is Shift+F1, rxvt's is
// Shift+F3), so their sequences are decoded instead.
constexpr curses_row curses_table[] = {
    {KEY_F(1), pc_key::f1, 0},
    {KEY_F(2), pc_key::f2, 0},
    {KEY_F(3), pc_key::f3, 0},
    {KEY_F(4), pc_key::f4, 0},
    {KEY_F(5), pc_key::f5, 0},
    {KEY_F(6), pc_key::f6, 0},
    {KEY_F(7), pc_key::f7, 0},
    {KEY_F(8), pc_key::f8, 0},
    {KEY_F(9), pc_key::f9, 0},
    {KEY_F(10), pc_key::f10, 0},
    {KEY_F(11), pc_key::f11, 0},
    {KEY_F(12), pc_key::f12, 0},
    {KEY_UP, pc_key::up, 0},
    {KEY_DOWN, pc_key::down, 0},
    {KEY_LEFT, pc_key::left, 0},
    {KEY_RIGHT, pc_key::right, 0},
    {KEY_HOME, pc_key::home, 0},
    {KEY_END, pc_key::end, 0},
    {KEY_FIND, pc_key::home, 0},
    {KEY_SELECT, pc_key::end, 0},
    {KEY_LL, pc_key::end, 0},
    {KEY_PPAGE, pc_key::page_up, 0},
    {KEY_NPAGE, pc_key::page_down, 0},
    {KEY_IC, pc_key::insert, 0},
    {KEY_DC, pc_key::del, 0},
    {KEY_BACKSPACE, pc_key::backspace, 0},
    {KEY_ENTER, pc_key::enter, 0},
    {KEY_BTAB, pc_key::tab, mod_shift},
    {KEY_A1, pc_key::home, 0},
    {KEY_A3, pc_key::page_up, 0},
    {KEY_B2, pc_key::centre, 0},
    {KEY_C1, pc_key::end, 0},
    {KEY_C3, pc_key::page_down, 0},
    {KEY_SR, pc_key::up, mod_shift},
    {KEY_SF, pc_key::down, mod_shift},
    {KEY_SLEFT, pc_key::left, mod_shift},
    {KEY_SRIGHT, pc_key::right, mod_shift},
    {KEY_SHOME, pc_key::home, mod_shift},
    {KEY_SEND, pc_key::end, mod_shift},
    {KEY_SIC, pc_key::insert, mod_shift},
    {KEY_SDC, pc_key::del, mod_shift},
    {KEY_SPREVIOUS, pc_key::page_up, mod_shift},
    {KEY_SNEXT, pc_key::page_down, mod_shift},
};

}  // namespace

int decode_curses_key(int curses_code) {
    if (is_private_key_code(curses_code)) return pc_code_of_private(curses_code);
    for (const curses_row& row : curses_table)
        if (row.curses_code == curses_code) return pc_key_code(row.key, row.mods);
    return 0;
}

}  // namespace platform

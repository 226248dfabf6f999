#include "voltage_clamp/protocol_screen.h"

#include <cstdlib>
#include <string>

#include "tui/key_help.h"
#include "tui/keys.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "voltage_clamp/protocol.h"

namespace voltage_clamp {

namespace {

constexpr tui::key_help protocol_keys[] = {
    {"Up Down", "previous or next epoch, same column"},
    {"Left Right Enter", "previous or next field"},
    {"Home End", "first or last field"},
    {"digits . - E", "type a new value (replaces the field)"},
    {"F2", "edit the value in place instead"},
    {"Ins Del Backspace", "insert mode, delete a character"},
    {"Esc", "undo the edit of a field; unchanged: back to the menu"},
    {"F10", "back to the menu"},
    {"F1", "this help"},
};

}  // namespace

int protocol_field_move(int i, int key, int size) {
    i = tui::field_step(i, key, size - 1, 4, 1);
    int wrap = size - 2;
    if (wrap < 1) return 0;
    while (i < 0) i += wrap;
    while (i >= size) i -= wrap;
    return i;
}

int read_fp3(int& i, float& value, int key) {
    static const int fkeys[] = {4, 'q', 'Q', tui::key_f10, tui::key_f1};
    int x = 9 + 18 * (i % 4);
    int y = 3 + i / 4;
    std::string text = gcvt5(value);
    int ret = tui::read_string("", text, x, y, tui::txtcolor, tui::back_global, 5, tui::real_chars | key, fkeys);
    i = protocol_field_move(i, ret, parameters.protocol_size);
    value = round5(static_cast<float>(std::strtod(text.c_str(), nullptr)));
    return ret;
}

void read_stim(protocol_vector& stim) {
    tui::cls(0, 0, 79, 24, tui::back_global);
    tui::center1("Voltage clamp protocol:", 0, 14, tui::back_global);
    tui::text_anymode("Epoch #   Duration          Increment         Voltage           Increment", 0, 1, 14,
                      tui::back_global);
    int epochs = epoch_count(parameters.protocol_size);
    if (epochs < 1) {
        tui::text_anymode("No protocol loaded: read a parameter file with F4 first. Press a key.", 0, 3, 14,
                          tui::back_global);
        tui::retkey();
        return;
    }
    for (int k = 0; k < epochs; ++k) tui::char_anymode('1' + k, 2, 3 + k, 14, tui::back_global);
    tui::char_anymode('N', 2, 3 + epochs, 14, tui::back_global);
    for (int i = 0; i < parameters.protocol_size; ++i) {
        int k = i;
        read_fp3(k, stim[i], tui::display_only);
    }
    int i = 0;
    for (;;) {
        int field = i;
        int key = read_fp3(i, stim[field], tui::xy_movement);
        if (key == tui::key_f10 || key == tui::key_esc) return;
        if (key == tui::key_f1) tui::show_key_help(protocol_keys);
    }
}

}  // namespace voltage_clamp

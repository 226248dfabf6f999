#include "voltage_clamp/parameter_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tui/keys.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "voltage_clamp/readparm.h"

namespace voltage_clamp {

void show_message(const std::string& message) {
    std::string empty;
    tui::cls(0, 23, 79, 23, tui::back_global);
    read_str2(message.substr(0, 79), empty, 0, 23, tui::display_only, 0);
}

bool read_parameters(std::string& name, std::string& comments, protocol_vector& stim, int mode) {
    bool chosen = false;
    std::string error;
    if (mode == 1) {
        parameter_file file;
        bool missing = false;
        if (load_parameter_file(name + ".vc", file, error, missing)) {
            apply_parameter_file(file, comments, stim);
            return true;
        }
    }
    for (;;) {
        if (!error.empty()) show_message(error);
        std::string picked = readparm("*.vc");
        if (picked.empty()) return false;
        name = picked;
        chosen = true;
        parameter_file file;
        bool missing = false;
        if (load_parameter_file(name + ".vc", file, error, missing)) {
            apply_parameter_file(file, comments, stim);
            if (chosen) comments = tag_comment(comments, name);
            return true;
        }
    }
}

namespace {
std::string write_error;
}

const std::string& parameter_write_error() { return write_error; }

bool write_parameters(std::string& name, const std::string& comments, const protocol_vector& stim, int mode) {
    write_error.clear();
    if (mode == 1) {
        // The field is 8 characters, as wide as a DOS name, but a longer
        // current name is kept whole rather than cut.
        int width = name.size() > 8 ? static_cast<int>(name.size()) : 8;
        int key = read_str2("Write parameter file name (ESC to quit) -> ", name, 0, 24, 0, width);
        if (key == tui::key_esc) return false;
    }
    if (name.empty()) {
        write_error = "No file name given: nothing written";
        show_message(write_error);
        return false;
    }
    if (!save_parameter_file(name + ".vc", comments, stim)) {
        write_error = "Couldn't open parameter file for writing: " + name + ".vc (nothing written)";
        show_message(write_error);
        return false;
    }
    return true;
}

namespace {
// The edited text of a parameter field as a float. A field holds six
// characters, so a typed whole number can carry six digits (123456): it is
// kept as typed; the 5-digit rounding happens when the value is next shown.
// Text beyond the float range is held at a large finite value, so that the
// saved file reads back.
float field_value(const std::string& text) { return finite_float(std::strtod(text.c_str(), nullptr)); }
}  // namespace

int menu_rows_per_column() {
    int col = parameters.num_params / 2 + parameters.num_params % 2;
    return col > menu_rows ? menu_rows : col;
}

int menu_page_of(int i) { return parameters.num_params > menu_page ? i / menu_page : 0; }

int read_fp2(int& i, float& value, int key) {
    static const int fkeys[] = {10,          'q',         'Q',         tui::key_f10,
                                tui::key_f5, tui::key_f3, tui::key_f4, tui::key_alt_f4,
                                tui::key_f6, tui::key_f9, tui::key_f1};
    int col = menu_rows_per_column();
    if (col < 1) col = 1;
    int k = parameters.num_params > menu_page ? i % menu_page : i;
    int x = 1 + 40 * (k / col);
    int y = 5 + k % col;
    std::string text = gcvt5(value);
    int ret = tui::read_string(parameters.prmpts[i] + " = ", text, x, y, tui::txtcolor, tui::back_global, 6,
                               tui::real_chars | key, fkeys);
    int n = parameters.num_params > 0 ? parameters.num_params : 1;
    i = tui::field_step(i, ret, n - 1, 1, col);
    i = ((i % n) + n) % n;
    value = field_value(text);
    return ret;
}

int read_str2(const std::string& prompt, std::string& text, int x, int y, int mode, int length) {
    static const int fkeys[] = {1, tui::key_f10};
    if (static_cast<int>(text.size()) > length) text.resize(length);
    return tui::read_string(prompt, text, x, y, tui::txtcolor, tui::back_global, length, mode, fkeys);
}

void draw_parameters(int current) {
    tui::cls(0, 5, 79, 24, tui::back_global);
    int page = menu_page_of(current);
    int first = page * menu_page;
    int last = parameters.num_params > menu_page ? std::min(parameters.num_params, first + menu_page)
                                                 : parameters.num_params;
    for (int i = first; i < last; ++i) {
        int k = i;
        read_fp2(k, parameters.array[i], tui::display_only);
    }
    if (parameters.num_params > menu_page) {
        tui::cls(0, 3, 79, 3, tui::back_global);
        std::string note = "Parameters " + std::to_string(first) + " to " + std::to_string(last - 1) + " of " +
                           std::to_string(parameters.num_params) + " (Up/Down/Left/Right pass to the other page)";
        tui::text_anymode(note, 3, 3, tui::txtcolor, tui::back_global);
    }
}

}  // namespace voltage_clamp

#include "current_clamp/menu_fields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/file_io.h"
#include "platform/files.h"
#include "tui/keys.h"
#include "tui/leave.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/timing.h"
#include "voltage_clamp/readparm.h"

namespace current_clamp {

namespace {

// Show a message on row 24 and wait for a key.
void report_on_menu(const std::string& message) {
    std::string line = message.size() > 79 ? message.substr(0, 79) : message;
    tui::cls(0, 24, 79, 24, tui::back_global);
    tui::text_anymode(line, 0, 24, 15, tui::back_global);
    tui::retkey();
    tui::cls(0, 24, 79, 24, tui::back_global);
}

bool any_cc_file() {
    platform::find_state state;
    platform::find_entry entry;
    return platform::find_first("*.cc", 0, state, entry) == 0;
}

}  // namespace

void read_cc_parms(std::string& name, param_vector& array, std::string& comments, int mode) {
    const bool at_start = mode != 0;
    std::string work = name;
    cc_file parsed;
    while (true) {
        if (mode != 0) {
            std::string message = "Parameter file not found!";
            const platform::file_contents file = platform::read_file(platform::host_path(work + ".cc"));
            if (!file.ok() && !file.missing) message = work + ".cc: " + file.reason;
            if (file.ok()) {
                parsed = parse_cc_file(file.text);
                if (parsed.fault.empty()) break;
                // A file that cannot be used is named, and the chooser offers
                // another; nothing of it is applied.
                message = work + ".cc: " + parsed.fault;
            }
            std::string empty;
            read_str2(message.substr(0, 79), empty, 0, 23, tui::display_only);
            mode = 0;
        }
        std::string chosen = voltage_clamp::readparm("*.cc");
        if (chosen.empty()) {
            if (at_start || !any_cc_file()) tui::leave("No parameter files found.", 1);
            return;  // the user left the chooser: nothing changes
        }
        name = chosen;
        work = chosen;
        mode = 2;
    }
    apply_cc_file(parsed, array, comments);
    if (mode == 2) comments = mark_comment(comments, work + ".cc");
}

void write_cc_parms(std::string& name, const param_vector& array, const std::string& comments, int mode) {
    if (mode != 0) {
        std::string edited = name;
        int key = read_str2("Write parameter file name (ESC to quit) -> ", edited, 0, 24, 0);
        if (key == tui::key_esc) return;
        name = edited;
    }
    std::string error;
    if (name.empty()) {
        report_on_menu("No file name given: nothing written.");
        return;
    }
    if (!save_cc_file(platform::host_path(name + ".cc"), array, comments, error)) report_on_menu(error);
}

int gate_selector_value(const std::string& value_text) {
    double v = std::strtod(value_text.c_str(), nullptr);
    if (!(v >= 1.0)) return 1;  // also NaN
    // Truncated first: 22.5 is 22; only whole values above 22 become 21.
    if (v >= 23.0) return 21;
    return int(v);
}

std::string gate_selector_prompt(const std::string& prompt, int g) {
    std::size_t open = prompt.find('(');
    std::string p = open == std::string::npos ? prompt + " (" : prompt.substr(0, open + 1);
    p += get_gatename(g) + ")";
    return p.size() > std::size_t(max_prompt_store) ? p.substr(0, max_prompt_store) : p;
}

int read_fp2(std::span<const int> fkeys, int& i, float& val, int key) {
    const int flags = tui::real_chars | key;
    const int n = parameters.num_params;
    const int c = (n + 1) / 2;
    const int row = c > 0 ? 4 + i % c : 4;
    const int col = c > 0 ? 1 + 40 * (i / c) : 1;
    std::string prompt = parameters.prmpts[i] + " = ";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7g", double(val));
    std::string value = buf;
    const float old_value = val;
    int ended = tui::read_string(prompt, value, col, row, tui::txtcolor, tui::back_global, 7, flags, fkeys);

    if (i >= param_index::gate_selector1 && i <= param_index::gate_selector3) {
        int g = gate_selector_value(value);
        value = std::to_string(g);
        std::size_t old_length = prompt.size();
        parameters.prmpts[i] = gate_selector_prompt(parameters.prmpts[i], g);
        // Blank what the old prompt and value covered, within this column.
        int right = col + int(old_length) + 7;
        if (right > col + 38) right = col + 38;
        if (right > 79) right = 79;
        tui::cls(col, row, right, row, tui::back_global);
        tui::read_string(parameters.prmpts[i] + " = ", value, col, row, tui::txtcolor, tui::back_global, 7,
                         tui::display_only);
    }

    if (n > 0) {
        i = tui::field_step(i, ended, n - 1, 1, c);
        i = ((i % n) + n) % n;
    }
    val = std::strtof(value.c_str(), nullptr);
    if (!std::isfinite(val)) {
        // A value the parameter file cannot hold is refused: the field keeps
        // the value it had.
        tui::alert();
        val = std::isfinite(old_value) ? old_value : 0.0f;
        std::snprintf(buf, sizeof buf, "%.7g", double(val));
        value = buf;
        tui::read_string(prompt, value, col, row, tui::txtcolor, tui::back_global, 7, tui::display_only);
    }
    return ended;
}

int read_str2(const std::string& prompt, std::string& string, int x, int y, int mode) {
    if (string.size() > 60) string.resize(60);
    static const int f10[] = {1, tui::key_f10};
    return tui::read_string(prompt, string, x, y, tui::txtcolor, tui::back_global, 60, mode, f10);
}

}  // namespace current_clamp

#include "tui/array_editor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "tui/format.h"
#include "tui/keys.h"
#include "tui/line_editor.h"
#include "tui/screen.h"

namespace tui {

namespace {

constexpr int label_color = 15;
constexpr int first_cell_x = 16;
constexpr int column_pitch = 8;
constexpr int first_cell_y = 3;
constexpr int shown_width = 8;
constexpr int edit_width = 6;
constexpr int real_digits = 5;
// The work buffer of a cell holds at most this many characters.
constexpr std::size_t work_limit = 79;

const int cell_keys[] = {3, key_f10, key_f9, key_f1};

std::string real_text(float value) { return std::string(sifdig4(value, real_digits)); }

// The number at the start of the text (0 when there is none), as the C
// library's conversion reads it.
double leading_number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A typed real beyond the range of a float keeps its sign at the largest
// float instead of becoming infinite.
float to_float(double v) {
    if (std::isnan(v)) return 0.0f;
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

std::string cell_text(const array_editor& a, int r, int c) {
    const array_column& col = a.array[c];
    switch (a.flags[c]) {
    case column_text:
        return col.texts ? col.texts[r] : std::string();
    case column_integer:
        return col.integers ? std::to_string(col.integers[r]) : std::string();
    default:
        return col.reals ? real_text(col.reals[r]) : std::string();
    }
}

// Stores the confirmed work buffer in the caller's data and turns it into the
// text of the value stored.
void store_cell(array_editor& a, int r, int c, std::string& work) {
    array_column& col = a.array[c];
    switch (a.flags[c]) {
    case column_text:
        if (col.texts) col.texts[r] = work;
        break;
    case column_integer: {
        float v = static_cast<float>(leading_number(work));
        if (std::isnan(v)) v = 0.0f;
        if (v > 32767.0f) v = 32767.0f;
        if (v < -32768.0f) v = -32768.0f;
        const auto stored = static_cast<std::int16_t>(std::trunc(v));
        if (col.integers) col.integers[r] = stored;
        work = std::to_string(stored);
        break;
    }
    default: {
        work = real_text(to_float(leading_number(work)));
        if (col.reals) col.reals[r] = to_float(leading_number(work));
        break;
    }
    }
}

// The text a cell shows: cell_text, except that a real whose text is wider
// than the column is shown with fewer digits (in exponent form where fixed
// form does not fit) and never runs into the next column.
std::string shown_text(const array_editor& a, int r, int c) {
    std::string text = cell_text(a, r, c);
    if (a.flags[c] != column_real || text.size() <= static_cast<std::size_t>(shown_width) || !a.array[c].reals)
        return text;
    text = sifdig(a.array[c].reals[r], real_digits, shown_width, -1);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int cell_x(int c) { return first_cell_x + column_pitch * c; }

void show_cell(const array_editor& a, int r, int c, std::string text, int width) {
    read_string("", text, cell_x(c), first_cell_y + r, label_color, back_global, width, a.flags[c] + display_only);
}

// Plot-weights mode: the plotter weights (column 3) become the screen
// weights (column 2). Needs both columns as reals.
bool copy_screen_weights(array_editor& a, int rows, int columns) {
    if (columns < 4 || a.flags[2] != column_real || a.flags[3] != column_real || !a.array[2].reals || !a.array[3].reals)
        return false;
    for (int i = 0; i < rows; ++i) {
        a.array[3].reals[i] = a.array[2].reals[i];
        show_cell(a, i, 3, shown_text(a, i, 3), shown_width);
    }
    return true;
}

}  // namespace

int edit_array(array_editor& a) {
    // The record holds at most 22 rows and 8 columns.
    const int rows = std::clamp<int>(a.rows, 0, static_cast<int>(a.row_names.size()));
    const int columns = std::clamp<int>(a.columns, 0, static_cast<int>(a.column_names.size()));
    cls(0, 0, 79, 24, back_global);
    const bool plot_weights = a.title.compare(0, 19, "Plot Scaling Editor") == 0;
    center1(a.title, 0, label_color, back_global);
    std::string help = "F10 to continue, Esc to abort";
    if (plot_weights) help += ", F9 to set plot wts equal to screen wts";
    center1(help, 1, label_color, back_global);
    for (int c = 0; c < columns; ++c) text_anymode(a.column_names[c], cell_x(c), 2, label_color, back_global);
    for (int r = 0; r < rows; ++r) text_anymode(a.row_names[r], 0, first_cell_y + r, label_color, back_global);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) show_cell(a, r, c, shown_text(a, r, c), shown_width);

    if (rows < 1 || columns < 1) return key_esc;  // nothing to edit

    int r = 0;
    int c = 0;
    for (;;) {
        // A cell is edited in the form it shows; a shortened real that is
        // confirmed unchanged keeps its full value.
        const std::string shown = shown_text(a, r, c);
        std::string work = shown;
        if (work.size() > work_limit) work.resize(work_limit);
        const int key = read_string("", work, cell_x(c), first_cell_y + r, label_color, back_global, edit_width,
                                    a.flags[c] + xy_movement, cell_keys);
        if (key == key_esc) return key_esc;
        if (work != shown || shown == cell_text(a, r, c)) store_cell(a, r, c, work);
        show_cell(a, r, c, shown_text(a, r, c), edit_width);
        switch (key) {
        case key_f9:
            if (plot_weights && copy_screen_weights(a, rows, columns)) {
                r = 0;
                c = 3;
            }
            break;
        case key_f10:
            return key_f10;
        case key_f1:
            show_key_help(a.help);
            break;
        case key_home:
            r = c = 0;
            break;
        case key_end:
            r = rows - 1;
            c = columns - 1;
            break;
        case key_up:
            --r;
            break;
        case key_down:
            ++r;
            break;
        case key_left:
            --c;
            break;
        case key_right:
            ++c;
            break;
        default:
            break;
        }
        if (c >= columns) c = 0;
        if (c < 0) c = columns - 1;
        if (r >= rows) r = 0;
        if (r < 0) r = rows - 1;
    }
}

}  // namespace tui

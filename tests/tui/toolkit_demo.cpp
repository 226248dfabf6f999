// A small program for looking at the toolkit by hand: a form of fields, the
// file chooser (F3), the table editor in plot-weights mode (F8), a field on
// the graphics screen (F5) and the model editor (Alt+F4) on vmodels.val in
// the current directory. Esc or "q" quits.
#include <array>
#include <string>

#include "model/model_editor.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "tui/array_editor.h"
#include "tui/file_chooser.h"
#include "tui/keys.h"
#include "tui/line_editor.h"
#include "tui/screen.h"

using namespace tui;

namespace {

std::array<std::string, 4> prompts{"Holding potential (mV) = ", "Comment: ", "Sweeps = ", "Save = "};
std::array<std::string, 4> values{"-60", "first try", "8", "NYN"};
std::array<int, 4> modes{real_chars, any_printable, integer_chars, choices};
std::array<int, 4> widths{7, 30, 3, 1};
const int form_keys[] = {5, key_f3, key_f5, key_f8, key_alt_f4, 'q'};

void draw_menu() {
    cls(0, 0, 79, 24, back_global);
    center1("Toolkit demo", 0, 15, back_global);
    center1("F3 file chooser  F5 graphics field  F8 table  Alt+F4 model editor  q quit", 24, 14, back_global);
    for (std::size_t i = 0; i < values.size(); ++i)
        read_string(prompts[i], values[i], 2, 3 + 2 * static_cast<int>(i), txtcolor, back_global, widths[i],
                    modes[i] | display_only);
}

void choose_file() {
    filebox fb;
    fb.x = 30;
    fb.y = 2;
    fb.rows = 8;
    fb.columns = 44;
    fb.fore_color = 15;
    fb.back_color = 3;
    fb.multiples = 1;
    fb.pathchange = 1;
    fb.tempchange = 1;
    fb.skeleton = "*.*";
    const auto names = new_file_name(fb);
    std::string text = names ? "chosen: " + fb.name + (fb.ext.empty() ? "" : "." + fb.ext) + ", marked " +
                                   std::to_string(fb.num_entries)
                             : std::string("cancelled");
    text.resize(78, ' ');
    text_anymode(text, 1, 22, 14, back_global);
}

void graphics_field() {
    int driver = platform::DETECT, mode = 0;
    platform::initgraph(driver, mode, "");
    platform::setcolor(10);
    for (int i = 0; i < 640; i += 40) platform::line(i, 0, 639 - i, 349);
    std::string v = "12.5";
    read_string("Value on the plot screen: ", v, 10, 10, 14, 1, 8, real_chars);
    platform::closegraph();
}

void table() {
    std::array<float, 19> mx{}, mn{}, sw{}, pw{};
    for (int i = 0; i < 19; ++i) {
        mx[i] = 100.0f * (i + 1);
        mn[i] = -mx[i];
        sw[i] = 1.0f + 0.25f * i;
        pw[i] = 2.0f;
    }
    array_editor ae;
    ae.rows = 19;
    ae.columns = 4;
    ae.title = "Plot Scaling Editor.  Voltage wt. is absolute %, others are relative.";
    ae.column_names = {"Maximum", "Minimum", "Screen,", "Plot wt"};
    for (int i = 0; i < 19; ++i) ae.row_names[i] = "trace-" + std::to_string(i) + " (nA)";
    ae.array[0] = mx.data();
    ae.array[1] = mn.data();
    ae.array[2] = sw.data();
    ae.array[3] = pw.data();
    ae.flags = {column_real, column_real, column_real, column_real};
    edit_array(ae);
}

}  // namespace

int main(int argc, char** argv) {
    platform::start(argc, argv, "toolkit_demo", "1.0");
    back_global = 1;
    txtcolor = 7;
    draw_menu();
    int field = 0;
    for (;;) {
        const int key = read_string(prompts[field], values[field], 2, 3 + 2 * field, txtcolor, back_global,
                                    widths[field], modes[field] | xy_movement, form_keys);
        switch (key) {
        case key_esc:
        case 'q':
            platform::end_display();
            return 0;
        case key_up:
            field = (field + 3) % 4;
            break;
        case key_down:
        case key_enter:
            field = (field + 1) % 4;
            break;
        case key_f3:
            choose_file();
            break;
        case key_f5:
            graphics_field();
            draw_menu();
            break;
        case key_f8:
            table();
            draw_menu();
            break;
        case key_alt_f4:
            model::edit_models();
            draw_menu();
            break;
        default:
            break;
        }
    }
}

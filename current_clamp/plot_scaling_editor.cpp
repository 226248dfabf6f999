#include "current_clamp/plot_scaling_editor.h"

#include "current_clamp/parameters.h"
#include "tui/array_editor.h"

namespace current_clamp {

std::string scaling_row_name(int i) {
    std::string name = parameters.legends[i] + "-" + parameters.sublegends[i] + " (" + parameters.unitsl[i] + ")";
    return name.size() > 14 ? name.substr(0, 14) : name;
}

namespace {

// The plot scaling editor's keys, for the help box of F1.
constexpr tui::key_help plot_scaling_keys[] = {
    {"Up Down Left Right", "move between the cells of the table"},
    {"Home End", "first or last cell"},
    {"Enter", "take the value, stay in the cell"},
    {"digits . - E", "type a new value (replaces the cell)"},
    {"F2", "edit the value in place instead"},
    {"F9", "copy the screen weights to the plotter weights"},
    {"F10 Esc", "back to the menu (Esc first undoes an edit)"},
    {"F1", "this help"},
};

}  // namespace

void edit_plot() {
    tui::array_editor ae;
    ae.rows = scaling_rows;
    ae.columns = 4;
    ae.title = "Plot Scaling Editor.  Voltage wt. is absolute %, others are relative.";
    ae.help = plot_scaling_keys;
    ae.column_names[0] = "Maximum";
    ae.column_names[1] = "Minimum";
    ae.column_names[2] = "Screen,";
    ae.column_names[3] = "Plot wt";
    for (int i = 0; i < scaling_rows; ++i) ae.row_names[i] = scaling_row_name(i);
    ae.array[0] = tui::array_column(parameters.imaxs.data());
    ae.array[1] = tui::array_column(parameters.imins.data());
    ae.array[2] = tui::array_column(parameters.weightss.data());
    ae.array[3] = tui::array_column(parameters.weightsp.data());
    for (int c = 0; c < 4; ++c) ae.flags[c] = tui::column_real;
    tui::edit_array(ae);
}

}  // namespace current_clamp

#include "model/model_editor.h"

#include <array>
#include <cstdio>

#include "model/gate_table.h"
#include "tui/array_editor.h"
#include "tui/keys.h"

namespace model {

namespace {

// The model editor's keys, for the help box of F1.
constexpr tui::key_help model_editor_keys[] = {
    {"Up Down Left Right", "move between the cells of the table"},
    {"Home End", "first or last cell"},
    {"Enter", "take the value, stay in the cell"},
    {"digits . - E", "type a new value (replaces the cell)"},
    {"F2", "edit the value in place instead"},
    {"Ins Del Backspace", "insert mode, delete a character"},
    {"F10", "write vmodels.val and leave"},
    {"Esc", "undo the edit of a cell; unchanged: leave without writing"},
    {"F1", "this help"},
};

}  // namespace

void edit_models() {
    gate_records records;
    read_vmodels_for_editing(records);

    // Working copies: column c of record r + 1 at arrayv[c][r].
    std::array<std::array<float, table_rows>, table_columns> arrayv{};
    tui::array_editor ae;
    ae.rows = gate_count;
    ae.columns = table_columns;
    ae.title = "Model Editor.";
    ae.help = model_editor_keys;
    for (int c = 0; c < table_columns; ++c) {
        ae.column_names[c] = std::string(1, static_cast<char>('A' + c));
        ae.array[c] = arrayv[c].data();
        ae.flags[c] = tui::column_real;
    }
    for (int r = 0; r < gate_count; ++r) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d ", r + 1);
        ae.row_names[r] = number + records[r].name;
        for (int c = 0; c < table_columns; ++c) arrayv[c][r] = records[r].values[c];
    }

    if (tui::edit_array(ae) == tui::key_esc) return;

    for (int r = 0; r < gate_count; ++r)
        for (int c = 0; c < table_columns; ++c) records[r].values[c] = arrayv[c][r];
    write_vmodels(records);
}

}  // namespace model

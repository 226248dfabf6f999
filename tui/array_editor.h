// The full-screen table editor.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "tui/key_help.h"

namespace tui {

// Column types (array_editor::flags), also the line editor's character class.
constexpr char column_text = 0;
constexpr char column_integer = 1;
constexpr char column_real = 2;

// The data vector of one column, one element per row; the member that the
// column's type names is used: texts for type 0, integers for type 1, reals
// for type 2.
struct array_column {
    std::string* texts = nullptr;
    std::int16_t* integers = nullptr;
    float* reals = nullptr;

    array_column() = default;
    array_column(std::string* t) : texts(t) {}
    array_column(std::int16_t* i) : integers(i) {}
    array_column(float* r) : reals(r) {}
};

// The table handed to edit_array: up to 22 rows and 8 columns.
struct array_editor {
    std::int16_t rows = 0;                    // 1..22
    std::int16_t columns = 0;                 // 1..8
    std::string title;                        // centred on row 0; "Plot Scaling Editor" at its
                                              // start turns on plot-weights mode (F9)
    std::array<std::string, 8> column_names;  // up to 8 characters
    std::array<std::string, 22> row_names;    // up to 14 characters
    std::array<array_column, 22> array;       // entry c: data of column c
    std::array<char, 22> flags{};             // entry c: type of column c
    std::span<const key_help> help;           // the keys F1 lists, given by the screen that edits
};

// Shows the table and edits it cell by cell, storing every confirmed cell in
// the caller's data at once. Returns 324 (F10) or 27 (Esc); the data holds
// every cell confirmed before the key that ended the editor in both cases.
int edit_array(array_editor& a);

}  // namespace tui

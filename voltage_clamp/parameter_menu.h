// The parameter set on the menu screen: loading and saving parameter files
// with the user, and the menu's field editors.
#pragma once
#include <string>

#include "voltage_clamp/parameters.h"

namespace voltage_clamp {

// The menu shows 20 rows of two columns; a set of more than 40 parameters is
// shown a page of 40 at a time (the page follows the edited parameter).
constexpr int menu_rows = 20;
constexpr int menu_page = 2 * menu_rows;

// Load a parameter file. mode 1: the file name + ".vc", and when that is
// missing or malformed a message on row 23 and the file chooser; mode 0: the
// file chooser at once. A pick in the chooser becomes the current name and
// tags the comment with ": FILE name.vc". A cancelled chooser changes
// nothing. true when a file was loaded.
bool read_parameters(std::string& name, std::string& comments, protocol_vector& stim, int mode);

// Save the set as name + ".vc". mode 1 asks for the name on row 24 first (Esc:
// nothing written). false, with a message on row 23, when the file cannot be
// written; the old file then stays as it was.
bool write_parameters(std::string& name, const std::string& comments, const protocol_vector& stim, int mode);

// Why the last write_parameters wrote nothing (empty after a write or Esc).
const std::string& parameter_write_error();

// Rows per column and the page of parameter i on the menu.
int menu_rows_per_column();
int menu_page_of(int i);

// Show (key 8) or edit (key 4) parameter i at its menu position; moves i by
// the key that ended the field (wrapping within the set) and stores the
// shown text back into value (so every shown value is rounded to 5
// significant digits). Returns that key.
int read_fp2(int& i, float& value, int key);

// Cut text to `length` characters, then show (mode 8) or edit (mode 0) it
// behind the prompt at (x, y); F10 also ends the edit. Returns the key.
int read_str2(const std::string& prompt, std::string& text, int x, int y, int mode, int length);

// A one-line message at column 0 of row 23 (cut to the screen width).
void show_message(const std::string& message);

// Draw the parameters of the page that holds parameter `current`.
void draw_parameters(int current);

}  // namespace voltage_clamp

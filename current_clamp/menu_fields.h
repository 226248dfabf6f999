// The parameter file as the menu uses it (read by name or through the file
// chooser, written under a name the user edits) and the two field routines
// of the menu screen.
#pragma once
#include <span>
#include <string>

#include "current_clamp/parameters.h"

namespace current_clamp {

// Read name + ".cc" (mode non-zero) or let the user choose a file at once
// (mode 0). A missing file shows "Parameter file not found!" on row 23 and
// opens the chooser, until a file opens. When the chooser is left without a
// choice: at start-up (mode non-zero) the program ends with "No parameter
// files found.", on a later read (mode 0) nothing changes. A file chosen in
// the chooser becomes `name` and is marked in the comment.
void read_cc_parms(std::string& name, param_vector& array, std::string& comments, int mode);

// Write name + ".cc" (mode 0) or first let the user edit the name (mode
// non-zero; Esc cancels). A file that cannot be written is reported on row
// 24 and nothing is written.
void write_cc_parms(std::string& name, const param_vector& array, const std::string& comments, int mode);

// Show (key 8) or edit (key 4) parameter i on the menu; moves i by the key
// that ended editing and stores the shown value in val. Returns that key (0
// when only shown).
int read_fp2(std::span<const int> fkeys, int& i, float& val, int key);

// Edit string (cut to 60 characters first) behind prompt at (x, y); F10 also
// ends editing. Mode 8 only shows. Returns the key that ended editing.
int read_str2(const std::string& prompt, std::string& string, int x, int y, int mode);

// The value shown for a gate selector: the text's number truncated, below 1
// raised to 1, above 22 lowered to 21.
int gate_selector_value(const std::string& value_text);
// A selector's prompt cut after its first "(" (" (" appended when it has
// none), then the name of element g and ")".
std::string gate_selector_prompt(const std::string& prompt, int g);

}  // namespace current_clamp

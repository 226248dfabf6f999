// The model editor: the gate model table of vmodels.val in the table editor.
#pragma once

namespace model {

// Loads vmodels.val from the current directory, edits its 21 rows in the
// table editor under "Model Editor." and, when the user leaves with F10,
// rewrites the file in the editor's layout (every value with 5 significant
// digits). Esc leaves the file untouched. A file that cannot be opened ends
// the program through leave with status 1.
void edit_models();

}  // namespace model

// F8 on the menu: the trace scaling table in the table editor.
#pragma once
#include <string>

namespace current_clamp {

// Row label of scaling row i: legend, "-", sublegend, " (", unit, ")", cut to
// 14 characters.
std::string scaling_row_name(int i);

// Edit the ranges and the two weights of every trace; values go straight
// into the table. F9 copies every screen weight into the plotter weight.
void edit_plot();

}  // namespace current_clamp

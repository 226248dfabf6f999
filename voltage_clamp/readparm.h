// Picking a parameter file in the file chooser (used by both programs).
#pragma once
#include <string>

namespace voltage_clamp {

// Opens the file chooser on the current directory's files matching `pattern`
// ("*.vc", "*.cc") in a one-column box at the top right, on the entry chosen
// last time. Returns the chosen file's base name (without its extension), or
// an empty name when the user cancelled.
std::string readparm(const std::string& pattern);

}  // namespace voltage_clamp

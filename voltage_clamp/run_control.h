// The program's entry and main loop: the menu, its function keys, runs in
// free-running and single-step mode, the keys read during and after a run.
#pragma once
#include <string>

namespace voltage_clamp {

constexpr const char* zeltro_version = PROGRAM_VERSION;

// The main loop, after the platform has started. argv holds the program's
// own arguments: with exactly one, it is the parameter file's base name.
// Returns only through the program's end (exit status 0 on quit).
int zeltro_main(int argc, char** argv);

}  // namespace voltage_clamp

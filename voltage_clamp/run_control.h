// The program's entry and main loop: the menu, its function keys, runs in
// free-running and single-step mode, the keys read during and after a run.
#pragma once
#include <functional>
#include <string>

#include "voltage_clamp/engine.h"
#include "voltage_clamp/parameters.h"

namespace voltage_clamp {

constexpr const char* zeltro_version = PROGRAM_VERSION;

// The main loop, after the platform has started. argv holds the program's
// own arguments: with exactly one, it is the parameter file's base name.
// Returns only through the program's end (exit status 0 on quit).
int zeltro_main(int argc, char** argv);

// What a run without the keyboard reports on the way: each marker
// measurement (sweep from 0, marker from 1 in the order taken), each sweep's
// result, and each final screen ("run", then "gates" when the gate curves
// are drawn) while it is on the graphics screen.
struct batch_observer {
    std::function<void(int sweep, int marker, float Itotal, float Vm, float tme)> marker;
    std::function<void(int sweep, const sweep_result& result)> sweep_end;
    std::function<bool(const std::string& screen, std::string& error)> final_screen;
};

// One run of the current parameter set with `comment` and `protocol`, as F10
// starts it, without the keyboard: no parameter file is written, no key is
// read or tested (single stepping and breaking off do not apply). The gate
// table is read from the current folder. false with a message when the run
// is refused or an output could not be written.
bool run_batch(const std::string& comment, const protocol_vector& protocol, const batch_observer& observer,
               std::string& error);

}  // namespace voltage_clamp

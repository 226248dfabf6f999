// ZELTRO without the keyboard: a batch run of one parameter file, and the
// program options of sweeps (see research/batch_request.h).
#pragma once
#include "research/batch_request.h"

namespace voltage_clamp {

// One batch run: BASE.vc with the overrides, run as F10 runs it, every
// output into r.out_dir, measures.csv with a row per sweep; one line on
// standard output. Returns the exit status (1 after a message on standard
// error).
int run_one_batch(const research::request& r);

// The program's entry after the platform: a run without the keyboard when
// the options ask for one, else the interactive program.
int zeltro_entry(int argc, char** argv);

}  // namespace voltage_clamp

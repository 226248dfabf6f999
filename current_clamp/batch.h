// MIRVAN without the keyboard: a batch run of one parameter file, and the
// program options of sweeps (see research/batch_request.h).
#pragma once
#include "research/batch_request.h"

namespace current_clamp {

// One batch run: BASE.cc with the overrides, run as F10 runs it, the result
// file and every output the set asks for into r.out_dir, measures.csv with
// the run's measures; one line on standard output. Returns the exit status
// (1 after a message on standard error).
int run_one_batch(const research::request& r);

// The program's entry after the platform: a run without the keyboard when
// the options ask for one, else the interactive program.
int mirvan_entry(int argc, char** argv);

}  // namespace current_clamp

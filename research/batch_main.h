// The entry of a run without the keyboard, shared by both programs: one
// batch run, a sweep of points run as processes, the command lines of the
// points, one point alone, or the summary of a finished sweep.
#pragma once
#include <functional>
#include <string>

#include "research/batch_request.h"
#include "research/summary.h"

namespace research {

struct program_batch {
    std::string name;  // the program's name, in front of every message
    // One batch run of r.base with r.sets into r.out_dir (no sweeps). Returns
    // the exit status: 0, or 1 after its message on standard error.
    std::function<int(const request& r)> run_one;
    summary_plot plot;  // the summary figure of a sweep
};

// Returns the process's exit status: 0 when everything ran; 1 after a fault
// or when a point failed; 130 when a sweep was stopped by a signal.
int batch_main(const request& r, const program_batch& program);

// A fault of a batch run: "NAME: MESSAGE" on standard error, status 1.
int fault(const std::string& program, const std::string& message);

}  // namespace research

// Running the points of a sweep as processes of the same program, up to N at
// once, with a progress bar on standard error.
#pragma once
#include <string>
#include <vector>

namespace research {

struct point_outcome {
    enum class state { not_run, done, failed, stopped };  // in this order: summaries count by it
    state status = state::not_run;
    int exit_status = 0;
    std::string message;  // the point's last line on standard error when it failed
};

const char* state_name(point_outcome::state s);

// The cores the process may use: the default of -j.
int usable_cores();

// The program's own executable, for running its points.
std::string own_executable();

// Runs `program` with each argument list, at most `jobs` at once (0: the
// usable cores), each in a process group of its own with its standard
// output discarded. SIGINT, SIGTERM or SIGHUP stop the sweep: no new point
// starts, the running ones are sent SIGTERM and marked stopped, and
// `interrupted` is set. Progress goes to standard error. Each point's
// standard error is kept in scratch_dir until it ends.
std::vector<point_outcome> run_points(const std::string& program, const std::vector<std::vector<std::string>>& args,
                                      int jobs, const std::string& scratch_dir, bool& interrupted,
                                      const std::vector<std::size_t>& start_order = {});

// The order in which a sweep starts its points: the last point of the grid
// first. A sweep's far end is usually its heaviest (more stimulus, more
// spikes, smaller solver steps; longer runs), and the points started last
// decide when the sweep ends: short points there fill the cores evenly.
std::vector<std::size_t> heaviest_first_order(std::size_t points);

// The progress bar's line for `done` finished points of `total` (without the
// carriage return), `left_s` the estimated seconds left, < 0 when unknown.
std::string progress_line(std::size_t done, std::size_t failed, std::size_t running, std::size_t total, double left_s);

}  // namespace research

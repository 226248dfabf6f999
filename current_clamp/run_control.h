// The entry and main loop of the current-clamp program: the menu screen, its
// keys, runs, replot and overlay.
#pragma once
#include <cstdint>
#include <string>

namespace current_clamp {

constexpr const char* program_version = PROGRAM_VERSION;

// The elapsed-time line of the menu for a run from begintime to endtime (ms
// since midnight), measured modulo one day.
std::string elapsed_time_line(std::int32_t begintime, std::int32_t endtime);

// The program after the platform has started: argv[1] is the base name of
// the parameter file (default "param"). Ends through leave.
[[noreturn]] void run_mirvan(int argc, char** argv);

}  // namespace current_clamp

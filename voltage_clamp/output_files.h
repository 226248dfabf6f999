// The text output files of a run: the serial-number file, the measurement
// table and the per-sweep trace files.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace voltage_clamp {

constexpr const char* serial_file_name = "zeltro.ser";
constexpr const char* fallback_output_name = "vcout.prn";

// The serial name after `token`: its last three characters, read as a number
// as far as they are digits, plus 1, as three digits (999 becomes 000). A
// token shorter than three characters is kept whole and gets the digits
// appended; an empty token counts as "run000".
std::string next_serial_name(const std::string& token);

// A run name from the serial file names files in the current folder only:
// 1 to 8 letters (ASCII) or digits, no path separator, no dot.
bool plain_run_name(const std::string& token);

// Advance the serial-number file and return the run's output name (the new
// serial name + ".prn"). A missing serial file is created, holding the first
// name "run001"; when it can be neither read nor created, or holds a name
// that is not plain (left unchanged then), the name is "vcout.prn". `note` receives a message for the user, or stays empty.
std::string advance_serial_file(std::string& note);

// The measurement table (text mode): header, one line per sweep, the values
// of each measurement.
void write_table_header(std::FILE* fp, const std::string& output_name, const std::string& comment);
void write_table_sweep(std::FILE* fp, int sweep_number);  // counted from 1
void write_table_values(std::FILE* fp, float time_ms, float potential_mV, float current_nA);

// The letters of sweep j (from 0): A .. Z, then AA, AB, ... (as spreadsheet
// columns), so that every sweep of a run gets its own trace file.
std::string sweep_letters(int j);
// The output name up to its first ".", the sweep's letters, ".prn".
std::string trace_file_name(const std::string& output_name, int j);

// The message for an output file that could not be written completely:
// "NAME could not be written: WHY".
std::string output_fault(const std::string& name, const std::string& why);

// Write one sweep's trace file: `samples` samples of the current (nA, written
// in pA) and the potential (mV), at times 0, deltat, ... (32-bit additions,
// as the engine stepped: the end sample's time may lie a rounding past the
// sweep duration). false, with the message in `fault`, when the file cannot
// be created or not every byte reached it.
bool write_trace_file(const std::string& name, float deltat, const std::vector<float>& V1, const std::vector<float>& I,
                      std::size_t samples, std::string& fault);

}  // namespace voltage_clamp

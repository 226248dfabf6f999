// A run's trace files and measurement table as long-format CSV rows, one
// observation a row, so that data tools read them without options.
#pragma once
#include <string>
#include <vector>

namespace voltage_clamp {

using csv_row = std::vector<std::string>;

// The header of the traces: run, sweep, time (ms), current (nA), potential (mV).
csv_row trace_header();
// The header of the measurements: run, sweep, measurement (marker 1,
// marker 2, peak), time (ms), current (nA), potential (mV).
csv_row measurement_header();

// The marker times of the run (entries 27 and 28; 0 or less: not taken),
// which tell a marker's measurement from the peak's. Without them the
// measurements are numbered ("measurement 1", ...).
struct marker_times {
    bool known = false;
    float marker1 = 0, marker2 = 0;  // ms
};

// What a file of a run is, from its first lines.
enum class run_file_kind { trace, table, other };
run_file_kind classify_run_file(const std::string& text);

// The rows of one trace file (name "runNNNX.prn": run "runNNN", sweep from
// the letters X, A = 1). false with a message naming the file and line when
// it is not a trace file.
bool trace_rows(const std::string& name, const std::string& text, std::vector<csv_row>& rows, std::string& error);

// The rows of one measurement table. Times are as the table holds them: a
// marker's from the sweep start, the peak's from the start of its epoch.
bool measurement_rows(const std::string& name, const std::string& text, const marker_times& markers,
                      std::vector<csv_row>& rows, std::string& error);

// The sweep number of trace-file letters: A = 1 .. Z = 26, AA = 27, ...; 0
// when they are not letters.
int sweep_of_letters(const std::string& letters);

}  // namespace voltage_clamp

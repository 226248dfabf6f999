// The HP-GL stream of the stacked trace plot: opening with its preamble, the
// live trace's point batching, the parameter annotation and the trailer.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "current_clamp/parameters.h"

namespace current_clamp {

constexpr const char* plot_command = "plt";

// The plotter stream of the trace plot.
struct plotter_stream {
    std::int16_t lj3 = 0;               // plotter output has the PCL wrapper
    std::FILE* plotter_file = nullptr;  // the open plotter stream, or null
    std::string plotter_file_name;      // what it writes to: the plot file or "LPT1"
};
extern plotter_stream plotter;

// Close the plotter stream without its annotation (a broken-off plot).
void close_plot_file();
// The message of the last plotter stream that was closed with not every byte
// in its file ("cc.plt could not be written: No space left on device"), or
// ""; taking it clears it.
std::string take_plotter_fault();

// Open "LPT1" (modes 1, 2) or out_file_name (modes 3, 4) and write the
// preamble. A mode outside 1..4 or a stream that cannot be opened ends the
// program with "Error in generating plotter output".
void open_plotter(int mode, const std::string& out_file_name);

// The annotation re-read from in_file_name + ".cc" (entries 5 to 21 and the
// comment), the PCL trailer in mode 2, and closing the stream. The lines are
// labelled at plotter x; line_y(n) is the plotter y of the n-th line from the
// bottom (1, 2 ...). A parameter file that cannot be read ends the program
// with "Parameter file not found!".
void finish_plotter(const std::string& in_file_name, const std::string& comments, float x,
                    const std::function<float(int)>& line_y);

// The annotation lines of a parameter file's text (the lines of entries 5 to
// 21 joined, at most a little over 60 characters per line), bottom line
// first; the comment is not included.
std::vector<std::string> annotation_lines(const std::string& parameter_file_text);

// Where the last plot went, for the user ("" when it went to the plot file).
std::string plotter_destination_note();

// Run the plot command after mode 4. Returns a note for the user when the
// command is not installed (it is then not run), else "".
std::string run_plot_command();

}  // namespace current_clamp

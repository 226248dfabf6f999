// The current-clamp parameter set, the trace scaling table and the ".cc"
// parameter file that holds both with a comment line.
//
// The parameter vector has 48 entries whose meaning is fixed by the index
// (param_index below); the prompts come from the file. The trace scaling table
// has one row per trace of the stacked plot: row 0 the membrane potential,
// row 1 the stimulus, rows 2 to 18 fields 2 to 18 of the result file.
#pragma once
#include <array>
#include <string>

namespace current_clamp {

constexpr int max_params = 48;
constexpr int max_prompt_length = 30;    // characters of a prompt kept on reading
constexpr int max_prompt_store = 32;     // room of a prompt (a selector prompt may grow)
constexpr int max_comment_in_file = 68;  // characters of the comment line kept on reading
constexpr int max_comment_store = 99;    // room of the comment (with the file marker)
constexpr int scaling_rows = 19;
constexpr int max_unit_length = 5;
constexpr int max_legend_length = 7;
constexpr int max_sublegend_length = 5;

using param_vector = std::array<float, max_params>;

// The fixed meaning of the parameter indices.
namespace param_index {
constexpr int duration = 0;        // ms
constexpr int holding = 1;         // nA, injected at all times
constexpr int stim_start = 2;      // ms
constexpr int stim_end = 3;        // ms, the window includes both ends
constexpr int stim_amplitude = 4;  // nA, added to the holding current
constexpr int g_Na = 5;            // maximal conductances, microsiemens
constexpr int g_Nap = 6;
constexpr int g_K = 7;
constexpr int g_K2 = 8;
constexpr int g_T = 9;
constexpr int g_Ts = 10;
constexpr int g_L = 11;
constexpr int g_C = 12;
constexpr int g_A = 13;
constexpr int g_H = 14;
constexpr int g_M = 15;
constexpr int g_AHP = 16;
constexpr int g_Kleak = 17;
constexpr int g_Naleak = 18;
constexpr int initial_Vm = 19;       // mV
constexpr int temperature = 20;      // degrees Celsius
constexpr int H_shift = 21;          // mV
constexpr int calcium_removal = 22;  // 1/ms; negative: linear IT driving force
constexpr int plotting_mode = 23;
constexpr int store_dV = 24;        // mV that force a stored point
constexpr int max_store_dt = 25;    // ms: growth limit of the step, least time between points
constexpr int allowed_change = 26;  // percent per step
constexpr int V_colour = 27;
constexpr int current_colour1 = 28;
constexpr int current_colour2 = 29;
constexpr int gate_selector1 = 30;  // state elements 1..22 stored in fields 16..18
constexpr int gate_selector2 = 31;
constexpr int gate_selector3 = 32;
constexpr int gate_colour1 = 33;
constexpr int gate_colour2 = 34;
constexpr int gate_colour3 = 35;
constexpr int calcium_colour = 36;
constexpr int background_colour = 37;
constexpr int method = 38;  // 1 "Euler", 2 "2 step", 3 "Runge-Kutta"
}  // namespace param_index

// The parameter set the program works on.
struct parameter_set {
    // Parameter values, index-parallel to prmpts: the menu's set, which the
    // routines below are handed (a batch run works on a set of its own).
    param_vector array{};
    // Prompts of the parameters as read from the file.
    std::array<std::string, max_params> prmpts;
    // Number of parameters the last read found (0..48).
    int num_params = 0;

    // The trace scaling table, index-parallel.
    std::array<float, scaling_rows> imaxs{};           // top of the range drawn, in the row's unit
    std::array<float, scaling_rows> imins{};           // bottom of that range
    std::array<float, scaling_rows> weightss{};        // screen weight (row 0: percent of the height)
    std::array<float, scaling_rows> weightsp{};        // plotter weight
    std::array<std::string, scaling_rows> unitsl;      // at most 5 characters
    std::array<std::string, scaling_rows> legends;     // at most 7 characters
    std::array<std::string, scaling_rows> sublegends;  // at most 5 characters
};
extern parameter_set parameters;

// Everything a ".cc" file holds.
struct cc_file {
    std::string comment;
    int count = 0;
    param_vector values{};
    std::array<std::string, max_params> prompts;
    // Rows of the scaling section that were read completely; the others are
    // left as they were when applied.
    std::array<bool, scaling_rows> row_read{};
    std::array<float, scaling_rows> imaxs{}, imins{}, weightss{}, weightsp{};
    std::array<std::string, scaling_rows> unitsl, legends, sublegends;
    // What makes the file unusable, naming the line; empty for a sound file.
    // A file with a fault is not applied.
    std::string fault;
};

// Parse the text of a ".cc" file (CR LF or LF). The comment line keeps at
// most 68 characters, a prompt at most 30, the scaling words at most 5, 7
// and 5 (longer ones are cut, the rest of their line is dropped). The list
// of parameters ends at the 48th or at the first line that does not begin
// with a number. A file is refused (fault set) when it has no parameter, when
// a value lies beyond the float range, or when a scaling row that begins
// cannot be read completely; a table that ends early leaves the other rows.
cc_file parse_cc_file(const std::string& text);

// Put a parsed file into place: the first `count` values into `array`, the
// prompts, num_params, the rows of the scaling table that were read.
void apply_cc_file(const cc_file& file, param_vector& array, std::string& comments);

// The text of the ".cc" file of the present set, "\n" line ends.
std::string format_cc_file(const param_vector& array, const std::string& comments);

// Write the file through a temporary file renamed over the old one. On
// failure returns false with a message naming the file.
bool save_cc_file(const std::string& path, const param_vector& array, const std::string& comments, std::string& error);

// The comment after a file was picked in the chooser: an old marker
// ": FILE name.cc" is cut away, then ": FILE " and file_name are appended
// (kept within the comment's room).
std::string mark_comment(const std::string& comment, const std::string& file_name);

// Short name of state element g (1..21 the gates, 22 the main calcium
// pool, which has no name here); empty outside 1..21.
std::string get_gatename(int g);

}  // namespace current_clamp

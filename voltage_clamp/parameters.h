// The voltage-clamp parameter set and its ".vc" parameter file.
//
// A parameter file holds a comment line, up to 48 numbered parameters, each
// with its own prompt, and the voltage protocol. The prompts come from the
// file; the program gives each parameter index a fixed meaning (see
// param_index below).
#pragma once
#include <array>
#include <string>

namespace voltage_clamp {

constexpr int max_params = 48;
constexpr int max_prompt_length = 30;
constexpr int max_protocol_size = 33;
constexpr int max_comment_in_file = 78;

// The parameter set the program works on.
struct parameter_set {
    // Parameter values, index-parallel to prmpts.
    std::array<float, max_params> array{};
    // Prompt of each parameter, at most 30 characters.
    std::array<std::string, max_params> prmpts;
    // Parameters read from the file (0 .. 48); the others keep their values.
    int num_params = 0;
    // Protocol values read from the file (0 when no file was ever loaded).
    int protocol_size = 0;
};
extern parameter_set parameters;

using protocol_vector = std::array<float, max_protocol_size>;

// The fixed meaning of the parameter indices.
namespace param_index {
constexpr int steps = 0;               // time steps per sweep
constexpr int full_scale_current = 1;  // nA per screen height
constexpr int current_zero = 2;        // % of screen height from the top
constexpr int full_scale_voltage = 3;  // mV per screen height
constexpr int voltage_zero = 4;        // % of screen height from the top
constexpr int g_Na = 5;
constexpr int g_Nap = 6;
constexpr int g_K = 7;
constexpr int g_K2 = 8;
constexpr int p_T = 9;
constexpr int p_Ts = 10;
constexpr int p_L = 11;
constexpr int g_C = 12;
constexpr int g_A = 13;
constexpr int g_M = 14;
constexpr int g_H = 15;
constexpr int g_Kleak = 16;
constexpr int g_Naleak = 17;
constexpr int temperature = 18;
constexpr int voltage_colour = 19;
constexpr int current_colour = 20;
constexpr int background_colour = 21;
constexpr int plotting_mode = 22;
constexpr int peak_epoch = 23;
constexpr int peak_polarity = 24;
constexpr int text_output = 25;
constexpr int curve_gate = 26;
constexpr int marker1 = 27;
constexpr int marker2 = 28;
}  // namespace param_index

// The content of one parameter file, parsed but not yet applied.
struct parameter_file {
    std::string comment;
    int count = 0;
    std::array<float, max_params> values{};
    std::array<std::string, max_params> prompts;
    int protocol_size = 0;
    protocol_vector protocol{};
};

// Parse the text of a parameter file (CR LF or LF line ends). On a malformed
// file returns false with a message that names the record and what was wrong;
// `out` is then unspecified.
bool parse_parameter_file(const std::string& text, parameter_file& out, std::string& error);

// The text of a parameter file for the current set ("\n" line ends; the
// text-mode stream turns them into CR LF).
std::string format_parameter_file(const std::string& comment, const protocol_vector& stim);

// Copy a parsed file into the global set and the caller's comment and
// protocol. Parameters at or above the file's count keep their values.
void apply_parameter_file(const parameter_file& file, std::string& comment, protocol_vector& stim);

// Read the file `path` into `out`. false with a message when it cannot be
// opened (missing = true) or is malformed (missing = false).
bool load_parameter_file(const std::string& path, parameter_file& out, std::string& error, bool& missing);

// Write the current set to `path` through a temporary file renamed over the
// old one. false when the file cannot be written (the old file is kept).
bool save_parameter_file(const std::string& path, const std::string& comment, const protocol_vector& stim);

// The comment after a pick in the file chooser: an earlier ": FILE " tag
// removed, then ": FILE " + base name + ".vc" appended.
std::string tag_comment(const std::string& comment, const std::string& base_name);

// A value as it can be stored in the file and read back: finite (NaN gives
// 0), within the float range.
float finite_float(double v);

// The standard gcvt conversion of a value to 5 significant digits, and the
// value that text reads back as.
std::string gcvt5(float value);
float round5(float value);

}  // namespace voltage_clamp

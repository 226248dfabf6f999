// The command line of a run without the keyboard: a batch run of one
// parameter file with overrides, a sweep over a grid of values, the command
// lines of a sweep's points for a cluster, one point of them, or the summary
// of a finished sweep.
//
//   --run BASE [--set I=V]... [--out DIR] [--figure NAME [--figure-style print]]
//   --run BASE --sweep I=FROM:TO:STEP... [-j N] [--list | --point K]
//   --summarise DIR
//
// I is an entry of the parameter vector, counted from 0 as the program
// numbers its parameters.
#pragma once
#include <string>
#include <vector>

#include "platform/figure.h"
#include "platform/system.h"

namespace research {

struct assignment {
    int index = 0;
    double value = 0;
    std::string text;  // the value as written, for folder names and command lines
};

struct sweep_axis {
    int index = 0;
    std::vector<double> values;
    std::vector<std::string> texts;
};

struct request {
    std::string base;  // --run; empty: no batch run
    std::vector<assignment> sets;
    std::string out_dir;  // --out; empty: the current folder
    std::vector<sweep_axis> sweeps;
    int jobs = 0;  // -j; 0: the number of cores
    bool list = false;
    long point = 0;  // --point K, from 1; 0: every point
    std::string summarise;
    std::string figure;
    platform::figure_style figure_style = platform::figure_style::screen;

    bool batch() const { return !base.empty() || !summarise.empty(); }
};

// The option names the platform leaves for the program, and their help.
platform::program_options program_options(int argc, char** argv);

// Read the program's options from argv[1 .. argc - 1] (what the platform
// left). Other words are kept in `rest` (the interactive programs' parameter
// file name). false with a message when an option is malformed.
bool parse_request(int argc, char** argv, request& out, std::vector<std::string>& rest, std::string& error);

// FROM:TO:STEP: FROM, FROM + STEP, ... up to TO, both ends included; TO is
// counted when it lies within a thousandth of a step of the last value.
bool parse_range(const std::string& text, std::vector<double>& values, std::string& error);

// Every point of the grid, the first sweep varying slowest: for each point
// the assignment of every swept entry.
std::vector<std::vector<assignment>> grid_points(const std::vector<sweep_axis>& sweeps);

// The folder name of a point below DIR: "I=V[,J=W]".
std::string point_folder(const std::vector<assignment>& point);

// The arguments that run point `point` alone as a plain batch run.
std::vector<std::string> point_arguments(const request& r, const std::vector<assignment>& point);

// A shell word for an argument (quoted where the shell would split or expand it).
std::string shell_word(const std::string& word);

// A value's text as it goes into folder names and command lines: the
// shortest of up to 7 significant digits.
std::string value_text(double v);

}  // namespace research

// The gate-curve plot: steady state and time constant of one gate against
// the clamp potential, one point per sweep, on the screen, as the CGM
// metafile "vchh.cgm" and, with plotter output on, as HP-GL in
// "tau&inf.plt".
#pragma once
#include <string>
#include <vector>

namespace voltage_clamp {

struct gate_curve_state {
    // Plotting mode of the run (parameter 22 truncated), set after each sweep.
    int plotting = 0;
    // Messages about outputs that could not be created during the last plot.
    std::vector<std::string> gate_curve_notes;
};
extern gate_curve_state gate_plot;

// Draws the plot of n points. For an activation gate (its name begins with m
// or M) gateinf is replaced by its power mpower (truncated to a whole
// number) and drawn on the steady-state axis as well.
void x_y_graph2(const float* x, const float* tau, float* gateinf, int n, int gate, float mpower);

// The axis titles for a gate name: "M infinity, I Na" and
// "Tau m, I Na (ms)" for mNa.
std::string steady_state_title(const std::string& gate_name);
std::string time_constant_title(const std::string& gate_name);

}  // namespace voltage_clamp

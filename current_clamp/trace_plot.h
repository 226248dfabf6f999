// The stacked trace plot of a run, on the graphics screen (device 0) and on
// the plotter (device 1): the potential at the top, drawn live, then the
// stimulus, capacitive current, internal calcium, the ionic currents and the
// band of the three selected gates, drawn from the result file after the run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "current_clamp/parameters.h"

namespace current_clamp {

// Trace layout state, element 0 the screen and 1 the plotter.
struct trace_layout {
    std::int16_t pr_on[2] = {0, 0};                 // output on: 1 on the screen; the plotting mode
    float maxx2[2] = {0, 0}, maxy2[2] = {0, 0};     // extent of the device
    float bottom_margin[2] = {0, 0};                // height fraction left free below the lowest trace
    float vertfract[2] = {0, 0};                    // weight of the trace being drawn
    float tgain[2] = {0, 0}, toffset[2] = {0, 0};   // x = t * tgain + toffset
    float ygain[2] = {0, 0}, yoffset1[2] = {0, 0};  // y = value * ygain + yoffset1
};
extern trace_layout layout;

// Prepare a plot: graphics started and cleared unless replot_flag is set, the
// header, the scales, the plotter stream (entry 23 non-zero) and the frame of
// the potential trace.
void init_mirvan_graphics(const param_vector& array, const std::string& out_file_name, int replot_flag,
                          const std::string& comments);
// Extend the potential trace to (timept, Vpt).
void plot_v(float Vpt, float timept);
// Draw traces 1 (only with replot_flag) to 19 from the result file and finish
// the plotter output. Returns 1 when the user broke off with R, else 0.
int finish_plot_mirvan(const param_vector& array, const std::string& in_file_name, int replot_flag,
                       const std::string& comments);

// Band scale: minval at height fraction minscr, maxval at maxscr.
void yscrscale1(int device, float maxval, float minval, float minscr, float maxscr);
// A line, a move and a text at trace coordinates (time, value).
void bline(int device, float x1, float y1, float x2, float y2);
void bmoveto(int device, float x1, float y1);
void btext(int device, float x1, float y1, const std::string& str);
// The calibration arrow and label of the trace being drawn.
void calbar(float cal, const std::string& units1, const std::string& lb1, const std::string& lb2,
            const param_vector& array);

// Device coordinates of a trace point.
float device_x(int device, float t);
float device_y(int device, float v);

// A line of text at the bottom of the plot screen (messages after a run).
void plot_message(const std::string& text, const param_vector& array);

}  // namespace current_clamp

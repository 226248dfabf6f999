// Axis scaling and x-y graphs: scale and draw one axis with rounded ticks
// (linear or logarithmic), set the world-to-screen transform from it, and draw
// data series as lines, markers and error bars through the device layer.
#pragma once
#include <string>

namespace plot {

// type: 'X' horizontal, 'Y' or 'A' vertical. mode: 'N' linear with automatic
// ticks, 'M' linear whose label's first character code is the number of tick
// intervals (removed from label), anything else logarithmic ('L').
void gen_axis_scale(float min, float max, char type, char mode, std::string& label);
void gen_axis_scale(float min, float max, char type, char mode, const char* label);

// Option letters, any case: L lines, M markers, S lines stop short of the
// markers, X lines in exclusive-or mode, E error bars (errors in y[n..2n-1]),
// W whiskers. Only the first 19 characters count.
void markerlineplot(const float* x, const float* y, int n, const std::string& origlinemarker);

// Code of the first character of ticlabel that is a digit 1..9, else 0.
int firstdigit(const std::string& ticlabel);

// One-call graph in panel pos of numpos; markermode's first 9 characters
// count.
void genplot(int pos, int numpos, int n, const float* x, const std::string& xlabel, const float* y,
             const std::string& ylabel, const std::string& markermode);
void setborders(int pos, int numpos);
void setbordersrc(int pos, int rows, int cols);

// The tick layout that gen_axis_scale computes, without drawing (also used
// by tests): min and max become the axis ends (decimal logarithms for a
// logarithmic axis), tic the tick interval (the first decade step on a
// logarithmic axis), decimals and width the tick label format.
struct axis_ticks {
    float min = 0, max = 0, span = 0, tic = 0;
    int decimals = 0, width = 4;
    bool logarithmic = false;
};
axis_ticks axis_scaling(float min, float max, int intervals, char mode);

}  // namespace plot

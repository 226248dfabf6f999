// The run screen: calibration bars, zero lines, live potential and current
// traces and measurement marks, with an HP-GL copy on the plot stream.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace voltage_clamp {

// The state of the run screen and its outputs during a run.
struct run_screen_state {
    // Screen mapping (origin top left, y down): time t (ms) -> t * timescale +
    // toffset; potential V (mV) -> voffset - V * vgain; current I (nA) ->
    // ioffset - I * igain. The HP-GL copy uses the same numbers (its "SC"
    // makes user units screen pixels).
    float timescale = 0, toffset = 0, vgain = 0, voffset = 0, igain = 0, ioffset = 0;
    // 0 until the first point of the current sweep has been taken.
    int flag2 = 0;
    // The plot stream (printer port or "zeltro.plt"), nullptr when there is none.
    std::FILE* fp2 = nullptr;
    // The measurement table of the run, nullptr when there is none.
    std::FILE* fp3 = nullptr;
    // Messages for the user gathered while the run screen starts (an output
    // that could not be opened, where the printer output went).
    std::vector<std::string> run_notes;
};
extern run_screen_state run_screen;

// Start graphics, draw the frame (key line, comment, bars, zero lines),
// determine the output name, open the measurement table and the plot stream
// as parameters 25 and 22 ask. fileprefix receives the output name.
void init_vc_graphics(float swp_dur, const std::string& comments, std::string& fileprefix);
// Extends both traces to (tme, Vm) and (tme, Itotal). Steps that stay within
// one pixel column are held back and drawn when the column is left, by
// flush_vc_plot, or before anything else of the run screen is drawn.
void cont_vc_plot(float Vm, float Itotal, float tme);
// Draws what cont_vc_plot holds back. The run screen's own drawing does so
// first; whoever else draws on the run screen or reads a key during a sweep
// calls it before.
void flush_vc_plot();
void meas2(float Itotal, float Vm, float tme);
void meas3(float Itotal, float Vm, float tme, float abs_time);
// "val1 unit1, val2 unit2, val3 unit3" with engineering prefixes; appends
// the values to the measurement table when parameter 25 is 2.
void meas(const std::string& unit1, float val1, const std::string& unit2, float val2, const std::string& unit3,
          float val3, int sd, std::string& out);
// The sweep's traces on the plot stream: the potential as a staircase of its
// level changes, the current point by point in pen-down commands of at most
// 22 points.
void finish_vc_plot(float swp_dur, float deltat, const std::vector<float>& V1, const std::vector<float>& I,
                    std::size_t samples);
void outseg(float x1, float y1, float x2, float y2);
void outtxt(float x1, float y1, const std::string& message);
void setbkcolorqw(int color);

// Close the plot stream at run end (with the PCL trailer in plotting mode
// 2). true when a stream was open; `fault` receives the message when not
// everything written reached it.
bool close_plot_stream(std::string& fault);
bool close_plot_stream();  // the same, for a caller that does not report
// Close the measurement table; "" or the message when not everything
// written reached it.
std::string close_measurement_table();
// Close every output of the run that is still open (a quit in the middle of
// a run), so that what was written reaches the files.
void close_run_outputs();

// A message for the user on the run screen, one row each below the notes of
// the run start, in the text colour of the run.
void show_run_fault(const std::string& message);

// cont_vc_plot for n consecutive samples, the first at time tme, each
// further one deltat later; poll (when not nullptr) after each. Returns n,
// or k < n when poll asked to end the sweep after sample k (the engine's
// block hook). poll must begin with platform::key_waiting() and return 0
// when that is false: the key tests are made here, those that key_waiting
// answers at once taken together (platform::take_quiet_key_tests), and poll
// is called only after a test that finds a key.
// When a key waits, poll calls flush_vc_plot before it draws anything or
// handles the key. The segments are handed to the graphics layer together:
// by a key test that may let the front-end show the screen
// (platform::hold_back_drawing), by that flush, and before the return.
std::size_t cont_vc_plot_samples(const float* V, const float* I, std::size_t n, float tme, float deltat, int (*poll)());

}  // namespace voltage_clamp

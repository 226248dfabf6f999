#include "current_clamp/engine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "current_clamp/cvode_method.h"
#include "current_clamp/plotter_output.h"
#include "current_clamp/trace_plot.h"
#include "model/gate_table.h"
#include "platform/keyboard.h"
#include "tui/key_help.h"
#include "tui/keys.h"
#include "tui/leave.h"
#include "tui/timing.h"

namespace current_clamp {

namespace {

// The keys of the run screen, for the help box of F1.
constexpr tui::key_help run_keys[] = {
    {"R Esc", "stop the run, back to the menu"},
    {"P", "stop the run and draw what was computed"},
    {"Q", "quit the program"},
    {"F1", "this help"},
};

// Stores each point in the result file and draws it; the keyboard test is a
// look at the platform's in-memory queue.
struct program_sink {
    std::FILE* file;
    bool store(const record& plotnums, float Vm, double t) {
        if (!write_record(file, plotnums)) return false;
        plot_v(Vm, float(t));
        return true;
    }
    int poll() {
        if (!platform::key_waiting()) return 0;
        const int key = platform::read_key();
        if (key != tui::key_f1) return key;
        tui::show_key_help(run_keys);
        return 0;
    }
};

struct program_cvode_sink final : cvode_sink {
    program_sink& sink;
    explicit program_cvode_sink(program_sink& s) : sink(s) {}
    bool store(const record& plotnums, float Vm, double t) override { return sink.store(plotnums, Vm, t); }
    int poll() override { return sink.poll(); }
};

std::string format_time(double t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", t);
    return buf;
}

}  // namespace

// Each message fits the 80 columns of the plot screen's last row.
std::string fault_message(const run_outcome& outcome) {
    const std::string at = " at t = " + format_time(outcome.fault_time) + " ms";
    switch (outcome.fault) {
    case run_fault::zero_conductance:
        return "Run stopped" + at + ": total conductance 0 (no leak, no current on)";
    case run_fault::not_finite:
        return "Run stopped" + at + ": potential not a number (check the gate table)";
    case run_fault::step_underflow:
        return "Run stopped" + at + ": step below 1e-9 ms (check the allowed change)";
    case run_fault::too_many_points:
        return "Run stopped" + at + ": " + std::to_string(step_control::max_records) +
               " points stored (check entries 24, 25)";
    case run_fault::write_error:
        return "Run stopped" + at + ": " + result_file_name + ": " + std::strerror(errno);
    case run_fault::solver:
        return "Run stopped" + at + ": CVODE: " + outcome.cause;
    case run_fault::none:
        break;
    }
    return "";
}

run_report run_simulation(param_vector& array, const std::string& comments, const std::string& out_file_name,
                          int& replot_flag) {
    run_report report;
    model::read_vmodels(model::vmodels);
    report.begintime = tui::sys_time();

    init_mirvan_graphics(array, out_file_name, replot_flag, comments);
    replot_flag = 0;

    std::FILE* file = std::fopen(result_file_name, "wb");
    if (!file) {
        report.message = std::string("Run not started: cannot create ") + result_file_name + " (" +
                         std::strerror(errno) + ")";
        report.loopstop = 'R';
        report.draw_final_plot = false;
        report.endtime = tui::sys_time();
        return report;
    }
    program_sink sink{file};
    run_outcome outcome;
    if (selects_cvode(array[param_index::method])) {
        program_cvode_sink cvode{sink};
        outcome = integrate_cvode(array, model::vmodels, cvode,
                                  cvode_tolerances_for(array[param_index::allowed_change]));
    } else {
        outcome = integrate_fastest(array, model::vmodels, sink);
    }
    bool close_failed = std::fclose(file) != 0;
    report.endtime = tui::sys_time();

    switch (outcome.end) {
    case run_end::quit:
        close_plot_file();  // what the plot stream holds reaches its file
        tui::leave("Program terminated", 0);
    case run_end::stop_R:
        report.loopstop = 'R';
        report.draw_final_plot = false;
        break;
    case run_end::stop_P:
        report.loopstop = 'P';
        break;
    case run_end::fault:
        report.loopstop = 'P';
        report.message = fault_message(outcome);
        break;
    case run_end::finished:
        break;
    }
    if (close_failed && report.message.empty())
        report.message = std::string("Cannot write ") + result_file_name + ": the file may be incomplete";
    return report;
}

}  // namespace current_clamp

// One run of the integration engine as the program makes it: gate table
// loaded, plot screen prepared, points stored in "ccresult.arr" and drawn,
// the keyboard tested once per attempt.
#pragma once
#include <cstdint>
#include <string>

#include "current_clamp/engine_core.h"
#include "current_clamp/parameters.h"
#include "model/exponential.h"

namespace current_clamp {

struct run_report {
    int loopstop = 0;     // 'R' or 'P' when stopped by that key, else 0
    std::string message;  // why the run ended early, when not by a key
    bool draw_final_plot = true;
    std::int32_t begintime = 0;  // ms since midnight
    std::int32_t endtime = 0;
};

// integrate as the program runs it: where the processor and the C library
// allow, in a build compiled for the library's FMA exponential, which it then
// evaluates inline (model::with_fastest_exp). The same results either way.
template <class Sink>
run_outcome integrate_fastest(const param_vector& a, const model::gate_table& table, Sink& sink) {
    return model::with_fastest_exp([&] { return integrate(a, table, sink); });
}

// Reads vmodels.val (a missing file ends the program), calls
// init_mirvan_graphics with replot_flag and then sets replot_flag to 0,
// integrates to the end or to a stop key. 'Q' ends the program with
// "Program terminated" and status 0.
run_report run_simulation(param_vector& array, const std::string& comments, const std::string& out_file_name,
                          int& replot_flag);

// The text of a fault for the user.
std::string fault_message(const run_outcome& outcome);

}  // namespace current_clamp

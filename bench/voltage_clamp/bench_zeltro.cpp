// One voltage-clamp run of 60 sweeps of 2000 steps with four currents on,
// drawn on the run screen as it is computed and polling the keyboard after
// every step, as a real run does: headless, and with the terminal front-end
// attached (when standard output is a terminal).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "model/gate_table.h"
#include "platform/frontend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "voltage_clamp/engine.h"
#include "voltage_clamp/run_screen.h"

namespace vc = voltage_clamp;
using namespace vc::param_index;

namespace {

vc::protocol_vector stim{};

int poll_keys() { return platform::key_waiting() ? 1 : 0; }

void set_up_run() {
    model::read_vmodels(model::vmodels, std::string(ZELTRO_DATA_DIR) + "/vmodels.val");
    vc::array.fill(0.0f);
    vc::num_params = 29;
    vc::array[steps] = 2000;
    vc::array[full_scale_current] = 400;
    vc::array[current_zero] = 35;
    vc::array[full_scale_voltage] = 400;
    vc::array[voltage_zero] = 60;
    vc::array[g_Na] = 5;
    vc::array[g_K] = 2;
    vc::array[p_T] = 0.5f;
    vc::array[g_A] = 1;
    vc::array[temperature] = 23.5f;
    vc::array[voltage_colour] = 14;
    vc::array[current_colour] = 15;
    vc::array[background_colour] = 1;
    vc::array[curve_gate] = 1;
    // Holding at -90 mV, a test step from -70 mV rising by 2 mV, back to -90.
    stim = {10, 0, -90, 0, 40, 0, -70, 2, 50, 0, -90, 0, 60};
    vc::protocol_size = 13;
}

void one_run(benchmark::State& state) {
    std::string prefix;
    for (auto _ : state) {
        vc::prepare_run(stim);
        vc::init_vc_graphics(vc::swp_dur, "benchmark", prefix);
        vc::sweep_hooks hooks;
        hooks.sample = vc::cont_vc_plot;
        hooks.poll = poll_keys;
        float sum = 0;
        for (int j = 0; j < 60; ++j) {
            vc::sweep_result r = vc::run_sweep(stim, j, hooks);
            vc::flag2 = 0;
            sum += vc::I[r.samples - 1];
        }
        benchmark::DoNotOptimize(sum);
        platform::closegraph();
    }
    state.SetItemsProcessed(state.iterations() * 60 * 2001);
}

void BM_run_headless(benchmark::State& state) {
    platform::start_headless("");
    set_up_run();
    one_run(state);
}
BENCHMARK(BM_run_headless)->Unit(benchmark::kMillisecond);

void BM_run_terminal(benchmark::State& state) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        state.SkipWithError("standard input and output are not a terminal");
        return;
    }
    std::string why;
    auto fe = platform::make_terminal_frontend("symbols", why);
    if (!fe) {
        state.SkipWithError(why.c_str());
        return;
    }
    platform::set_frontend(std::move(fe));
    set_up_run();
    one_run(state);
    platform::end_display();
}
BENCHMARK(BM_run_terminal)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

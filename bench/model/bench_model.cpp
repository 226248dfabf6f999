// Cost of the channel model: every gate at one potential, and the
// voltage-clamp current set at one potential. The baseline for the engines.
// One benchmark iteration is one evaluation, so the reported time is the
// time per evaluation (ns).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "model/currents.h"
#include "model/gate_table.h"
#include "model/kinetics.h"
#include "platform/file_io.h"
#include "voltage_clamp/currents.h"

namespace {

model::gate_table shipped_table() {
    const platform::file_contents file = platform::read_file(std::string(MODEL_DATA_DIR) + "/vmodels.val");
    model::gate_records r;
    std::string error;
    if (!model::parse_gate_table(file.text, "vmodels.val", r, error)) throw error;
    model::gate_table t{};
    for (int i = 0; i < model::gate_count; ++i)
        t[static_cast<std::size_t>(i) + 1] = r[static_cast<std::size_t>(i)].values;
    return t;
}

// One evaluation = inf and tau of all 21 gates at one potential.
void BM_all_gates(benchmark::State& state) {
    const model::gate_table t = shipped_table();
    const model::gate_context ctx = model::current_clamp_context(30.0f, 0.0f, 1e-7f);
    float V = -35.0f;
    for (auto _ : state) {
        for (int g = 1; g <= model::gate_count; ++g) {
            const model::gate_value v = model::evaluate_gate(g, V, t, ctx);
            benchmark::DoNotOptimize(v);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_all_gates);

// One evaluation = the steady-state gates of every current that is on, the
// calcium driving forces, the thirteen currents and Itotal at one potential
// (what the voltage-clamp engine does after a potential change).
void BM_vc_current_set(benchmark::State& state) {
    const model::gate_table t = shipped_table();
    const model::gate_context ctx = model::voltage_clamp_context(23.5f);
    const float fdrt = model::fdrt_of(23.5f);
    voltage_clamp::parameter_vector p{};
    for (int i = 5; i <= 17; ++i) p[static_cast<std::size_t>(i)] = 0.1f;
    model::gate_values x{}, inf{}, tau{};
    for (auto _ : state) {
        const voltage_clamp::vc_currents I = voltage_clamp::vc_steady_state_currents(-35.0f, p, t, ctx, fdrt, x, inf,
                                                                                     tau);
        benchmark::DoNotOptimize(I);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_vc_current_set);

// One evaluation = the thirteen currents and Itotal from given gate values
// (what the engine does at every step between potential changes).
void BM_vc_currents_from_gates(benchmark::State& state) {
    const model::gate_table t = shipped_table();
    const float fdrt = model::fdrt_of(23.5f);
    voltage_clamp::parameter_vector p{};
    for (int i = 5; i <= 17; ++i) p[static_cast<std::size_t>(i)] = 0.1f;
    model::gate_values x{};
    for (int k = 1; k <= 21; ++k) x[static_cast<std::size_t>(k)] = 0.04f * k;
    for (auto _ : state) {
        const voltage_clamp::vc_currents I = voltage_clamp::compute_vc_currents(-35.0f, p, x, t, fdrt);
        benchmark::DoNotOptimize(I);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_vc_currents_from_gates);

}  // namespace

BENCHMARK_MAIN();

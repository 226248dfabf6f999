// The current-clamp engine on the shipped tonically firing cell (tonic.cc,
// run for 1000 ms with the stimulus on throughout) with each method:
//  - BM_engine: the engine alone, points kept in memory, a cheap key test;
//  - BM_lean: a lean hand-written loop of the same algorithm for the
//    currents of this cell (INa, IK, IA and the leaks), for comparison; it
//    checks that it takes the same attempts and ends at the same potential;
//  - BM_program_headless / BM_program_terminal: the whole run as the program
//    makes it (result file, live trace drawn, keyboard tested once per
//    attempt), headless and with the terminal front-end attached (only when
//    standard input and output are a terminal), for 1000 and 10000 ms.
// Counters: attempts per second and nanoseconds per attempt.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "current_clamp/engine.h"
#include "current_clamp/engine_core.h"
#include "current_clamp/parameters.h"
#include "current_clamp/trace_plot.h"
#include "model/gate_table.h"
#include "model/kinetics.h"
#include "platform/frontend.h"
#include "platform/graphics.h"
#include "platform/system.h"

namespace cc = current_clamp;
namespace pi = current_clamp::param_index;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

model::gate_table shipped_table() {
    model::gate_table t{};
    model::read_vmodels(t, std::string(MIRVAN_DATA_DIR) + "/vmodels.val");
    return t;
}

// tonic.cc for 1000 ms, the stimulus on from its start to the end.
cc::param_vector tonic_cell(int method) {
    cc::param_vector a{};
    std::string comment;
    cc::apply_cc_file(cc::parse_cc_file(read_file(std::string(MIRVAN_DATA_DIR) + "/tonic.cc")), a, comment);
    a[pi::duration] = 1000;
    a[pi::stim_end] = 1000;
    a[pi::method] = float(method);
    a[pi::plotting_mode] = 0;
    return a;
}

// Wall time of the timed loop, for nanoseconds per attempt.
struct stopwatch {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double ns() const {
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
};

void count(benchmark::State& state, std::int64_t attempts, double elapsed_ns) {
    const double total = double(attempts) * double(state.iterations());
    state.counters["attempts"] = double(attempts);
    state.counters["attempts/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
    state.counters["ns/attempt"] = elapsed_ns / total;
}

volatile bool key_flag = false;

struct memory_sink {
    std::vector<cc::record>* records;
    bool store(const cc::record& r, float, double) {
        records->push_back(r);
        return true;
    }
    int poll() { return key_flag ? 'R' : 0; }
};

void BM_engine(benchmark::State& state) {
    const model::gate_table table = shipped_table();
    const cc::param_vector a = tonic_cell(int(state.range(0)));
    std::vector<cc::record> records;
    records.reserve(1 << 20);
    std::int64_t attempts = 0;
    stopwatch clock;
    for (auto _ : state) {
        records.clear();
        memory_sink sink{&records};
        cc::run_outcome out = cc::integrate(a, table, sink);
        attempts = out.attempts;
        benchmark::DoNotOptimize(records.data());
    }
    const double elapsed = clock.ns();
    count(state, attempts, elapsed);
    state.counters["stored"] = double(records.size());
    state.counters["Vm_end"] = records.empty() ? 0 : records.back()[cc::field::Vm];
}
BENCHMARK(BM_engine)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// ---- The lean loop ---------------------------------------------------------
// The same algorithm, written out for this cell: plain arrays, one function.

struct lean_result {
    std::int64_t attempts = 0;
    float Vm = 0;
};

inline float lean_relax(float x, float inf, float tau, float dt) {
    double r = double(dt) / double(tau);
    double F = r < 0.1 ? r : 1.0 - std::exp(-r);
    return float(double(x) + F * (double(inf) - double(x)));
}

lean_result lean_loop(const cc::param_vector& a, const model::gate_table& table, std::vector<cc::record>& out) {
    const model::gate_context ctx = model::current_clamp_context(a[pi::temperature], a[pi::H_shift], 5e-8f);
    const double gNa = a[pi::g_Na], gK = a[pi::g_K], gA = a[pi::g_A];
    const double gKl = a[pi::g_Kleak], gNal = a[pi::g_Naleak];
    const double f1 = table[8][model::pF];
    const double removal = std::fabs(a[pi::calcium_removal]);
    const float cap = float(29000.0 / 100.0 / 1000.0);
    const double dur = a[pi::duration], s0 = a[pi::stim_start], s1 = a[pi::stim_end];
    const float allowed0 = float(double(a[pi::allowed_change]) / 100.0);
    const float maxdt = a[pi::max_store_dt], store_dV = a[pi::store_dV];
    const int sel[3] = {int(a[pi::gate_selector1]), int(a[pi::gate_selector2]), int(a[pi::gate_selector3])};
    const int method = int(a[pi::method]) - 1;

    float g[6][24] = {};
    float *y0 = g[0], *w = g[5];
    cc::record rec{};
    float dt = 1e20f, oldVm = 1000.0f, Vm = a[pi::initial_Vm];
    double t = 0, oldtime = 0, landing = -1;
    y0[0] = Vm;
    rec[1] = Vm;
    y0[22] = y0[23] = g[1][22] = g[1][23] = w[22] = w[23] = 5e-8f;
    int model = 0, loops = 2;
    lean_result res;

    while (t <= dur) {
        ++res.attempts;
        const float Istim = (s0 <= t && t <= s1) ? float(double(a[pi::holding]) + double(a[pi::stim_amplitude]))
                                                 : a[pi::holding];
        for (int r = 1; r < loops; ++r) {
            float* yr = g[r];
            if (r == 1)
                for (int i = 0; i < 24; ++i) w[i] = y0[i];
            else if (r == 2 && model == 1)
                for (int i = 0; i < 24; ++i) w[i] = g[1][i];
            else if (r == 2)
                for (int i = 0; i < 24; ++i) w[i] = float((double(y0[i]) + double(g[1][i])) / 2.0);
            else if (r == 3)
                for (int i = 0; i < 24; ++i) w[i] = float((double(y0[i]) + double(g[2][i])) / 2.0);
            else
                for (int i = 0; i < 24; ++i) w[i] = g[3][i];
            Vm = w[0];
            const double V = Vm;
            float gt = float(gKl + gNal);
            float It = float(gKl * (V + 105.0) + gNal * (V - 41.0) - double(Istim));
            for (int k : {1, 2, 3, 8, 9, 10, 11}) {
                model::gate_value gv = model::evaluate_gate(k, Vm, table, ctx);
                yr[k] = lean_relax(w[k], gv.inf, gv.tau, dt);
            }
            double m = yr[1], n = yr[3], m1 = yr[8], m2 = yr[9];
            double c[3] = {gNa * (m * m * m) * double(yr[2]), gK * (n * n * n * n),
                           gA * (f1 * (m1 * m1 * m1 * m1) * double(yr[10]) +
                                 (1.0 - f1) * (m2 * m2 * m2 * m2) * double(yr[11]))};
            const double E[3] = {41.0, -105.0, -105.0};
            const int fld[3] = {cc::field::INa, cc::field::IK, cc::field::IA};
            for (int q = 0; q < 3; ++q) {
                float I = float(c[q] * (V - E[q]));
                rec[fld[q]] = I;
                It = float(double(It) + double(I));
                gt = float(double(gt) + double(float(c[q])));
            }
            if (!(dt > 9.5e19f)) {
                for (int p : {22, 23}) {
                    float ca = float(double(w[p]) + double(dt) * (-0.00518 * 0.0 / 2900.0 - removal * double(w[p])));
                    yr[p] = ca < 5e-8f ? 5e-8f : ca;
                }
            }
            yr[0] = lean_relax(w[0], float(V - double(It) / double(gt)), float(double(cap) / double(gt)), dt);
            rec[2] = float(double(float(double(yr[0]) - double(w[0]))) / double(dt) * double(cap));
        }
        if (model == 2) {
            for (int i = 0; i < 24; ++i) {
                double b0 = y0[i];
                double k1 = double(g[1][i]) - b0, k2 = double(g[2][i]) - (b0 + double(g[1][i])) / 2.0;
                double k3 = double(g[3][i]) - (b0 + double(g[2][i])) / 2.0, k4 = double(g[4][i]) - double(g[3][i]);
                w[i] = float(b0 + (k1 + 2.0 * k2 + 2.0 * k3 + k4) / 6.0);
            }
        } else if (model == 1) {
            for (int i = 0; i < 24; ++i) w[i] = float((double(y0[i]) + double(g[2][i])) / 2.0);
        } else if (model == 0) {
            for (int i = 0; i < 24; ++i) w[i] = g[1][i];
            if (dt > 9.5e19f) {
                for (int i = 0; i < 24; ++i) y0[i] = g[1][i];
                dt = 0.005f;
                y0[0] = w[0] = Vm = a[pi::initial_Vm];
                model = 7;
            }
        }
        if (model < 7) {
            float mx = std::fabs(w[0] - y0[0]);
            for (int i = 1; i < 24; ++i)
                if (y0[i] != 0.0f) {
                    float rel = float(std::fabs((double(w[i]) - double(y0[i])) / double(y0[i])));
                    if (rel > mx) mx = rel;
                }
            float allowed = dt > 1.0f ? float(double(allowed0) / 10.0) : allowed0;
            float nc = float(double(mx) / double(allowed));
            if (nc < 0.001f) nc = 0.001f;
            float adj = nc < 1.0f ? float(std::pow(0.8 / double(nc), 1.0 / double(loops + 2))) : float(0.8 / double(nc));
            if (nc < 1.0f) {
                for (int i = 0; i < 24; ++i) y0[i] = w[i];
                Vm = y0[0];
                rec[1] = y0[0];
                t = landing >= 0 ? landing : t + double(dt);
                if (nc < 0.8f && dt < maxdt) dt = float(double(dt) * double(adj));
            } else {
                dt = float(double(dt) * double(adj));
                Vm = y0[0];
            }
            landing = -1;
        }
        for (double ev : {s0, s1, dur})
            if (t + double(dt) > ev && t < ev) {
                dt = float(ev - t);
                landing = ev;
            }
        if (model == 7) {
            model = method;
            loops = model == 1 ? 3 : model == 2 ? 5 : 2;
        }
        if (t > oldtime || std::fabs(oldVm - Vm) > store_dV) {
            for (int q = 0; q < 3; ++q) rec[16 + q] = y0[sel[q]];
            rec[3] = float(double(y0[22]) * 1e6);
            rec[0] = float(t);
            out.push_back(rec);
            oldVm = Vm;
            oldtime = t + double(maxdt);
        }
        if (key_flag) break;
    }
    res.Vm = Vm;
    return res;
}

void BM_lean(benchmark::State& state) {
    const model::gate_table table = shipped_table();
    const cc::param_vector a = tonic_cell(int(state.range(0)));
    std::vector<cc::record> records, engine_records;
    records.reserve(1 << 20);
    engine_records.reserve(1 << 20);
    memory_sink sink{&engine_records};
    const cc::run_outcome engine = cc::integrate(a, table, sink);
    lean_result res;
    stopwatch clock;
    for (auto _ : state) {
        records.clear();
        res = lean_loop(a, table, records);
        benchmark::DoNotOptimize(records.data());
    }
    const double elapsed = clock.ns();
    if (res.attempts != engine.attempts || records.size() != engine_records.size() ||
        (!records.empty() && records.back() != engine_records.back())) {
        state.SkipWithError("the lean loop and the engine disagree");
        return;
    }
    count(state, res.attempts, elapsed);
}
BENCHMARK(BM_lean)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// ---- The whole program -----------------------------------------------------

// A scratch folder with the gate table, where the run writes ccresult.arr.
void enter_scratch_folder() {
    static bool done = false;
    if (done) return;
    done = true;
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("bench_mirvan_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(MIRVAN_DATA_DIR) / "vmodels.val", dir / "vmodels.val",
                  fs::copy_options::overwrite_existing);
    fs::current_path(dir);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("bench_mirvan_" + std::to_string(getpid())), ec);
    });
}

// Arguments: the method and the run duration in ms (the stimulus lasts to
// the end). The longer run shows the front-end's cost per unit of run time
// apart from what it costs once per run (switching to graphics and back).
void program_runs(benchmark::State& state) {
    enter_scratch_folder();
    cc::param_vector a = tonic_cell(int(state.range(0)));
    a[pi::duration] = a[pi::stim_end] = float(state.range(1));
    std::int64_t attempts = 0;
    stopwatch clock;
    for (auto _ : state) {
        int replot_flag = 0;
        cc::run_report r = cc::run_simulation(a, "benchmark", "cc.plt", replot_flag);
        platform::closegraph();
        benchmark::DoNotOptimize(r.loopstop);
    }
    const double elapsed = clock.ns();
    // The attempts of this cell, counted by the engine alone.
    std::vector<cc::record> records;
    memory_sink sink{&records};
    attempts = cc::integrate(a, model::vmodels, sink).attempts;
    count(state, attempts, elapsed);
}

void BM_program_headless(benchmark::State& state) {
    platform::start_headless("");
    program_runs(state);
}
BENCHMARK(BM_program_headless)->ArgsProduct({{1, 2, 3}, {1000, 10000}})->Unit(benchmark::kMillisecond);

void BM_program_terminal(benchmark::State& state) {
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
    program_runs(state);
    platform::end_display();
}
BENCHMARK(BM_program_terminal)->ArgsProduct({{1, 2, 3}, {1000, 10000}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

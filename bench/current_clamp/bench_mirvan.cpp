// The current-clamp engine on one cell with each method:
//  - BM_engine: the engine alone as the program runs it (integrate_fastest),
//    points kept in memory, a cheap key test;
//  - BM_plain: a plain loop of the same algorithm, for comparison: every
//    current written out in one function, the whole 24-element state copied,
//    averaged and scanned, each gate through a call as evaluate_gate with the
//    C library's exp,
//    both pools stepped in every stage, the growth factor's power taken at
//    every attempt. It must store the same records as the engine;
//  - BM_ratio: the engine and the plain loop alternately, one run each per
//    iteration; counters: the median of the per-pair time ratios
//    engine / plain with the lowest and highest, and both contenders' median
//    nanoseconds per attempt;
//  - BM_program_headless / BM_program_terminal: the whole run as the program
//    makes it (result file, live trace drawn, keyboard tested once per
//    attempt), headless and with the terminal front-end attached (only when
//    standard input and output are a terminal), for 1000 and 10000 ms.
//
//   bench_mirvan [CELL.cc [GATE_TABLE]] [--duration=MS] [benchmark options]
//
// The cell defaults to data/tonic.cc run for 1000 ms with the stimulus on to
// the end, the gate table to data/vmodels.val; a cell given by name runs as
// its file says, unless --duration sets the duration (and the stimulus end).
// The method of the file is replaced by each of 1, 2 and 3.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "current_clamp/engine.h"
#include "current_clamp/engine_core.h"
#include "current_clamp/parameters.h"
#include "current_clamp/trace_plot.h"
#include "model/gate_table.h"
#include "model/kinetics.h"
#include "platform/file_io.h"
#include "platform/frontend.h"
#include "platform/graphics.h"
#include "platform/system.h"

namespace cc = current_clamp;
namespace pi = current_clamp::param_index;

namespace {

using bench::median;

std::string read_file(const std::string& path) { return platform::read_file(path).text; }

// The cell and gate table of this run of the benchmark (set in main).
std::string cell_file = std::string(MIRVAN_DATA_DIR) + "/tonic.cc";
std::string table_file = std::string(MIRVAN_DATA_DIR) + "/vmodels.val";
float duration_override = 1000;  // ms; 0: the file's own

model::gate_table bench_table() {
    model::gate_table t{};
    model::read_vmodels(t, table_file);
    return t;
}

cc::param_vector bench_cell(int method) {
    cc::param_vector a{};
    std::string comment;
    cc::apply_cc_file(cc::parse_cc_file(read_file(cell_file)), a, comment);
    if (duration_override > 0) a[pi::duration] = a[pi::stim_end] = duration_override;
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
    const model::gate_table table = bench_table();
    const cc::param_vector a = bench_cell(int(state.range(0)));
    std::vector<cc::record> records;
    records.reserve(1 << 20);
    std::int64_t attempts = 0;
    stopwatch clock;
    for (auto _ : state) {
        records.clear();
        memory_sink sink{&records};
        cc::run_outcome out = cc::integrate_fastest(a, table, sink);
        attempts = out.attempts;
        benchmark::DoNotOptimize(records.data());
    }
    const double elapsed = clock.ns();
    count(state, attempts, elapsed);
    state.counters["stored"] = double(records.size());
    state.counters["Vm_end"] = records.empty() ? 0 : records.back()[cc::field::Vm];
}
BENCHMARK(BM_engine)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// ---- The plain loop --------------------------------------------------------
// The same algorithm written out plainly in one function, for any cell: the
// arithmetic of every current, the pools and the step control as the engine
// does it (so that both store the same records, bit for bit), without the
// engine's shortcuts.

// One gate through one call, as the library's evaluate_gate, with the C
// library's exp as a program calls it.
[[gnu::noinline]] model::gate_value plain_gate(int gate, float V, const model::gate_table& table,
                                               const model::gate_context& ctx) {
    return model::basic_gate_kinetics<float, model::public_exp>(gate, V, ctx.Ca_i, table, ctx);
}

inline float plain_relax(float x, float inf, float tau, float dt) {
    double r = double(dt) / double(tau);
    double F = r < double(0.1f) ? r : 1.0 - std::exp(-r);
    return float(double(x) + F * (double(inf) - double(x)));
}

inline double plain_phi(double V, float c, float fdrt) {
    double z = 2.0 * V / 1000.0 * double(fdrt);
    if (z == 0.0) return 2.0 * 96480.0 * (double(c) - double(0.002f)) / 1000.0;
    double e = std::exp(-z);
    return 2.0 * z * 96480.0 * (double(c) - double(0.002f) * e) / (1.0 - e) / 1000.0;
}

struct plain_result {
    std::int64_t attempts = 0;
};

plain_result plain_loop(const cc::param_vector& a, const model::gate_table& table, std::vector<cc::record>& out) {
    model::gate_context ctx = model::current_clamp_context(a[pi::temperature], a[pi::H_shift], 5e-8f);
    const model::gate_context ctx0 = ctx;
    const float fdrt = float(double(96480.0f) / (double(8.314f) * (double(a[pi::temperature]) + 273.0)));
    const double fa = float(1.0 - double(table[7][model::pF])), f1 = table[8][model::pF];
    const double removal = std::fabs(a[pi::calcium_removal]);
    const bool linear_IT = a[pi::calcium_removal] < 0;
    const float cap = float(29000.0 / 100.0 / 1000.0);
    const double dur = a[pi::duration], s0 = a[pi::stim_start], s1 = a[pi::stim_end];
    const float allowed0 = float(double(a[pi::allowed_change]) / 100.0);
    const float maxdt = a[pi::max_store_dt], store_dV = a[pi::store_dV];
    auto g = [&](int entry) { return double(a[entry]); };
    auto on = [&](int entry) { return a[entry] != 0; };

    float gs[6][24] = {};
    float *y0 = gs[0], *w = gs[5];
    cc::record rec{};
    float dt = 1e20f, oldVm = 1000.0f, Vm = a[pi::initial_Vm];
    double t = 0, oldtime = 0, landing = -1;
    y0[0] = Vm;
    rec[1] = Vm;
    y0[22] = y0[23] = gs[1][22] = gs[1][23] = w[22] = w[23] = 5e-8f;
    int model = 0, loops = 2;
    float IT = 0;
    plain_result res;

    while (t <= dur) {
        ++res.attempts;
        const float Istim = (s0 <= t && t <= s1) ? float(double(a[pi::holding]) + double(a[pi::stim_amplitude]))
                                                 : a[pi::holding];
        for (int r = 1; r < loops; ++r) {
            float* yr = gs[r];
            if (r == 1)
                for (int i = 0; i < 24; ++i) w[i] = y0[i];
            else if (r == 2 && model == 1)
                for (int i = 0; i < 24; ++i) w[i] = gs[1][i];
            else if (r == 2)
                for (int i = 0; i < 24; ++i) w[i] = float((double(y0[i]) + double(gs[1][i])) / 2.0);
            else if (r == 3)
                for (int i = 0; i < 24; ++i) w[i] = float((double(y0[i]) + double(gs[2][i])) / 2.0);
            else
                for (int i = 0; i < 24; ++i) w[i] = gs[3][i];
            Vm = w[0];
            const double V = Vm;
            ctx = ctx0;
            auto step = [&](int k) {
                model::gate_value gv = plain_gate(k, Vm, table, ctx);
                yr[k] = plain_relax(w[k], gv.inf, gv.tau, dt);
            };
            auto y = [&](int k) { return double(yr[k]); };
            float gt = float(g(pi::g_Kleak) + g(pi::g_Naleak));
            float It = float(g(pi::g_Kleak) * (V + 105.0) + g(pi::g_Naleak) * (V - 41.0) - double(Istim));
            rec[cc::field::IL] = 0;
            float IL = 0;
            auto add = [&](double gd, double E, int fld) {
                float I = float(gd * (V - E));
                rec[fld] = I;
                It = float(double(It) + double(I));
                gt = float(double(gt) + double(float(gd)));
            };
            auto add_cf = [&](double gd, float phi, float c, int fld) {
                float I = float(gd * double(phi));
                rec[fld] = I;
                It = float(double(It) + double(I));
                float slope = float((plain_phi(V + 0.5, c, fdrt) - double(phi)) * double(float(gd)) / 0.5);
                gt = float(double(gt) + double(slope));
                return I;
            };
            if (on(pi::g_Na)) {
                step(1), step(2);
                add(g(pi::g_Na) * (y(1) * y(1) * y(1)) * y(2), 41.0, cc::field::INa);
            }
            if (on(pi::g_Nap)) {
                step(18);
                add(g(pi::g_Nap) * y(18), 41.0, cc::field::INap);
            }
            if (on(pi::g_K)) {
                step(3);
                add(g(pi::g_K) * (y(3) * y(3) * y(3) * y(3)), -105.0, cc::field::IK);
            }
            if (on(pi::g_M)) {
                step(17);
                add(g(pi::g_M) * y(17), -105.0, cc::field::IM);
            }
            if (on(pi::g_K2)) {
                step(4), step(5), step(6), step(7);
                add(g(pi::g_K2) * (fa * y(4) * y(6) + (1.0 - fa) * y(5) * y(7)), -80.0, cc::field::IK2);
            }
            if (on(pi::g_A)) {
                step(8), step(9), step(10), step(11);
                add(g(pi::g_A) *
                        (f1 * (y(8) * y(8) * y(8) * y(8)) * y(10) + (1.0 - f1) * (y(9) * y(9) * y(9) * y(9)) * y(11)),
                    -105.0, cc::field::IA);
            }
            if (on(pi::g_H)) {
                step(16);
                add(g(pi::g_H) * y(16), -40.0, cc::field::IH);
            }
            const float Ca_i = y0[22], Ca_iT = y0[23];
            const float ECa_T = float(30.0 * std::log10(double(0.002f) / double(Ca_iT)));
            const float phiT = float(plain_phi(V, Ca_iT, fdrt)), phi = float(plain_phi(V, Ca_i, fdrt));
            if (on(pi::g_T)) {
                step(12), step(13);
                const double gd = g(pi::g_T) * (y(12) * y(12)) * y(13);
                if (linear_IT) {
                    add(gd, ECa_T, cc::field::IT);
                    IT = rec[cc::field::IT];
                } else {
                    IT = add_cf(gd, phiT, Ca_iT, cc::field::IT);
                }
            }
            if (on(pi::g_Ts)) {
                step(19), step(20);
                add_cf(g(pi::g_Ts) * (y(19) * y(19)) * y(20), phi, Ca_i, cc::field::ITs);
            }
            if (on(pi::g_L)) {
                step(15);
                IL = add_cf(g(pi::g_L) * (y(15) * y(15)), phi, Ca_i, cc::field::IL);
            }
            if (!(dt > 9.5e19f)) {
                const float influx[2] = {IL, IT};
                for (int p = 0; p < 2; ++p) {
                    float ca = float(double(w[22 + p]) + double(dt) * (-0.00518 * double(influx[p]) / (29000.0 * 0.1) -
                                                                       removal * double(w[22 + p])));
                    yr[22 + p] = ca < 5e-8f ? 5e-8f : ca;
                }
            }
            ctx.Ca_i = w[22];
            if (on(pi::g_C)) {
                step(14);
                add(g(pi::g_C) * y(14), -105.0, cc::field::IC);
            }
            if (on(pi::g_AHP)) {
                step(21);
                add(g(pi::g_AHP) * (y(21) * y(21)), -105.0, cc::field::IAHP);
            }
            yr[0] = plain_relax(w[0], float(V - double(It) / double(gt)), float(double(cap) / double(gt)), dt);
            rec[2] = float(double(float(double(yr[0]) - double(w[0]))) / double(dt) * double(cap));
        }
        if (model == 2) {
            for (int i = 0; i < 24; ++i) {
                double b0 = y0[i];
                double k1 = double(gs[1][i]) - b0, k2 = double(gs[2][i]) - (b0 + double(gs[1][i])) / 2.0;
                double k3 = double(gs[3][i]) - (b0 + double(gs[2][i])) / 2.0, k4 = double(gs[4][i]) - double(gs[3][i]);
                w[i] = float(b0 + (k1 + 2.0 * k2 + 2.0 * k3 + k4) / 6.0);
            }
        } else if (model == 1) {
            for (int i = 0; i < 24; ++i) w[i] = float((double(y0[i]) + double(gs[2][i])) / 2.0);
        } else if (model == 0) {
            for (int i = 0; i < 24; ++i) w[i] = gs[1][i];
            if (dt > 9.5e19f) {
                for (int i = 0; i < 24; ++i) y0[i] = gs[1][i];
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
            float adj = nc < 1.0f ? float(std::pow(0.8 / double(nc), 1.0 / double(loops + 2)))
                                  : float(0.8 / double(nc));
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
            double m = double(a[pi::method]) - 1.0;
            model = (m > -1.0 && m < 3.0) ? int(m) : -1;
            loops = model == 1 ? 3 : model == 2 ? 5 : 2;
        }
        if (t > oldtime || std::fabs(oldVm - Vm) > store_dV) {
            for (int i = 0; i < 24; ++i) {
                if (float(i) == a[pi::gate_selector1]) rec[16] = y0[i];
                if (float(i) == a[pi::gate_selector2]) rec[17] = y0[i];
                if (float(i) == a[pi::gate_selector3]) rec[18] = y0[i];
            }
            rec[3] = float(double(y0[22]) * 1e6);
            rec[0] = float(t);
            out.push_back(rec);
            oldVm = Vm;
            oldtime = t + double(maxdt);
        }
        if (key_flag) break;
    }
    return res;
}

// The engine's and the plain loop's records of the cell; false with a note
// when they differ.
bool contenders_agree(benchmark::State& state, const cc::param_vector& a, const model::gate_table& table,
                      std::int64_t& attempts) {
    std::vector<cc::record> engine_records, plain_records;
    memory_sink sink{&engine_records};
    const cc::run_outcome engine = cc::integrate_fastest(a, table, sink);
    const plain_result plain = plain_loop(a, table, plain_records);
    attempts = engine.attempts;
    if (engine.end != cc::run_end::finished) {
        state.SkipWithError("the engine did not finish this cell");
        return false;
    }
    if (plain.attempts != engine.attempts || plain_records.size() != engine_records.size() ||
        std::memcmp(plain_records.data(), engine_records.data(), plain_records.size() * sizeof(cc::record)) != 0) {
        state.SkipWithError("the plain loop and the engine disagree");
        return false;
    }
    return true;
}

void BM_plain(benchmark::State& state) {
    const model::gate_table table = bench_table();
    const cc::param_vector a = bench_cell(int(state.range(0)));
    std::int64_t attempts = 0;
    if (!contenders_agree(state, a, table, attempts)) return;
    std::vector<cc::record> records;
    records.reserve(1 << 20);
    stopwatch clock;
    for (auto _ : state) {
        records.clear();
        plain_loop(a, table, records);
        benchmark::DoNotOptimize(records.data());
    }
    count(state, attempts, clock.ns());
}
BENCHMARK(BM_plain)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// One run of each per iteration, alternately (which goes first alternates
// too), so that both see the same machine load.
void BM_ratio(benchmark::State& state) {
    const model::gate_table table = bench_table();
    const cc::param_vector a = bench_cell(int(state.range(0)));
    std::int64_t attempts = 0;
    if (!contenders_agree(state, a, table, attempts)) return;
    std::vector<cc::record> records;
    records.reserve(1 << 20);
    std::vector<double> ratios, engine_ns, plain_ns;
    auto time_engine = [&] {
        records.clear();
        memory_sink sink{&records};
        stopwatch clock;
        cc::integrate_fastest(a, table, sink);
        benchmark::DoNotOptimize(records.data());
        return clock.ns();
    };
    auto time_plain = [&] {
        records.clear();
        stopwatch clock;
        plain_loop(a, table, records);
        benchmark::DoNotOptimize(records.data());
        return clock.ns();
    };
    bool engine_first = true;
    for (auto _ : state) {
        double e, p;
        if (engine_first) {
            e = time_engine();
            p = time_plain();
        } else {
            p = time_plain();
            e = time_engine();
        }
        engine_first = !engine_first;
        ratios.push_back(e / p);
        engine_ns.push_back(e / double(attempts));
        plain_ns.push_back(p / double(attempts));
    }
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["engine_ns/attempt"] = median(engine_ns);
    state.counters["plain_ns/attempt"] = median(plain_ns);
    state.counters["attempts"] = double(attempts);
}
BENCHMARK(BM_ratio)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- The whole program -----------------------------------------------------

// A scratch folder with the gate table, where the run writes ccresult.arr.
void enter_scratch_folder() {
    static bool done = false;
    if (done) return;
    done = true;
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("bench_mirvan_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::absolute(table_file), dir / "vmodels.val", fs::copy_options::overwrite_existing);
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
    cc::param_vector a = bench_cell(int(state.range(0)));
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

// Our own arguments come first; the rest goes to the benchmark library.
int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    int positional = 0;
    float duration = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--duration=", 0) == 0) {
            duration = std::stof(arg.substr(11));
        } else if (arg.rfind("--", 0) != 0 && positional == 0) {
            cell_file = std::filesystem::absolute(arg).string();
            duration_override = 0;
            ++positional;
        } else if (arg.rfind("--", 0) != 0 && positional == 1) {
            table_file = std::filesystem::absolute(arg).string();
            ++positional;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (duration >= 0) duration_override = duration;
    int rest_count = int(rest.size());
    benchmark::Initialize(&rest_count, rest.data());
    benchmark::AddCustomContext("cell", cell_file);
    benchmark::AddCustomContext("gate table", table_file);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

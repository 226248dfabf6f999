// ZELTRO runs of 60 sweeps of 2000 and of 20000 steps with INa, IK, IA, IH
// and the two leaks on, measured next to a plain loop of the same arithmetic
// written out below:
//  - plain: the loop a programmer would write for this cell: the steady
//    states, time constants and relaxation factors computed when the clamp
//    potential changes, then per step each gate relaxed, the currents
//    multiplied out, their sum, the sample stored;
//  - engine: run_sweep alone (no screen, no key test);
//  - program: the run as the program makes it, headless: run screen drawn
//    per step, marker and peak marks, the key test after every step, the
//    plot stream and output files as the set asks (off here);
//  - terminal: the same with the terminal front-end attached (only when
//    standard input and output are a terminal);
//  - process: the zeltro program itself started headless with a key script
//    (start-up, parameter file, gate table, the run, the menu, the exit).
// BM_side_by_side runs the contenders in turn, in a rotating order, for
// every iteration and reports the median ratio to the plain loop of the
// same iteration with its smallest and largest value.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/gate_table.h"
#include "model/kinetics.h"
#include "platform/frontend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "voltage_clamp/engine.h"
#include "voltage_clamp/parameters.h"
#include "voltage_clamp/protocol.h"
#include "voltage_clamp/run_screen.h"

namespace vc = voltage_clamp;
namespace fs = std::filesystem;
using namespace vc::param_index;

namespace {

constexpr int sweeps = 60;
vc::protocol_vector stim{};

void set_up_run(int step_count) {
    vc::parameters.array.fill(0.0f);
    vc::parameters.num_params = 29;
    vc::parameters.array[steps] = static_cast<float>(step_count);
    vc::parameters.array[full_scale_current] = 800;
    vc::parameters.array[current_zero] = 40;
    vc::parameters.array[full_scale_voltage] = 400;
    vc::parameters.array[voltage_zero] = 30;
    vc::parameters.array[g_Na] = 5;
    vc::parameters.array[g_K] = 2;
    vc::parameters.array[g_A] = 1;
    vc::parameters.array[g_H] = 0.5f;
    vc::parameters.array[g_Kleak] = 0.05f;
    vc::parameters.array[g_Naleak] = 0.02f;
    vc::parameters.array[temperature] = 23.5f;
    vc::parameters.array[voltage_colour] = 14;
    vc::parameters.array[current_colour] = 15;
    vc::parameters.array[background_colour] = 1;
    vc::parameters.array[peak_epoch] = 2;
    vc::parameters.array[peak_polarity] = -1;
    vc::parameters.array[curve_gate] = 1;
    vc::parameters.array[marker1] = 30;
    // Holding at -90 mV, a test step from -70 mV rising by 2 mV, back to -90.
    stim = {10, 0, -90, 0, 40, 0, -70, 2, 50, 0, -90, 0, sweeps};
    vc::parameters.protocol_size = 13;
}

// ---- The plain loop ---------------------------------------------------------

struct plain_cell {
    // Gates in use: INa m h, IK n, IA m1 m2 h1 h2, IH m.
    static constexpr int rows[8] = {1, 2, 3, 8, 9, 10, 11, 16};
    float x[8], inf[8], tau[8];
    double decay[8];
};

// One sweep j into V1 and I; returns the samples stored.
std::size_t plain_sweep(int j, std::vector<float>& V1, std::vector<float>& I) {
    const model::gate_context ctx = model::voltage_clamp_context(vc::parameters.array[temperature]);
    const float swp_dur = vc::sweep_duration(stim, vc::parameters.protocol_size);
    const float dt = swp_dur / vc::parameters.array[steps];
    const std::size_t n = static_cast<std::size_t>(std::floor(double(vc::parameters.array[steps]) + 1.0));
    const double gNa = vc::parameters.array[g_Na], gK = vc::parameters.array[g_K], gA = vc::parameters.array[g_A],
                 gH = vc::parameters.array[g_H];
    const double gKl = vc::parameters.array[g_Kleak], gNal = vc::parameters.array[g_Naleak];
    const double f1 = model::vmodels[8][model::pF];
    const float durations[3] = {stim[0], stim[4], stim[8]};
    const float potentials[3] = {stim[2], float(double(stim[6]) + j * double(stim[7])), stim[10]};

    plain_cell c;
    int epoch = 0;
    float latency = durations[0];
    float Vm = potentials[0];
    bool changed = true, first = true;
    float tme = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (tme > latency && epoch < 2 && latency < swp_dur) {
            ++epoch;
            Vm = potentials[epoch];
            if (Vm == 0.0f) Vm = 1e-5f;  // as the engine: 0/0 at exactly 0 mV in the calcium terms
            latency = epoch == 2 ? float(1.05 * swp_dur) : latency + durations[epoch];
            changed = true;
        }
        if (changed) {
            for (int g = 0; g < 8; ++g) {
                const model::gate_value v = model::evaluate_gate(plain_cell::rows[g], Vm, model::vmodels, ctx);
                c.inf[g] = v.inf;
                c.tau[g] = v.tau;
                c.decay[g] = std::exp(-double(dt) / double(v.tau));
                if (first) c.x[g] = v.inf;
            }
            changed = first = false;
        }
        for (int g = 0; g < 8; ++g) c.x[g] = float(c.inf[g] - (double(c.inf[g]) - c.x[g]) * c.decay[g]);
        const double m = c.x[0], h = c.x[1], nK = c.x[2], a1 = c.x[3], a2 = c.x[4], b1 = c.x[5], b2 = c.x[6];
        const double V = Vm;
        const float INa = float(gNa * (m * m * m * h) * (V - 41.0));    // nA
        const float IK = float(gK * (nK * nK * nK * nK) * (V + 87.0));  // nA
        const float IA = float(gA * (f1 * (a1 * a1 * a1 * a1) * b1 + (1.0 - f1) * (a2 * a2 * a2 * a2) * b2) *
                               (V + 87.0));                                                // nA
        const float IH = float(gH * double(c.x[7]) * (V + 40.0));                          // nA
        const float IKleak = float(gKl * (V + 87.0)), INaleak = float(gNal * (V - 41.0));  // nA
        float Itotal = INa;
        Itotal += IK;
        Itotal += IA;
        Itotal += IH;
        Itotal += IKleak;
        Itotal += INaleak;
        V1[i] = Vm;
        I[i] = Itotal;
        tme += dt;
    }
    return n;
}

std::vector<float> plain_V1, plain_I;

void plain_run() {
    const std::size_t n = static_cast<std::size_t>(vc::parameters.array[steps]) + 1;
    plain_V1.resize(n);
    plain_I.resize(n);
    for (int j = 0; j < sweeps; ++j) plain_sweep(j, plain_V1, plain_I);
    benchmark::DoNotOptimize(plain_I.data());
}

// ---- The program's contenders ----------------------------------------------

void engine_run() {
    vc::prepare_run(stim);
    for (int j = 0; j < sweeps; ++j) vc::run_sweep(stim, j, {});
    benchmark::DoNotOptimize(vc::run_data.I.data());
}

int key_test() { return platform::key_waiting() ? 1 : 0; }

void program_run() {
    std::string prefix;
    vc::prepare_run(stim);
    vc::init_vc_graphics(vc::run_data.swp_dur, "benchmark", prefix);
    vc::sweep_hooks hooks;
    hooks.sample = vc::cont_vc_plot;
    hooks.samples = vc::cont_vc_plot_samples;
    hooks.marker = vc::meas2;
    hooks.poll = key_test;
    for (int j = 0; j < sweeps; ++j) {
        const vc::sweep_result r = vc::run_sweep(stim, j, hooks);
        if (vc::peak_reported(r)) vc::meas3(r.Imin, r.Vmin, r.timemin, r.timemin1);
        vc::finish_vc_plot(vc::run_data.swp_dur, vc::run_data.deltat, vc::run_data.V1, vc::run_data.I, r.samples);
        vc::run_screen.flag2 = 0;
    }
    platform::closegraph();
}

// The program as a process in a folder of its own with the parameter set
// and the gate table; the run's key script: start, leave the run screen,
// quit.
fs::path process_dir;
void write_process_folder() {
    process_dir = fs::temp_directory_path() /
                  ("bench_zeltro_" + std::to_string(getpid()) + "_" + std::to_string(int(vc::parameters.array[steps])));
    fs::create_directories(process_dir);
    fs::copy_file(fs::path(ZELTRO_DATA_DIR) / "vmodels.val", process_dir / "vmodels.val",
                  fs::copy_options::overwrite_existing);
    vc::save_parameter_file((process_dir / "bench.vc").string(), "benchmark", stim);
    std::FILE* f = std::fopen((process_dir / "keys.txt").c_str(), "w");
    std::fputs("F10 Enter Esc\n", f);
    std::fclose(f);
}

void process_run() {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(process_dir.c_str()) != 0) _exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(ZELTRO_PROGRAM, "zeltro", "--keys=keys.txt", "bench", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "zeltro ended with status %d\n", status);
}

bool attach_terminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    std::string why;
    auto fe = platform::make_terminal_frontend("symbols", why);
    if (!fe) return false;
    platform::set_frontend(std::move(fe));
    return true;
}

// The plain loop must compute what the engine computes, bit for bit.
bool plain_matches_engine() {
    vc::prepare_run(stim);
    std::vector<float> V1(vc::samples_per_sweep()), I(vc::samples_per_sweep());
    for (int j = 0; j < sweeps; ++j) {
        const vc::sweep_result r = vc::run_sweep(stim, j, {});
        const std::size_t n = plain_sweep(j, V1, I);
        if (n != r.samples || std::memcmp(V1.data(), vc::run_data.V1.data(), n * sizeof(float)) != 0 ||
            std::memcmp(I.data(), vc::run_data.I.data(), n * sizeof(float)) != 0) {
            for (std::size_t i = 0; i < n; ++i)
                if (V1[i] != vc::run_data.V1[i] || I[i] != vc::run_data.I[i]) {
                    std::fprintf(stderr, "sweep %d sample %zu: plain %.9g %.9g, engine %.9g %.9g\n", j, i,
                                 double(V1[i]), double(I[i]), double(vc::run_data.V1[i]), double(vc::run_data.I[i]));
                    break;
                }
            return false;
        }
    }
    return true;
}

bool prepare(benchmark::State& state) {
    model::read_vmodels(model::vmodels, std::string(ZELTRO_DATA_DIR) + "/vmodels.val");
    set_up_run(static_cast<int>(state.range(0)));
    if (plain_matches_engine()) return true;
    state.SkipWithError("the plain loop and the engine differ");
    return false;
}

double milliseconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void per_sample(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * sweeps * (state.range(0) + 1));
}

void BM_plain(benchmark::State& state) {
    if (!prepare(state)) return;
    for (auto _ : state) plain_run();
    per_sample(state);
}
BENCHMARK(BM_plain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_engine(benchmark::State& state) {
    if (!prepare(state)) return;
    for (auto _ : state) engine_run();
    per_sample(state);
}
BENCHMARK(BM_engine)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_program_headless(benchmark::State& state) {
    if (!prepare(state)) return;
    platform::start_headless("");
    for (auto _ : state) program_run();
    per_sample(state);
}
BENCHMARK(BM_program_headless)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_program_terminal(benchmark::State& state) {
    if (!prepare(state)) return;
    if (!attach_terminal()) {
        state.SkipWithError("standard input and output are not a terminal");
        return;
    }
    for (auto _ : state) program_run();
    platform::end_display();
    per_sample(state);
}
BENCHMARK(BM_program_terminal)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_process(benchmark::State& state) {
    if (!prepare(state)) return;
    write_process_folder();
    for (auto _ : state) process_run();
    fs::remove_all(process_dir);
    per_sample(state);
}
BENCHMARK(BM_process)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// ---- Side by side ------------------------------------------------------------

// A contender of the plain loop: what is timed, and what is done untimed
// before and after it.
struct contender {
    const char* name;
    std::function<void()> run;
    std::function<void()> before = [] {}, after = [] {};
    std::vector<double> ratios{};
};

void BM_side_by_side(benchmark::State& state) {
    if (!prepare(state)) return;
    write_process_folder();
    std::vector<contender> all = {{"plain", plain_run},
                                  {"engine", engine_run},
                                  {"program", program_run, [] { platform::start_headless(""); }},
                                  {"process", process_run}};
    // terminal/program compares the terminal's run with a headless run made
    // in its turn, each right after an untimed headless run (in turns which
    // goes first): the contender before a run leaves the caches as it used
    // them, and the rotating order puts the process before the terminal.
    const bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    std::vector<double> terminal_over_program, paired_program_ms;
    bool headless_first = true;
    const auto paired_headless_run = [&] {
        platform::start_headless("");
        paired_program_ms.push_back(milliseconds(program_run));
    };
    if (terminal)
        all.push_back({"terminal", program_run,
                       [&] {
                           platform::start_headless("");
                           program_run();
                           if (headless_first) paired_headless_run();
                           attach_terminal();
                       },
                       [&] {
                           platform::end_display();
                           if (!headless_first) paired_headless_run();
                           headless_first = !headless_first;
                       }});
    std::size_t round = 0;
    for (auto _ : state) {
        std::vector<double> ms(all.size());
        for (std::size_t n = 0; n < all.size(); ++n) {
            const std::size_t which = (n + round) % all.size();  // a rotating order
            all[which].before();
            ms[which] = milliseconds(all[which].run);
            all[which].after();
        }
        for (std::size_t c = 1; c < all.size(); ++c) all[c].ratios.push_back(ms[c] / ms[0]);
        if (terminal) terminal_over_program.push_back(ms[4] / paired_program_ms.back());
        ++round;
    }
    auto median_of = [](std::vector<double> v, double& lo, double& hi) {
        std::sort(v.begin(), v.end());
        lo = v.front();
        hi = v.back();
        return v[v.size() / 2];
    };
    std::string line = std::to_string(sweeps) + " x " + std::to_string(state.range(0)) + " steps, " +
                       std::to_string(round) + " rounds, median (min .. max) of the ratio to the plain loop:";
    auto report = [&](const std::string& name, const std::vector<double>& ratios) {
        double lo, hi;
        const double median = median_of(ratios, lo, hi);
        state.counters[name] = median;
        char text[160];
        std::snprintf(text, sizeof text, "\n  %-18s %.2f (%.2f .. %.2f)", name.c_str(), median, lo, hi);
        line += text;
    };
    for (std::size_t c = 1; c < all.size(); ++c) report(std::string(all[c].name) + "/plain", all[c].ratios);
    if (terminal) report("terminal/program", terminal_over_program);
    std::fprintf(stderr, "%s\n", line.c_str());
    fs::remove_all(process_dir);
}
BENCHMARK(BM_side_by_side)->Arg(2000)->Arg(20000)->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

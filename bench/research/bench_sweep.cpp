// A sweep of 64 points on every core against the same 64 points one at a
// time, side by side: the rounds alternate the contenders, and the counters
// give the medians and the spread (smallest, largest) of the ratio
//
//   (all-cores time - start-up) / ((serial time - start-up) / cores)
//
// whose goal is at most 1.3. Each point is MIRVAN's tonic example run for
// 3 s of simulated time, the stimulus stepped from 0.5 nA by 0.01 nA. The
// start-up is the sweep's fixed cost: a one-point sweep less the same point
// run by itself (--run), measured in the same round; both sweeps pay it once.
//
// Beside it, two controls that only compute: 64 processes of a register-only
// loop (bound by the units' latency, or by their throughput), their lengths
// rising 1 : 2 along the grid as the points' do, run by the sweep's own
// runner in the sweep's order, one at a time and on every core. Their ratio
// is what this machine gives a program that has no memory traffic, no files
// and no start-up: the floor of the sweep's ratio here (the last points leave
// cores idle, and cores may run slower when all are busy). ratio_over_control
// is the sweep's ratio over the smaller of the two in the same round: the
// program's own part. The CPU time of every contender (its processes' user +
// system time) at all cores over one at a time shows how much slower each
// core ran.
//
// The second benchmark runs one copy of a task pinned to a core, then one copy
// pinned to every core at once, for the controls' kinds of work, a loop over
// 4 MB, and one point of the sweep: each copy's CPU time at all cores over the
// time alone says how much slower a core runs that kind of work when all are
// busy.
//
// other_cores is the number of cores other work on the machine kept busy
// while the all-cores sweep ran (control_other_cores: the larger of the two
// while the controls ran on all cores): a round where other work held cores
// does not measure the program. The quiet_ counters take only the rounds in
// which other work held less than one core during all three all-cores runs.
// Every round's figures also go to standard error.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "research/sweep_runner.h"

namespace fs = std::filesystem;

namespace {

using bench::median;

constexpr int points = 64;
constexpr int rounds = 5;
// The sweep benchmark goes on past its rounds, up to max_rounds, until it has
// quiet_needed rounds in which other work kept less than quiet_cores busy
// during every all-cores contender: only those measure the program.
constexpr int max_rounds = 12;
constexpr std::size_t quiet_needed = 3;
constexpr double quiet_cores = 1.0;
// The control's longest task of each kind, in thousands of iterations (about
// 65 ms here, about as long as the sweep's longest points).
long control_kilo_iterations(const char* kind) { return std::string(kind) == "latency" ? 30000 : 9000; }

struct folder {
    fs::path dir = fs::temp_directory_path() / ("bench_sweep_" + std::to_string(getpid()));
    folder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& e : fs::directory_iterator(DATA_DIR))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    }
    ~folder() { fs::remove_all(dir); }
};

struct cost {
    double wall = -1;  // s
    double cpu = 0;    // s of user + system time of the processes
    double other = 0;  // cores that other work on the machine kept busy meanwhile
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double children_cpu() {
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return seconds(ru.ru_utime) + seconds(ru.ru_stime);
}

// Seconds of all cores' busy time so far, from /proc/stat.
double machine_busy_s() {
    std::ifstream in("/proc/stat");
    std::string cpu;
    double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    in >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    return (user + nice + system + irq + softirq + steal) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The cores other work kept busy from `busy0` on, over `c`'s time.
void note_other_work(cost& c, double busy0) { c.other = std::max(0.0, (machine_busy_s() - busy0 - c.cpu) / c.wall); }

// Runs a command in `dir` with its output discarded; wall -1 when it failed.
cost run_command(const fs::path& dir, const std::vector<std::string>& args) {
    const double cpu0 = children_cpu(), busy0 = machine_busy_s();
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        bench::exec_quietly(dir, args);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    cost c;
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.cpu = children_cpu() - cpu0;
    note_other_work(c, busy0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) c.wall = -1;
    return c;
}

std::string stimulus(int k) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 0.5 + 0.01 * k);
    return text;
}

// A sweep of the first n points of the grid, `jobs` at once.
cost sweep(const folder& f, int n, int jobs) {
    const std::string out = "out-" + std::to_string(jobs) + "-" + std::to_string(n);
    fs::remove_all(f.dir / out);
    return run_command(f.dir, {MIRVAN_EXE, "--run", "tonic", "--set", "0=3000", "--sweep",
                               "4=0.50:" + stimulus(n - 1) + ":0.01", "-j", std::to_string(jobs), "--out", out});
}

// The first point run by itself.
cost first_point(const folder& f) {
    fs::remove_all(f.dir / "out-point");
    return run_command(f.dir,
                       {MIRVAN_EXE, "--run", "tonic", "--set", "0=3000", "--set", "4=0.50", "--out", "out-point"});
}

// Task k of the control: its length rises 1 : 2 from the first to the last.
long control_length(const char* kind, int k) {
    return control_kilo_iterations(kind) * (points - 1 + k) / (2 * (points - 1));
}

cost control(const folder& f, const char* kind, int jobs) {
    std::vector<std::vector<std::string>> args;
    for (int k = 0; k < points; ++k) args.push_back({kind, std::to_string(control_length(kind, k))});
    // The runner's progress lines would mix with the report.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    ::close(null);
    bool interrupted = false;
    const double cpu0 = children_cpu(), busy0 = machine_busy_s();
    const auto t0 = std::chrono::steady_clock::now();
    const auto outcomes = research::run_points(COMPUTE_TASK_EXE, args, jobs, f.dir.string(), interrupted,
                                               research::heaviest_first_order(args.size()));
    cost c;
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.cpu = children_cpu() - cpu0;
    note_other_work(c, busy0);
    dup2(saved, STDERR_FILENO);
    ::close(saved);
    for (const auto& o : outcomes)
        if (o.status != research::point_outcome::state::done) c.wall = -1;
    return c;
}

// The control's best schedule in its order on `cores` (lengths known): each
// task on the core that frees first. Over the perfect share, sum / cores.
double schedule_floor(int cores) {
    std::vector<double> free_at(static_cast<std::size_t>(cores), 0.0);
    double sum = 0;
    for (int k = points - 1; k >= 0; --k) {
        const double t = static_cast<double>(control_length("latency", k));
        *std::min_element(free_at.begin(), free_at.end()) += t;
        sum += t;
    }
    return *std::max_element(free_at.begin(), free_at.end()) / (sum / cores);
}

// Copies of a command in folders of their own, copy k pinned to core
// first_core + k, all at once; the CPU time of each.
std::vector<double> pinned_copies(const folder& f, const std::vector<std::string>& args, int copies, int first_core,
                                  int cores) {
    std::vector<pid_t> pids;
    for (int k = 0; k < copies; ++k) {
        const fs::path dir = f.dir / ("copy-" + std::to_string(k));
        if (!fs::exists(dir)) {
            fs::create_directories(dir);
            for (const auto& e : fs::directory_iterator(f.dir))
                if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
        }
        fs::remove_all(dir / "out");
        const pid_t pid = fork();
        if (pid == 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET((first_core + k) % cores, &set);
            sched_setaffinity(0, sizeof set, &set);
            bench::exec_quietly(dir, args);
        }
        pids.push_back(pid);
    }
    std::vector<double> cpu;
    for (pid_t pid : pids) {
        int status = 0;
        rusage ru{};
        wait4(pid, &status, 0, &ru);
        cpu.push_back(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds(ru.ru_utime) + seconds(ru.ru_stime) : -1);
    }
    return cpu;
}

void report(benchmark::State& state, const std::string& name, const std::vector<double>& v) {
    state.counters[name + "_median"] = median(v);
    state.counters[name + "_min"] = *std::min_element(v.begin(), v.end());
    state.counters[name + "_max"] = *std::max_element(v.begin(), v.end());
}

void BM_sweep_all_cores_against_serial(benchmark::State& state) {
    const int cores = research::usable_cores();
    folder f;
    std::vector<double> serial, parallel, startup, ratio, cpu_ratio, others, control_others;
    std::vector<double> latency_ratio, latency_cpu, throughput_ratio, throughput_cpu, over_control;
    std::vector<double> quiet_ratio, quiet_latency_ratio, quiet_throughput_ratio;
    for (auto _ : state) {
        for (int r = 0; r < max_rounds && (r < rounds || quiet_ratio.size() < quiet_needed); ++r) {
            cost s, p, one, alone, ls, lp, ts, tp;
            std::vector<std::function<void()>> contenders = {
                [&] { s = sweep(f, points, 1); },          [&] { p = sweep(f, points, cores); },
                [&] { one = sweep(f, 1, cores); },         [&] { alone = first_point(f); },
                [&] { ls = control(f, "latency", 1); },    [&] { lp = control(f, "latency", cores); },
                [&] { ts = control(f, "throughput", 1); }, [&] { tp = control(f, "throughput", cores); },
            };
            // Every round in another order: each contender meets the others'
            // after-effects and the machine's moods alike.
            if (r % 2) std::reverse(contenders.begin(), contenders.end());
            std::rotate(contenders.begin(), contenders.begin() + (r / 2) % contenders.size(), contenders.end());
            for (auto& run : contenders) run();
            for (const cost* c : {&s, &p, &one, &alone, &ls, &lp, &ts, &tp}) {
                if (c->wall <= 0) {
                    state.SkipWithError("a sweep or a control task failed");
                    return;
                }
            }
            serial.push_back(s.wall);
            parallel.push_back(p.wall);
            startup.push_back(std::max(0.0, one.wall - alone.wall));
            ratio.push_back((p.wall - startup.back()) / ((s.wall - startup.back()) / cores));
            cpu_ratio.push_back(p.cpu / s.cpu);
            others.push_back(p.other);
            control_others.push_back(std::max(lp.other, tp.other));
            latency_ratio.push_back(lp.wall / (ls.wall / cores));
            latency_cpu.push_back(lp.cpu / ls.cpu);
            throughput_ratio.push_back(tp.wall / (ts.wall / cores));
            throughput_cpu.push_back(tp.cpu / ts.cpu);
            over_control.push_back(ratio.back() / std::min(latency_ratio.back(), throughput_ratio.back()));
            if (std::max({p.other, lp.other, tp.other}) < quiet_cores) {
                quiet_ratio.push_back(ratio.back());
                quiet_latency_ratio.push_back(latency_ratio.back());
                quiet_throughput_ratio.push_back(throughput_ratio.back());
            }
            std::fprintf(
                stderr,
                "round %d: serial %.3f s, all cores %.3f s, start-up %.3f s, ratio %.3f, CPU all/one %.3f; "
                "control ratio latency %.3f, throughput %.3f, CPU all/one %.3f, %.3f; other work on %.1f cores "
                "(controls: %.1f, %.1f)\n",
                r + 1, s.wall, p.wall, startup.back(), ratio.back(), cpu_ratio.back(), latency_ratio.back(),
                throughput_ratio.back(), latency_cpu.back(), throughput_cpu.back(), p.other, lp.other, tp.other);
        }
    }
    state.counters["cores"] = cores;
    state.counters["serial_s"] = median(serial);
    state.counters["parallel_s"] = median(parallel);
    state.counters["startup_s"] = median(startup);
    report(state, "ratio", ratio);
    report(state, "ratio_over_control", over_control);
    report(state, "cpu_all_over_one", cpu_ratio);
    report(state, "other_cores", others);
    report(state, "control_other_cores", control_others);
    report(state, "control_latency_ratio", latency_ratio);
    report(state, "control_latency_cpu", latency_cpu);
    report(state, "control_throughput_ratio", throughput_ratio);
    report(state, "control_throughput_cpu", throughput_cpu);
    state.counters["control_schedule_floor"] = schedule_floor(cores);
    state.counters["quiet_rounds"] = static_cast<double>(quiet_ratio.size());
    if (!quiet_ratio.empty()) {
        report(state, "quiet_ratio", quiet_ratio);
        report(state, "quiet_control_latency_ratio", quiet_latency_ratio);
        report(state, "quiet_control_throughput_ratio", quiet_throughput_ratio);
    }
}

void BM_copies_alone_and_on_every_core(benchmark::State& state) {
    const int cores = research::usable_cores();
    folder f;
    struct work {
        const char* name;
        std::vector<std::string> args;
        std::vector<double> slowdown{};
    } works[] = {
        {"latency", {COMPUTE_TASK_EXE, "latency", "100000"}},
        {"throughput", {COMPUTE_TASK_EXE, "throughput", "30000"}},
        {"memory_4MB", {COMPUTE_TASK_EXE, "memory", "4", "1700"}},
        {"point", {MIRVAN_EXE, "--run", "tonic", "--set", "0=3000", "--set", "4=0.80", "--out", "out"}},
    };
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            for (work& w : works) {
                // Alone on another core each round, then on every core.
                std::vector<double> alone, all;
                auto run_alone = [&] { alone = pinned_copies(f, w.args, 1, r, cores); };
                auto run_all = [&] { all = pinned_copies(f, w.args, cores, 0, cores); };
                if (r % 2) {
                    run_all();
                    run_alone();
                } else {
                    run_alone();
                    run_all();
                }
                if (*std::min_element(alone.begin(), alone.end()) <= 0 ||
                    *std::min_element(all.begin(), all.end()) <= 0) {
                    state.SkipWithError("a copy failed");
                    return;
                }
                w.slowdown.push_back(median(all) / alone[0]);
            }
        }
    }
    for (const work& w : works) report(state, std::string(w.name) + "_cpu_all_over_alone", w.slowdown);
}

}  // namespace

BENCHMARK(BM_copies_alone_and_on_every_core)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_sweep_all_cores_against_serial)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();

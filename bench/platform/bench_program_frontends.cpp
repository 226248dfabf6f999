// Whole programs with the terminal front-end attached against headless: a
// MIRVAN run of tonic.cc lengthened to 10 000 ms and a ZELTRO run of 60
// sweeps, each started as a user would (a key script drives it; with the
// terminal the program's screens go to a pseudo-terminal of 80 x 25 that a
// thread reads, answering the device attributes query as a terminal without
// images does). The two contenders alternate within each iteration; the
// counters give the median times and the median, lowest and highest ratio of
// the pairs, for the wall time and for the processor time the program used
// (the machine's load moves the first more than the second).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "bench/support/bench_support.h"

namespace {

using bench::median;

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of a text (CR LF or LF), and back.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
std::string text_of(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// Removes the benchmark's folder when the benchmark ends.
struct folder_removal {
    fs::path dir;
    ~folder_removal() {
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }
};

// A folder seeded from data/ with the two benchmark parameter files.
fs::path workspace() {
    static folder_removal removal;
    const fs::path dir = fs::temp_directory_path() / ("bench_program_frontends_" + std::to_string(getpid()));
    if (fs::exists(dir / "long.cc")) return dir;
    removal.dir = dir;
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(DATA_DIR))
        if (e.is_regular_file())
            fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    // tonic.cc: run duration (line 2) 10 000 ms, the stimulus to its end
    // (line 5), so that it fires throughout.
    std::vector<std::string> cc = lines_of(slurp(dir / "tonic.cc"));
    cc[1] = "10000 " + cc[1].substr(cc[1].find_first_not_of(" 0123456789.-"));
    cc[4] = "9970 " + cc[4].substr(cc[4].find_first_not_of(" 0123456789.-"));
    std::ofstream(dir / "long.cc", std::ios::binary) << text_of(cc);
    // param.vc as the engine's benchmark runs it: 60 sweeps of 2000 steps
    // with INa, IK, IT and IA, holding at -90 mV, a test step from -70 mV
    // rising by 2 mV a sweep.
    std::vector<std::string> vc = lines_of(slurp(dir / "param.vc"));
    const auto set = [&vc](std::size_t line, const char* value) {
        vc[line] = value + vc[line].substr(vc[line].find_first_not_of(" 0123456789.-"));
    };
    set(1, "2000.000000 ");  // steps per sweep
    set(6, "5.000000 ");     // gNa
    set(8, "2.000000 ");     // gK
    set(10, "0.500000 ");    // IT permeability scale
    set(14, "1.000000 ");    // gA
    const std::size_t protocol = static_cast<std::size_t>(std::find(vc.begin(), vc.end(), "protocol") - vc.begin());
    const char* steps[] = {"10", "0", "-90", "0", "40", "0", "-70", "2", "50", "0", "-90", "0", "60"};
    vc.resize(protocol + 2);
    for (const char* v : steps) vc.push_back(std::string(v) + ".000000 ");
    std::ofstream(dir / "sweeps.vc", std::ios::binary) << text_of(vc);
    std::ofstream(dir / "run.keys") << "F10 Esc Esc Esc\n";
    return dir;
}

struct times {
    double wall, processor;  // seconds
};

// Runs the program to its end.
times run_program(const char* program, const char* base, bool terminal) {
    const fs::path dir = workspace();
    const std::string keys = "--keys=" + (dir / "run.keys").string();
    const std::string ui = terminal ? "--ui=terminal" : "--ui=headless";
    const auto start = std::chrono::steady_clock::now();
    int master = -1;
    pid_t pid;
    if (terminal) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        pid = forkpty(&master, nullptr, nullptr, &size);
    } else {
        pid = fork();
    }
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (!terminal) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
        }
        setenv("TERM", "xterm-256color", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("TMUX");
        execl(program, program, ui.c_str(), keys.c_str(), base, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (terminal) {
        std::string seen;
        char buf[65536];
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                if (kill(pid, 0) != 0) break;
                continue;
            }
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            if (seen.size() < 4096) {
                seen.append(buf, static_cast<std::size_t>(n));
                if (seen.find("\x1b[c") != std::string::npos) {
                    seen.assign(4096, ' ');
                    const char answer[] = "\x1b[?62;22c";
                    if (write(master, answer, sizeof answer - 1) < 0) break;
                }
            }
        }
        close(master);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

void side_by_side(benchmark::State& state, const char* program, const char* base) {
    std::vector<double> headless, terminal, ratio, headless_cpu, terminal_cpu, ratio_cpu;
    for (auto _ : state) {
        const times h = run_program(program, base, false), t = run_program(program, base, true);
        headless.push_back(h.wall);
        terminal.push_back(t.wall);
        ratio.push_back(t.wall / h.wall);
        headless_cpu.push_back(h.processor);
        terminal_cpu.push_back(t.processor);
        ratio_cpu.push_back(t.processor / h.processor);
    }
    state.counters["headless_s"] = median(headless);
    state.counters["terminal_s"] = median(terminal);
    state.counters["ratio"] = median(ratio);
    state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
    state.counters["headless_cpu_s"] = median(headless_cpu);
    state.counters["terminal_cpu_s"] = median(terminal_cpu);
    state.counters["cpu_ratio"] = median(ratio_cpu);
    state.counters["cpu_ratio_min"] = *std::min_element(ratio_cpu.begin(), ratio_cpu.end());
    state.counters["cpu_ratio_max"] = *std::max_element(ratio_cpu.begin(), ratio_cpu.end());
}

void BM_mirvan_tonic_10000ms(benchmark::State& state) { side_by_side(state, MIRVAN_EXE, "long"); }
BENCHMARK(BM_mirvan_tonic_10000ms)->Iterations(9)->Unit(benchmark::kSecond)->UseRealTime();

void BM_zeltro_60_sweeps(benchmark::State& state) { side_by_side(state, ZELTRO_EXE, "sweeps"); }
BENCHMARK(BM_zeltro_60_sweeps)->Iterations(9)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// Start-up to the menu: each program started headless in a folder of the
// shipped examples with the key script "Esc" (the menu is drawn, then the
// program ends), next to a plain C++ program that only reads its key
// script. The contenders run in turn, in a rotating order; reported are the
// medians of the wall times with their smallest and largest value, and the
// median ratio to the plain program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"

namespace fs = std::filesystem;

namespace {

struct contender {
    const char* name;
    std::vector<std::string> argv;
    std::vector<double> ms{};
};

double run_ms(const fs::path& dir, const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        bench::exec_quietly(dir, args);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s ended with status %d\n", args[0].c_str(), status);
    return ms;
}

void BM_start_to_menu(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("bench_startup_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const auto& f : fs::directory_iterator(DATA_DIR))
        if (f.is_regular_file())
            fs::copy_file(f.path(), dir / f.path().filename(), fs::copy_options::overwrite_existing);
    std::FILE* keys = std::fopen((dir / "keys.txt").c_str(), "w");
    std::fputs("Esc\n", keys);
    std::fclose(keys);
    std::vector<contender> all = {{"plain", {PLAIN_PROGRAM, "keys.txt"}},
                                  {"zeltro", {ZELTRO_PROGRAM, "--keys=keys.txt", "nafamily"}},
                                  {"mirvan", {MIRVAN_PROGRAM, "--keys=keys.txt", "tonic"}}};
    std::size_t round = 0;
    for (auto _ : state) {
        for (std::size_t n = 0; n < all.size(); ++n) {
            contender& c = all[(n + round) % all.size()];
            c.ms.push_back(run_ms(dir, c.argv));
        }
        ++round;
    }
    auto median = [](std::vector<double> v, double& lo, double& hi) {
        std::sort(v.begin(), v.end());
        lo = v.front();
        hi = v.back();
        return v[v.size() / 2];
    };
    std::string report = "start to menu, " + std::to_string(round) + " rounds, median (min .. max):";
    for (const contender& c : all) {
        double lo, hi;
        const double m = median(c.ms, lo, hi);
        std::vector<double> ratios;
        for (std::size_t k = 0; k < c.ms.size(); ++k) ratios.push_back(c.ms[k] / all[0].ms[k]);
        double rlo, rhi;
        const double r = median(ratios, rlo, rhi);
        state.counters[std::string(c.name) + "_ms"] = m;
        char line[200];
        std::snprintf(line, sizeof line, "\n  %-7s %.2f ms (%.2f .. %.2f), %.2f times the plain program (%.2f .. %.2f)",
                      c.name, m, lo, hi, r, rlo, rhi);
        report += line;
    }
    std::fprintf(stderr, "%s\n", report.c_str());
    fs::remove_all(dir);
}
BENCHMARK(BM_start_to_menu)->Iterations(41)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

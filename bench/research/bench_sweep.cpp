// A sweep of 64 points on every core against the same 64 points one at a
// time, side by side: the rounds alternate the two, and the counters give the
// medians and the spread of the ratio
//
//   parallel time / (serial time / cores)
//
// whose goal is at most 1.3 (plus the start-up of the sweep, which the
// one-point sweep measures). Each point is MIRVAN's tonic example run for 3 s
// of simulated time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int points = 64;
constexpr int rounds = 3;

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

// Seconds of one sweep of n points at `jobs` at once.
double sweep_seconds(const folder& f, int n, int jobs) {
    const std::string out = "out-" + std::to_string(jobs) + "-" + std::to_string(n);
    const std::string cmd = "cd '" + f.dir.string() + "' && rm -rf " + out + " && '" + MIRVAN_EXE +
                            "' --run tonic --set 0=3000 --sweep 4=0.5:" + std::to_string(0.5 + 0.01 * (n - 1)) +
                            ":0.01 -j " + std::to_string(jobs) + " --out " + out + " > /dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(cmd.c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return status == 0 ? s : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_sweep_all_cores_against_serial(benchmark::State& state) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    folder f;
    std::vector<double> serial, parallel, ratio, startup;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            const double s = sweep_seconds(f, points, 1);
            const double p = sweep_seconds(f, points, cores);
            const double one = sweep_seconds(f, 1, cores);
            if (s <= 0 || p <= 0 || one <= 0) {
                state.SkipWithError("a sweep failed");
                return;
            }
            serial.push_back(s);
            parallel.push_back(p);
            // The start-up: a one-point sweep less the time of one point.
            startup.push_back(std::max(0.0, one - s / points));
            ratio.push_back((p - startup.back()) / (s / cores));
        }
    }
    state.counters["cores"] = cores;
    state.counters["serial_s"] = median(serial);
    state.counters["parallel_s"] = median(parallel);
    state.counters["startup_s"] = median(startup);
    state.counters["ratio_median"] = median(ratio);
    state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
}

}  // namespace

BENCHMARK(BM_sweep_all_cores_against_serial)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();

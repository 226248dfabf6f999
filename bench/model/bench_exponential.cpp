// The exponential: the C library's call against its inline copy (model::exp
// in the build with_fastest_exp runs, where the copy is in use) and against
// the copy four lanes at a time (model::exp_lanes<4>).
//  - BM_exp_ratio/0: 4096 independent arguments in -50..50 (the engine's
//    range), as a stage's gates evaluate them;
//  - BM_exp_ratio/1: the same arguments as one chain, each exponential
//    waiting for the one before (its latency).
// The contenders run alternately, once each per iteration (the order turns
// round); counters: the medians of the per-iteration ratios copy / library
// and lanes / library with their 10th and 90th percentiles (one pass is a few
// microseconds: the lowest and highest are a preempted pass), and the
// library's median nanoseconds per exponential. Where the copy is not in use all three are
// the library's calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <vector>

#include "bench/support/bench_support.h"
#include "model/exponential.h"

namespace {

using bench::quantile;

std::vector<double> arguments() {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> draw(-50.0, 50.0);
    std::vector<double> x(4096);
    for (double& v : x) v = draw(random);
    return x;
}

double seconds_of(auto&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One pass of each contender over x into y; chained: each argument plus
// (previous result - previous result), zero that the next must wait for.
void library_pass(const std::vector<double>& xs, std::vector<double>& ys, bool chained) {
    const double* x = xs.data();
    double* y = ys.data();
    const std::size_t n = xs.size();
    double t = 0;
    if (chained)
        for (std::size_t i = 0; i < n; ++i) t = y[i] = model::library_exp(x[i] + (t - t));
    else
        for (std::size_t i = 0; i < n; ++i) y[i] = model::library_exp(x[i]);
}

void copy_pass(const std::vector<double>& xs, std::vector<double>& ys, bool chained) {
    const double* x = xs.data();
    double* y = ys.data();
    const std::size_t n = xs.size();
    model::with_fastest_exp([=] {
        double t = 0;
        if (chained)
            for (std::size_t i = 0; i < n; ++i) t = y[i] = model::exp(x[i] + (t - t));
        else
            for (std::size_t i = 0; i < n; ++i) y[i] = model::exp(x[i]);
    });
}

void lanes_pass(const std::vector<double>& xs, std::vector<double>& ys, bool chained) {
    const double* x = xs.data();
    double* y = ys.data();
    const std::size_t n = xs.size();
    model::with_fastest_exp([=] {
        double t = 0;
        for (std::size_t i = 0; i + 4 <= n; i += 4) {
            const double d = chained ? t - t : 0.0;
            const std::array<double, 4> r = model::exp_lanes(
                std::array<double, 4>{x[i] + d, x[i + 1] + d, x[i + 2] + d, x[i + 3] + d});
            std::copy(r.begin(), r.end(), y + i);
            t = r[3];
        }
    });
}

void BM_exp_ratio(benchmark::State& state) {
    const bool chained = state.range(0) == 1;
    const std::vector<double> x = arguments();
    std::vector<double> y_library(x.size()), y_copy(x.size()), y_lanes(x.size());
    std::vector<double> copy_ratio, lanes_ratio, library_ns;
    bool library_first = true;
    for (auto _ : state) {
        double l = 0, c = 0, v = 0;
        auto run_library = [&] { l = seconds_of([&] { library_pass(x, y_library, chained); }); };
        auto run_others = [&] {
            c = seconds_of([&] { copy_pass(x, y_copy, chained); });
            v = seconds_of([&] { lanes_pass(x, y_lanes, chained); });
        };
        if (library_first) {
            run_library();
            run_others();
        } else {
            run_others();
            run_library();
        }
        library_first = !library_first;
        benchmark::DoNotOptimize(y_library.data());
        benchmark::DoNotOptimize(y_copy.data());
        benchmark::DoNotOptimize(y_lanes.data());
        copy_ratio.push_back(c / l);
        lanes_ratio.push_back(v / l);
        library_ns.push_back(l * 1e9 / double(x.size()));
    }
    if (!chained && (y_copy != y_library || y_lanes != y_library)) {
        state.SkipWithError("the copy and the library disagree");
        return;
    }
    state.counters["copy/library"] = quantile(copy_ratio, 0.5);
    state.counters["copy_p10"] = quantile(copy_ratio, 0.1);
    state.counters["copy_p90"] = quantile(copy_ratio, 0.9);
    state.counters["lanes/library"] = quantile(lanes_ratio, 0.5);
    state.counters["lanes_p10"] = quantile(lanes_ratio, 0.1);
    state.counters["lanes_p90"] = quantile(lanes_ratio, 0.9);
    state.counters["library_ns"] = quantile(library_ns, 0.5);
    state.counters["copy_in_use"] = model::exp_copy_in_use;
}
BENCHMARK(BM_exp_ratio)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// The current-clamp engine in its two builds, side by side in one binary:
// integrate_fastest (where the inline copy of the library's FMA exponential
// is in use: the engine compiled for FMA and AVX2, every call inlined, the
// exponential inline) against integrate as compiled for any x86-64 (each
// exponential a call). BM_fma_build/METHOD runs both alternately, one run
// each per iteration (the order turns round); counters: the median of the
// per-pair ratios fastest / compiled with the 10th and 90th percentiles, and
// both builds' median nanoseconds per attempt. Both must store the same
// records, else it reports an error.
//
//   bench_engine_build [CELL.cc [GATE_TABLE]] [benchmark options]
//
// The cell defaults to data/tonic.cc, the gate table to data/vmodels.val.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "current_clamp/engine.h"
#include "current_clamp/engine_core.h"
#include "current_clamp/parameters.h"
#include "model/exponential.h"
#include "model/gate_table.h"
#include "platform/file_io.h"

namespace cc = current_clamp;

namespace {

using bench::quantile;

std::string cell_file = std::string(MIRVAN_DATA_DIR) + "/tonic.cc";
std::string table_file = std::string(MIRVAN_DATA_DIR) + "/vmodels.val";

struct memory_sink {
    std::vector<cc::record>* records;
    bool store(const cc::record& r, float, double) {
        records->push_back(r);
        return true;
    }
    int poll() { return 0; }
};

void BM_fma_build(benchmark::State& state) {
    model::gate_table table{};
    model::read_vmodels(table, table_file);
    cc::param_vector a{};
    std::string comment;
    cc::apply_cc_file(cc::parse_cc_file(platform::read_file(cell_file).text), a, comment);
    a[cc::param_index::method] = float(state.range(0));
    a[cc::param_index::plotting_mode] = 0;

    std::vector<cc::record> fastest_records, compiled_records;
    fastest_records.reserve(1 << 20);
    compiled_records.reserve(1 << 20);
    std::int64_t attempts = 0;
    auto time = [&](bool fastest) {
        std::vector<cc::record>& records = fastest ? fastest_records : compiled_records;
        records.clear();
        memory_sink sink{&records};
        const auto start = std::chrono::steady_clock::now();
        attempts = (fastest ? cc::integrate_fastest(a, table, sink) : cc::integrate(a, table, sink)).attempts;
        benchmark::DoNotOptimize(records.data());
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> ratios, fastest_ns, compiled_ns;
    bool fastest_first = true;
    for (auto _ : state) {
        double f, c;
        if (fastest_first) {
            f = time(true);
            c = time(false);
        } else {
            c = time(false);
            f = time(true);
        }
        fastest_first = !fastest_first;
        ratios.push_back(f / c);
        fastest_ns.push_back(f / double(attempts));
        compiled_ns.push_back(c / double(attempts));
    }
    if (fastest_records.size() != compiled_records.size() ||
        std::memcmp(fastest_records.data(), compiled_records.data(), fastest_records.size() * sizeof(cc::record))) {
        state.SkipWithError("the two builds disagree");
        return;
    }
    state.counters["ratio"] = quantile(ratios, 0.5);
    state.counters["ratio_p10"] = quantile(ratios, 0.1);
    state.counters["ratio_p90"] = quantile(ratios, 0.9);
    state.counters["fastest_ns/attempt"] = quantile(fastest_ns, 0.5);
    state.counters["compiled_ns/attempt"] = quantile(compiled_ns, 0.5);
    state.counters["copy_in_use"] = model::exp_copy_in_use;
}
BENCHMARK(BM_fma_build)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-' && files < 2)
            (files++ == 0 ? cell_file : table_file) = argv[i];
        else
            rest.push_back(argv[i]);
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

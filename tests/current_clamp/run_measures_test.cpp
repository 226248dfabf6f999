// The measures a sweep summary takes from a run's stored points.
#include <gtest/gtest.h>

#include "current_clamp/run_measures.h"

using namespace current_clamp;

namespace {

std::vector<record> trace(const std::vector<std::pair<float, float>>& t_Vm, float Ca = 0.05f) {
    std::vector<record> rs;
    for (auto [t, V] : t_Vm) {
        record r{};
        r[field::t] = t;
        r[field::Vm] = V;
        r[field::Ca_i] = Ca;
        rs.push_back(r);
    }
    return rs;
}

TEST(RunMeasures, SpikesLatencyRateAndExtremes) {
    struct measure_case {
        const char* name;
        std::vector<std::pair<float, float>> points;
        double stim_start, stim_end;
        int spikes;
        double latency;  // < 0: none
        double rate;
        double Vmin, Vmax;
    };
    const measure_case cases[] = {
        {"no spike", {{0, -70}, {100, -60}, {200, -65}}, 20, 120, 0, -1, 0, -70, -60},
        // Crossing at t = 50 + 10 * (0 - -10) / (10 - -10) = 55 ms.
        {"one spike, interpolated", {{0, -70}, {50, -10}, {60, 10}, {70, -60}}, 20, 120, 1, 35, 10, -70, 10},
        // Staying above 0 mV is one spike; falling below and rising again is another.
        {"hysteresis",
         {{0, -70}, {10, 5}, {12, 20}, {14, 3}, {16, -50}, {18, 30}, {20, -70}},
         0,
         100,
         2,
         28.0 / 3,  // 10 * 70 / 75
         20,
         -70,
         30},
        // A spike before the stimulus counts in the total, not in the rate.
        {"spike before the window",
         {{0, -70}, {5, 20}, {6, -70}, {50, 20}, {51, -70}},
         40,
         140,
         2,
         6 + 44.0 * 70 / 90 - 40,
         10,
         -70,
         20},
        {"window of no length", {{0, -70}, {5, 20}, {6, -70}}, 5, 5, 1, -1, 0, -70, 20},
    };
    for (const measure_case& c : cases) {
        SCOPED_TRACE(c.name);
        const run_measures m = measure_run(trace(c.points), c.stim_start, c.stim_end);
        EXPECT_EQ(m.spikes, c.spikes);
        if (c.latency < 0)
            EXPECT_FALSE(m.first_latency.has_value());
        else
            EXPECT_NEAR(m.first_latency.value_or(-1), c.latency, 1e-4);
        EXPECT_NEAR(m.mean_rate, c.rate, 1e-9);
        EXPECT_EQ(m.Vm_min, c.Vmin);
        EXPECT_EQ(m.Vm_max, c.Vmax);
    }
}

TEST(RunMeasures, PeakCalciumAndAnEmptyRun) {
    auto rs = trace({{0, -70}, {1, -70}, {2, -70}});
    rs[1][field::Ca_i] = 0.3f;
    EXPECT_FLOAT_EQ(static_cast<float>(measure_run(rs, 0, 2).Ca_i_peak), 0.3f);
    const run_measures empty = measure_run({}, 0, 10);
    EXPECT_EQ(empty.spikes, 0);
    EXPECT_FALSE(empty.first_latency);
}

}  // namespace

// Measures taken block by block, cut anywhere (a spike's crossing between
// two blocks included), equal the measures of the whole run.
TEST(RunMeasures, BlocksCutAnywhereGiveTheWholeRunsMeasures) {
    const auto rs = trace({{0, -70}, {10, -5}, {11, 15}, {12, -60}, {30, -2}, {31, 25}, {32, -70}, {40, -71}});
    const run_measures whole = measure_run(rs, 5, 35);
    const std::vector<std::vector<std::size_t>> cuts = {{1}, {2}, {1, 2, 3}, {5}, {6, 7}, {1, 2, 3, 4, 5, 6, 7}};
    for (const auto& at : cuts) {
        SCOPED_TRACE(::testing::PrintToString(at));
        run_measurer measurer(5, 35);
        std::size_t from = 0;
        for (std::size_t to : at) {
            measurer.add(rs.data() + from, to - from);
            from = to;
        }
        measurer.add(rs.data() + from, rs.size() - from);
        const run_measures m = measurer.result();
        EXPECT_EQ(measurer.records(), rs.size());
        EXPECT_EQ(m.spikes, whole.spikes);
        EXPECT_EQ(m.first_latency, whole.first_latency);
        EXPECT_EQ(m.mean_rate, whole.mean_rate);
        EXPECT_EQ(m.Vm_min, whole.Vm_min);
        EXPECT_EQ(m.Vm_max, whole.Vm_max);
    }
    EXPECT_EQ(whole.spikes, 2);
}

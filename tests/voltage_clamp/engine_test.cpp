#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model/currents.h"
#include "model/gate_table.h"
#include "voltage_clamp/currents.h"
#include "voltage_clamp/engine.h"

namespace vc = voltage_clamp;
using namespace vc::param_index;

namespace {

// A sodium and potassium table of rate forms (rows 1 to 3); the other rows
// are never evaluated here.
void load_table() {
    model::vmodels = {};
    model::vmodels[1] = {0.32f, 52.0f, 4.0f, -0.28f, 25.0f, 5.0f, 0.0f, 0.0f};
    model::vmodels[2] = {0.128f, -48.0f, 18.0f, 4.0f, -25.0f, 5.0f, 0.0f, 0.0f};
    model::vmodels[3] = {0.032f, -50.0f, 5.0f, 0.5f, -55.0f, 40.0f, 0.0f, 0.0f};
}

struct Fixture : ::testing::Test {
    vc::protocol_vector stim{};
    void SetUp() override {
        load_table();
        vc::parameters.array.fill(0.0f);
        vc::parameters.num_params = 29;
        vc::parameters.array[steps] = 400;
        vc::parameters.array[full_scale_current] = 100;
        vc::parameters.array[full_scale_voltage] = 200;
        vc::parameters.array[temperature] = 23.5f;
        vc::parameters.array[curve_gate] = 1;
    }
    // Holding at v0 for d0 ms, then a step to v1 (rising by dv per sweep)
    // for d1 ms.
    void two_epochs(float d0, float v0, float d1, float v1, float dv, float n) {
        stim = {d0, 0, v0, 0, d1, 0, v1, dv, n};
        vc::parameters.protocol_size = 9;
    }
};

std::vector<float> markers;
void record_marker(float Itotal, float, float tme) {
    markers.push_back(tme);
    markers.push_back(Itotal);
}

std::vector<float> sample_times;
void record_sample_time(float, float, float tme) { sample_times.push_back(tme); }

int polls = 0;
int stop_after_ten() { return ++polls >= 10 ? 1 : 0; }

}  // namespace

// Every sample of the sodium current against the closed form of the gate
// relaxation: in the first epoch the gates sit at their steady state; from
// the first step past the epoch end, k steps at the new potential give
// x = inf1 - (inf1 - inf0) exp(-k dt / tau1).
TEST_F(Fixture, SodiumCurrentFollowsTheExactRelaxationAtEverySample) {
    vc::parameters.array[g_Na] = 2.0f;
    two_epochs(5.0f, -80.0f, 15.0f, -30.0f, 20.0f, 3);
    ASSERT_EQ(vc::run_refusal(stim), "");
    vc::prepare_run(stim);
    ASSERT_FLOAT_EQ(vc::run_data.swp_dur, 20.0f);
    ASSERT_FLOAT_EQ(vc::run_data.deltat, 0.05f);
    ASSERT_EQ(vc::samples_per_sweep(), 401u);
    model::gate_context ctx = model::voltage_clamp_context(23.5f);

    for (int j = 0; j < 3; ++j) {
        vc::sweep_result r = vc::run_sweep(stim, j, {});
        ASSERT_GE(r.samples, 400u);
        const double V0 = -80.0, V1 = -30.0 + 20.0 * j;
        model::gate_value m0 = model::evaluate_gate(1, -80.0f, model::vmodels, ctx);
        model::gate_value h0 = model::evaluate_gate(2, -80.0f, model::vmodels, ctx);
        model::gate_value m1 = model::evaluate_gate(1, static_cast<float>(V1), model::vmodels, ctx);
        model::gate_value h1 = model::evaluate_gate(2, static_cast<float>(V1), model::vmodels, ctx);
        const double dt = vc::run_data.deltat;
        float t = 0.0f;
        int first_step_of_epoch1 = -1;
        for (std::size_t i = 0; i < r.samples; ++i, t = t + vc::run_data.deltat) {
            double V, m, h;
            if (t <= 5.0f) {
                V = V0;
                m = m0.inf;
                h = h0.inf;
            } else {
                if (first_step_of_epoch1 < 0) first_step_of_epoch1 = static_cast<int>(i);
                double k = static_cast<double>(i) - first_step_of_epoch1 + 1;
                V = V1;
                m = m1.inf - (m1.inf - m0.inf) * std::exp(-k * dt / m1.tau);
                h = h1.inf - (h1.inf - h0.inf) * std::exp(-k * dt / h1.tau);
            }
            const double expected = 2.0 * m * m * m * h * (V - 41.0);
            ASSERT_EQ(vc::run_data.V1[i], static_cast<float>(V)) << "sweep " << j << " sample " << i;
            ASSERT_NEAR(vc::run_data.I[i], expected, 1e-5 * std::fabs(expected) + 1e-7)
                << "sweep " << j << " sample " << i;
        }
        EXPECT_GT(first_step_of_epoch1, 99);
        // The gate-curve store keeps the last epoch's values of gate 1.
        EXPECT_EQ(vc::run_data.vv[j], static_cast<float>(V1));
        EXPECT_EQ(vc::run_data.infv[j], m1.inf);
        EXPECT_EQ(vc::run_data.tauv[j], m1.tau);
    }
    EXPECT_EQ(vc::run_data.mpower, 3.0f);
}

TEST_F(Fixture, PotassiumLeakAloneGivesFortyNanoamperesAtMinus47) {
    vc::parameters.array[g_Kleak] = 1.0f;
    stim = {50, 0, -47, 0, 1};
    vc::parameters.protocol_size = 5;
    vc::parameters.array[steps] = 100;
    vc::prepare_run(stim);
    EXPECT_FLOAT_EQ(vc::run_data.deltat, 0.5f);
    vc::sweep_result r = vc::run_sweep(stim, 0, {});
    ASSERT_EQ(r.samples, 101u);
    for (std::size_t i = 0; i < r.samples; ++i) ASSERT_EQ(vc::run_data.I[i], 40.0f) << i;
}

// N steps of a 32-bit deltat sum to a little more or a little less than the
// sweep duration; either way a sweep holds N + 1 samples, at the times of the
// running 32-bit sum, and the end sample is seen by a marker at the sweep's
// end and by the peak search.
TEST_F(Fixture, EverySweepStoresNPlusOneSamplesWhicheverWayTheStepRounds) {
    struct Case {
        float duration;  // ms
        float steps;
        int rounding;  // the sum of `steps` time steps against the duration: 1 above, -1 below, 0 equal
    } cases[] = {
        {10.0f, 100, 1},
        {20.0f, 400, -1},
        {50.0f, 100, 0},
        {80.0f, 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " ms in " + std::to_string(c.steps) + " steps");
        vc::parameters.array.fill(0.0f);
        vc::parameters.array[steps] = c.steps;
        vc::parameters.array[full_scale_current] = 100;
        vc::parameters.array[full_scale_voltage] = 200;
        vc::parameters.array[temperature] = 23.5f;
        vc::parameters.array[g_K] = 1.0f;  // rises all through the step: its largest outward current is at the end
        vc::parameters.array[peak_epoch] = 2;
        vc::parameters.array[peak_polarity] = 1;
        vc::parameters.array[marker1] = c.duration;
        // The step only in the last 2 ms, then an epoch of duration 0 that
        // starts at the sweep's end and so holds no sample.
        stim = {c.duration - 2.0f, 0, -80, 0, 2.0f, 0, -10, 0, 0, 0, 40, 0, 1};
        vc::parameters.protocol_size = 13;
        vc::prepare_run(stim);
        ASSERT_EQ(vc::run_data.swp_dur, c.duration);
        const std::size_t N = static_cast<std::size_t>(c.steps);
        ASSERT_EQ(vc::samples_per_sweep(), N + 1);

        float sum = 0.0f;
        for (std::size_t i = 0; i < N; ++i) sum = sum + vc::run_data.deltat;
        ASSERT_EQ((sum > c.duration) - (sum < c.duration), c.rounding) << "sum of the steps " << sum;

        sample_times.clear();
        markers.clear();
        vc::sweep_hooks hooks;
        hooks.sample = record_sample_time;
        hooks.marker = record_marker;
        vc::sweep_result r = vc::run_sweep(stim, 0, hooks);
        EXPECT_FALSE(r.ended_early);
        ASSERT_EQ(r.samples, N + 1);
        ASSERT_EQ(sample_times.size(), N + 1);
        float t = 0.0f;
        for (std::size_t i = 0; i <= N; ++i, t = t + vc::run_data.deltat) ASSERT_EQ(sample_times[i], t) << i;
        EXPECT_EQ(sample_times.back(), sum);

        // The marker at the sweep's end: taken at the end sample when the sum
        // reaches the duration, else (the sum a rounding short) never.
        if (sum >= c.duration) {
            ASSERT_EQ(markers.size(), 2u);
            EXPECT_EQ(markers[0], sum);
            EXPECT_EQ(markers[1], vc::run_data.I[N]);
        } else {
            EXPECT_TRUE(markers.empty());
        }
        EXPECT_EQ(r.timemin1, sum);
        EXPECT_EQ(r.Imin, vc::run_data.I[N]);
        EXPECT_GT(vc::run_data.I[N], vc::run_data.I[N - 1]);
        EXPECT_EQ(vc::run_data.V1[N], -10.0f);
    }
}

TEST_F(Fixture, ZeroMillivoltsIsRecordedAsATinyPotential) {
    vc::parameters.array[p_L] = 1.0f;  // a constant-field current, 0/0 at exactly 0 mV
    model::vmodels[15] = {1.0f, -0.1f, 5.0f, 0.02f, 10.0f, 5.0f, -10.0f, -6.0f};
    stim = {10, 0, 0, 0, 1};
    vc::parameters.protocol_size = 5;
    vc::prepare_run(stim);
    vc::sweep_result r = vc::run_sweep(stim, 0, {});
    for (std::size_t i = 0; i < r.samples; ++i) {
        ASSERT_EQ(vc::run_data.V1[i], 1e-5f);
        ASSERT_TRUE(std::isfinite(vc::run_data.I[i])) << i;
    }
}

// The peak of the second epoch in the negative direction, against a direct
// scan of the stored samples; its latency counts from the epoch start.
TEST_F(Fixture, PeakSearchFindsTheMostNegativeCurrentOfTheChosenEpoch) {
    vc::parameters.array[g_Na] = 2.0f;
    vc::parameters.array[g_K] = 1.0f;
    vc::parameters.array[peak_epoch] = 2;
    vc::parameters.array[peak_polarity] = -1;
    two_epochs(5.0f, -80.0f, 15.0f, -40.0f, 0.0f, 1);
    vc::prepare_run(stim);
    vc::sweep_result r = vc::run_sweep(stim, 0, {});
    float lowest = 0, at = 0;
    float t = 0;
    for (std::size_t i = 0; i < r.samples; ++i, t = t + vc::run_data.deltat)
        if (t > 5.0f && vc::run_data.I[i] < lowest) lowest = vc::run_data.I[i], at = t;
    ASSERT_LT(lowest, 0.0f);
    EXPECT_EQ(r.Imin, lowest);
    EXPECT_EQ(r.Vmin, -40.0f);
    EXPECT_EQ(r.timemin1, at);
    EXPECT_FLOAT_EQ(r.timemin, at - 5.0f);
    EXPECT_TRUE(vc::peak_reported(r));
    // The other direction within the same epoch finds the outward maximum
    // (here none beats 0 until the potassium current grows).
    vc::parameters.array[peak_polarity] = 1;
    r = vc::run_sweep(stim, 0, {});
    EXPECT_GE(r.Imin, 0.0f);
    vc::parameters.array[peak_epoch] = 0;
    EXPECT_FALSE(vc::peak_reported(r));
}

TEST_F(Fixture, MarkersAreTakenOnceAtTheFirstStepAtOrAfterTheirTime) {
    vc::parameters.array[g_Kleak] = 1.0f;
    vc::parameters.array[marker1] = 4.0f;
    vc::parameters.array[marker2] = 7.3f;
    two_epochs(5.0f, -80.0f, 15.0f, -40.0f, 0.0f, 1);
    vc::prepare_run(stim);
    markers.clear();
    vc::sweep_hooks hooks;
    hooks.marker = record_marker;
    vc::run_sweep(stim, 0, hooks);
    ASSERT_EQ(markers.size(), 4u);
    EXPECT_GE(markers[0], 4.0f);
    EXPECT_LT(markers[0] - vc::run_data.deltat, 4.0f);
    EXPECT_FLOAT_EQ(markers[1], -80.0f + 87.0f);
    EXPECT_GE(markers[2], 7.3f);
    EXPECT_LT(markers[2] - vc::run_data.deltat, 7.3f);
    EXPECT_FLOAT_EQ(markers[3], -40.0f + 87.0f);
}

TEST_F(Fixture, PollEndsTheSweepEarly) {
    vc::parameters.array[g_Kleak] = 1.0f;
    two_epochs(5.0f, -80.0f, 15.0f, -40.0f, 0.0f, 1);
    vc::prepare_run(stim);
    polls = 0;
    vc::sweep_hooks hooks;
    hooks.poll = stop_after_ten;
    vc::sweep_result r = vc::run_sweep(stim, 0, hooks);
    EXPECT_TRUE(r.ended_early);
    EXPECT_EQ(r.samples, 10u);
}

namespace {

// What the hooks saw, in the order they saw it.
struct hook_event {
    char kind;  // 'm' marker, 's' sample, 'p' poll
    float a = 0, b = 0, tme = 0;
    bool operator==(const hook_event&) const = default;
    friend void PrintTo(const hook_event& e, std::ostream* os) {
        *os << e.kind << "(" << e.a << ", " << e.b << ", " << e.tme << ")";
    }
};
std::vector<hook_event> events;
std::size_t stop_at_poll = 0;  // poll ends the sweep at this call (from 1), 0 never
void event_marker(float Itotal, float Vm, float tme) { events.push_back({'m', Itotal, Vm, tme}); }
void event_sample(float Vm, float Itotal, float tme) { events.push_back({'s', Vm, Itotal, tme}); }
int event_poll() {
    events.push_back({'p'});
    return stop_at_poll != 0 &&
                   static_cast<std::size_t>(std::count_if(events.begin(), events.end(),
                                                          [](const auto& e) { return e.kind == 'p'; })) == stop_at_poll
               ? 1
               : 0;
}
// A block hook that hands each sample on as the run screen's does.
std::size_t event_samples(const float* V, const float* I, std::size_t n, float tme, float deltat, int (*poll)()) {
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_EQ(V[k], V[0]) << "one potential in a block";
        event_sample(V[k], I[k], tme);
        if (poll && poll() != 0) return k;
        tme = tme + deltat;
    }
    return n;
}

}  // namespace

// However the engine groups its steps, the hooks see each sample in turn: a
// marker due at a sample just before it, the poll just after it, and a poll
// that asks to end the sweep ends it after that sample, with the peak of
// the samples taken so far. Stop points around the steps where the epoch
// changes or a marker is due, and at the sweep's first and last samples,
// through the per-sample hooks and through a block hook.
TEST_F(Fixture, HooksSeeEverySampleInTurnWhereverThePollEndsTheSweep) {
    vc::parameters.array[g_Na] = 2.0f;
    vc::parameters.array[g_K] = 1.0f;
    vc::parameters.array[steps] = 1000;
    vc::parameters.array[marker1] = 4.0f;
    vc::parameters.array[marker2] = 7.3f;
    vc::parameters.array[peak_epoch] = 2;
    vc::parameters.array[peak_polarity] = -1;
    two_epochs(5.0f, -80.0f, 15.0f, -40.0f, 0.0f, 1);
    vc::prepare_run(stim);
    const vc::sweep_result whole = vc::run_sweep(stim, 0, {});
    const std::size_t N = whole.samples;
    ASSERT_EQ(N, 1001u);
    const std::vector<float> V1(vc::run_data.V1.begin(), vc::run_data.V1.begin() + N);
    const std::vector<float> I(vc::run_data.I.begin(), vc::run_data.I.begin() + N);

    // The events of the first n samples as the engine hands each out at its
    // own step, and the peak of the second epoch among them.
    auto expected_events = [&](std::size_t n, vc::sweep_result& peak) {
        std::vector<hook_event> e;
        bool m1 = false, m2 = false;
        peak = {};
        float t = 0;
        for (std::size_t i = 0; i < n; ++i, t = t + vc::run_data.deltat) {
            if (!m1 && t >= 4.0f) m1 = true, e.push_back({'m', I[i], V1[i], t});
            if (!m2 && t >= 7.3f) m2 = true, e.push_back({'m', I[i], V1[i], t});
            e.push_back({'s', V1[i], I[i], t});
            e.push_back({'p'});
            if (t > 5.0f && I[i] < peak.Imin) peak.Imin = I[i], peak.Vmin = V1[i], peak.timemin1 = t;
        }
        return e;
    };
    std::size_t marker1_sample = 0, epoch_sample = 0, marker2_sample = 0;
    float t = 0;
    for (std::size_t i = 0; i < N; ++i, t = t + vc::run_data.deltat) {
        if (marker1_sample == 0 && t >= 4.0f) marker1_sample = i;
        if (epoch_sample == 0 && V1[i] != V1[0]) epoch_sample = i;
        if (marker2_sample == 0 && t >= 7.3f) marker2_sample = i;
    }
    ASSERT_EQ(epoch_sample, 251u);  // the first step past 5 ms

    std::vector<std::size_t> stops = {1, 2, 255, 256, 257, 258, 511, 512, 513, 800, N - 1, N, 0};
    for (std::size_t at : {marker1_sample, epoch_sample, marker2_sample})
        for (std::size_t k : {at - 1, at, at + 1, at + 2}) stops.push_back(k);
    for (bool block : {false, true})
        for (std::size_t stop : stops) {
            SCOPED_TRACE(std::string(block ? "block hook" : "per-sample hooks") + ", poll ends the sweep at sample " +
                         std::to_string(stop));
            events.clear();
            stop_at_poll = stop;
            vc::sweep_hooks hooks;
            hooks.marker = event_marker;
            hooks.poll = event_poll;
            if (block)
                hooks.samples = event_samples;
            else
                hooks.sample = event_sample;
            const vc::sweep_result r = vc::run_sweep(stim, 0, hooks);
            const std::size_t taken = stop == 0 ? N : stop;
            vc::sweep_result peak;
            const std::vector<hook_event> expected = expected_events(taken, peak);
            const auto [seen, wanted] = std::mismatch(events.begin(), events.end(), expected.begin(), expected.end());
            ASSERT_TRUE(seen == events.end() && wanted == expected.end())
                << "event " << seen - events.begin() << " of " << events.size() << ": "
                << (seen == events.end() ? std::string("none") : ::testing::PrintToString(*seen)) << " against "
                << (wanted == expected.end() ? std::string("none") : ::testing::PrintToString(*wanted)) << " of "
                << expected.size();
            EXPECT_EQ(r.samples, taken);
            EXPECT_EQ(r.ended_early, stop != 0);
            EXPECT_EQ(r.Imin, peak.Imin);
            EXPECT_EQ(r.Vmin, peak.Vmin);
            EXPECT_EQ(r.timemin1, peak.timemin1);
            EXPECT_EQ(r.timemin, peak.Imin == 0.0f ? 0.0f : peak.timemin1 - 5.0f);
            EXPECT_EQ(std::memcmp(vc::run_data.I.data(), I.data(), taken * sizeof(float)), 0);
            // The gate-curve store holds the last epoch the sweep reached.
            EXPECT_EQ(vc::run_data.vv[0], taken > epoch_sample ? -40.0f : -80.0f);
        }
}

// Below both reversal potentials and with nothing switched on, every term
// of the sum is -0 (0 times a negative driving force); the sum of all
// thirteen currents holds the +0 of a current that is off, so it is +0.
TEST_F(Fixture, ASumOfNothingButZerosIsPositiveZero) {
    stim = {10, 0, -100, 0, 1};
    vc::parameters.protocol_size = 5;
    vc::prepare_run(stim);
    const vc::sweep_result r = vc::run_sweep(stim, 0, {});
    vc::parameter_vector params{};
    for (int i = 0; i < vc::max_params; ++i) params[i] = vc::parameters.array[i];
    const float expected = vc::compute_vc_currents(-100.0f, params, {}, model::vmodels, 0.04f).Itotal;
    ASSERT_FALSE(std::signbit(expected));
    for (std::size_t i = 0; i < r.samples; ++i) ASSERT_FALSE(std::signbit(vc::run_data.I[i])) << i;
}

TEST_F(Fixture, RunsThatCannotBeComputedAreRefused) {
    two_epochs(5.0f, -80.0f, 15.0f, -40.0f, 0.0f, 1);
    struct Case {
        int index;
        float value;
        const char* reason;
    } cases[] = {
        {steps, 0.0f, "Parameter 0"},
        {steps, -5.0f, "Parameter 0"},
        {full_scale_current, 0.0f, "Parameter 1"},
        {full_scale_voltage, -1.0f, "Parameter 3"},
    };
    for (const Case& c : cases) {
        float saved = vc::parameters.array[c.index];
        vc::parameters.array[c.index] = c.value;
        EXPECT_NE(vc::run_refusal(stim).find(c.reason), std::string::npos) << c.reason;
        vc::parameters.array[c.index] = saved;
    }
    EXPECT_EQ(vc::run_refusal(stim), "");
    stim[8] = 61;
    EXPECT_NE(vc::run_refusal(stim).find("At most 60 sweeps"), std::string::npos);
    stim[8] = 0;
    EXPECT_NE(vc::run_refusal(stim).find("no sweeps"), std::string::npos);
    stim = {0, 0, -80, 0, 0, 0, 0, 0, 3};
    EXPECT_NE(vc::run_refusal(stim).find("sweep duration is 0"), std::string::npos);
    vc::parameters.protocol_size = 0;
    EXPECT_NE(vc::run_refusal(stim).find("No parameter file"), std::string::npos);
}

// At a constant potential the gates stay at their steady state, so every
// sample must equal the channel model's current set there bit for bit; 0 mV
// (recorded as 1e-5 mV) and -8.9 mV are potentials where V - E is not a
// 32-bit value, so a driving force rounded early shows in the last bits.
TEST_F(Fixture, SamplesAtAConstantPotentialEqualTheModelsSteadyStateCurrents) {
    vc::parameters.array[g_Na] = 2.0f;
    vc::parameters.array[g_K] = 1.5f;
    vc::parameters.array[g_Kleak] = 0.3f;
    vc::parameters.array[g_Naleak] = 0.07f;
    model::gate_context ctx = model::voltage_clamp_context(23.5f);
    const float fdrt = model::fdrt_of(23.5f);
    for (float V : {0.0f, -8.9f, 12.34f}) {
        stim = {10, 0, V, 0, 1};
        vc::parameters.protocol_size = 5;
        vc::prepare_run(stim);
        vc::sweep_result r = vc::run_sweep(stim, 0, {});
        vc::parameter_vector params{};
        for (int i = 0; i < vc::max_params; ++i) params[i] = vc::parameters.array[i];
        model::gate_values x{}, inf{}, tau{};
        const float Vm = V == 0.0f ? 1e-5f : V;
        const float expected = vc::vc_steady_state_currents(Vm, params, model::vmodels, ctx, fdrt, x, inf, tau).Itotal;
        for (std::size_t i = 0; i < r.samples; ++i)
            ASSERT_EQ(vc::run_data.I[i], expected) << "V " << V << " sample " << i;
    }
}

// Every sample, bit for bit, against the currents formed step by step from
// the channel model (gates evaluated at each potential change, relaxed at
// each step, compute_vc_currents for the sum), with the shipped gate table,
// for sets of currents from one to all, with the linear IT driving force,
// and over a family that passes through 0 mV; and the sweep in the build for
// any processor gives the same samples as the one the program runs.
TEST(EngineAgainstModel, EverySampleOfEverySetOfCurrents) {
    model::read_vmodels(model::vmodels, std::string(ZELTRO_DATA_DIR) + "/vmodels.val");
    const struct {
        const char* name;
        std::vector<std::pair<int, float>> strengths;
        float marker1_time;  // negative: linear IT driving force
    } cases[] = {
        {"INa", {{g_Na, 5}}, 0},
        {"IK and leaks", {{g_K, 2}, {g_Kleak, 0.05f}, {g_Naleak, 0.02f}}, 0},
        {"calcium currents", {{p_T, 0.5f}, {p_Ts, 0.3f}, {p_L, 0.2f}}, 0},
        {"IT linear", {{p_T, 0.5f}, {g_K, 1}}, -1},
        {"every current",
         {{g_Na, 10},
          {g_Nap, 0.2f},
          {g_K, 3},
          {g_K2, 1},
          {p_T, 0.5f},
          {p_Ts, 0.3f},
          {p_L, 0.2f},
          {g_C, 0.5f},
          {g_A, 1},
          {g_M, 0.3f},
          {g_H, 0.3f},
          {g_Kleak, 0.05f},
          {g_Naleak, 0.02f}},
         0},
        {"leaks only", {{g_Kleak, 0.05f}}, 0},
        // Sets that fill the engine's groups of four side by side in each
        // way: the currents of two terms (IK2, IA) in the first group, in
        // the second, in none; one, two and three groups, full and not.
        {"INa IK IA IH", {{g_Na, 5}, {g_K, 2}, {g_A, 1}, {g_H, 0.5f}, {g_Kleak, 0.05f}}, 0},
        {"five of one term", {{g_Na, 5}, {g_K, 2}, {g_C, 0.5f}, {g_M, 0.3f}, {g_H, 0.3f}}, 0},
        {"IK2 and IA in the first group", {{g_Na, 5}, {g_K2, 1}, {g_A, 1}, {p_T, 0.5f}, {p_L, 0.2f}}, 0},
        {"IA first in the second group", {{g_Na, 5}, {g_Nap, 0.2f}, {g_K, 2}, {g_K2, 1}, {g_A, 1}, {g_M, 0.3f}}, 0},
        {"nine of one term",
         {{g_Na, 5},
          {g_Nap, 0.2f},
          {g_K, 2},
          {p_T, 0.5f},
          {p_Ts, 0.3f},
          {p_L, 0.2f},
          {g_C, 0.5f},
          {g_M, 0.3f},
          {g_H, 0.3f}},
         -1},
        {"all but IK2",
         {{g_Na, 5},
          {g_Nap, 0.2f},
          {g_K, 2},
          {p_T, 0.5f},
          {p_Ts, 0.3f},
          {p_L, 0.2f},
          {g_C, 0.5f},
          {g_A, 1},
          {g_M, 0.3f},
          {g_H, 0.3f}},
         0},
    };
    // Holding at -80 mV, a step from -40 mV rising by 10 mV (0 mV in sweep 4), back to -60.
    const vc::protocol_vector stim = {5, 0, -80, 0, 20, 0, -40, 10, 10, 0, -60, 0, 7};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vc::parameters.array.fill(0.0f);
        vc::parameters.num_params = 29;
        vc::parameters.array[steps] = 700;
        vc::parameters.array[full_scale_current] = 100;
        vc::parameters.array[full_scale_voltage] = 200;
        vc::parameters.array[temperature] = 30.0f;
        vc::parameters.array[curve_gate] = 1;
        vc::parameters.array[marker1] = c.marker1_time;
        for (auto [index, value] : c.strengths) vc::parameters.array[index] = value;
        vc::parameters.protocol_size = 13;
        vc::prepare_run(stim);
        vc::parameter_vector params{};
        for (int i = 0; i < vc::max_params; ++i) params[i] = vc::parameters.array[i];
        const model::gate_context ctx = model::voltage_clamp_context(vc::parameters.array[temperature]);
        const float fdrt = model::fdrt_of(vc::parameters.array[temperature]);
        for (int j = 0; j < 7; ++j) {
            const vc::sweep_result r = vc::run_sweep(stim, j, {});
            vc::epoch_sequencer ep;
            vc::start_epochs(ep, stim, vc::parameters.protocol_size, j, vc::run_data.swp_dur);
            model::gate_values x{}, inf{}, tau{};
            float tme = 0;
            bool first = true, changed = true;
            for (std::size_t i = 0; i < r.samples; ++i) {
                if (vc::advance_epochs(ep, stim, vc::parameters.protocol_size, j, vc::run_data.swp_dur, tme))
                    changed = true;
                const float Vm = ep.Vm == 0.0f ? 1e-5f : ep.Vm;
                for (int k = 0; k < model::current_count; ++k) {
                    const auto id = static_cast<model::current_id>(k);
                    const int index = vc::vc_strength_index(id);
                    if (index < 0 || params[index] == 0.0f) continue;
                    if (changed) model::evaluate_current_gates(id, Vm, model::vmodels, ctx, inf, tau);
                    const model::current_gates g = model::gates_of(id);
                    for (int n = 0; n < g.count; ++n) {
                        const int gate = g.gate[n];
                        if (first) x[gate] = inf[gate];
                        const double decay = std::exp(-double(vc::run_data.deltat) / double(tau[gate]));
                        x[gate] = float(inf[gate] - (double(inf[gate]) - x[gate]) * decay);
                    }
                }
                first = changed = false;
                const float expected = vc::compute_vc_currents(Vm, params, x, model::vmodels, fdrt).Itotal;
                ASSERT_EQ(std::memcmp(&vc::run_data.I[i], &expected, sizeof expected), 0)
                    << "sweep " << j << " sample " << i << ": " << vc::run_data.I[i] << " against " << expected;
                ASSERT_EQ(vc::run_data.V1[i], Vm) << "sweep " << j << " sample " << i;
                tme += vc::run_data.deltat;
            }
            // The build for any processor gives the same samples.
            const std::vector<float> V1(vc::run_data.V1.begin(), vc::run_data.V1.begin() + r.samples);
            const std::vector<float> I(vc::run_data.I.begin(), vc::run_data.I.begin() + r.samples);
            ASSERT_EQ(vc::run_sweep_as_compiled(stim, j, {}).samples, r.samples);
            EXPECT_EQ(std::memcmp(vc::run_data.V1.data(), V1.data(), r.samples * sizeof(float)), 0) << "sweep " << j;
            EXPECT_EQ(std::memcmp(vc::run_data.I.data(), I.data(), r.samples * sizeof(float)), 0) << "sweep " << j;
        }
    }
}

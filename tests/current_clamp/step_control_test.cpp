#include "current_clamp/step_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "current_clamp/engine_core.h"
#include "current_clamp/scheme.h"

namespace cc = current_clamp;

namespace {

// The step after a growth by (0.8 / norm) ^ (1 / (stages + 3)), rounded as
// the control rounds: the factor to 32 bits, then the product.
float grown(float dt, double norm, int stages) {
    const float factor = float(std::pow(0.8 / norm, 1.0 / double(stages + 3)));
    return float(double(dt) * double(factor));
}

float shrunk(float dt, double norm) { return float(double(dt) * double(float(0.8 / norm))); }

}  // namespace

// Each row pins one limit of the control exactly. With an allowed change of
// 1 the normalised change is the largest change itself (below 1 ms).
TEST(StepControl, EachLimitInItsPlace) {
    struct row {
        const char* what;
        float change;
        float dt;
        int stages;
        float growth_limit;
        bool accepted;
        float next_dt;
    } cases[] = {
        // A calm step (y' = 0): the normalised change is raised to 0.001, so
        // the growth is the largest, 800 ^ (1 / (stages + 3)).
        {"calm, one stage: 800^(1/4)", 0.0f, 0.01f, 1, 0.2f, true, grown(0.01f, 0.001, 1)},
        {"calm, two stages: 800^(1/5)", 0.0f, 0.01f, 2, 0.2f, true, grown(0.01f, 0.001, 2)},
        {"calm, four stages: 800^(1/7)", 0.0f, 0.01f, 4, 0.2f, true, grown(0.01f, 0.001, 4)},
        {"below 0.001 counts as 0.001", 0.0004f, 0.01f, 1, 0.2f, true, grown(0.01f, 0.001, 1)},
        {"0.002 is not raised", 0.002f, 0.01f, 1, 0.2f, true, grown(0.01f, 0.002, 1)},
        // Growth only below the speed-up threshold 0.8.
        {"0.79 grows", 0.79f, 0.01f, 4, 0.2f, true, grown(0.01f, double(0.79f), 4)},
        {"0.8 is accepted and keeps its step", 0.8f, 0.01f, 4, 0.2f, true, 0.01f},
        {"0.85 is accepted and keeps its step (no growth by a factor below 1)", 0.85f, 0.01f, 4, 0.2f, true, 0.01f},
        {"0.99 is accepted and keeps its step", 0.99f, 0.01f, 1, 0.2f, true, 0.01f},
        // Growth only while the step is shorter than the storing step.
        {"at the storing step: no growth", 0.0f, 0.2f, 1, 0.2f, true, 0.2f},
        {"just below it: grows past it", 0.0f, 0.19f, 1, 0.2f, true, grown(0.19f, 0.001, 1)},
        // Rejection at 1 and above: the step shrinks by 0.8 / norm.
        {"1 is rejected: 0.8 times the step", 1.0f, 0.01f, 4, 0.2f, false, shrunk(0.01f, 1.0)},
        {"4 is rejected: 0.2 times the step", 4.0f, 0.01f, 1, 0.2f, false, shrunk(0.01f, 4.0)},
        // Above 1 ms the allowed change is a tenth.
        {"1 ms is not above the threshold", 0.5f, 1.0f, 1, 5.0f, true, grown(1.0f, 0.5, 1)},
        {"above 1 ms: allowed change / 10", 0.05f, 1.001f, 1, 5.0f, true, grown(1.001f, double(0.05f) / 0.1, 1)},
        {"above 1 ms: rejected at a tenth", 0.5f, 1.001f, 1, 5.0f, false, shrunk(1.001f, double(0.5f) / 0.1)},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.what);
        const cc::step_decision d = cc::control_step(c.change, c.dt, c.stages, {1.0f, c.growth_limit});
        EXPECT_EQ(d.accepted, c.accepted);
        EXPECT_EQ(d.dt, c.next_dt);
        EXPECT_FALSE(d.underflow);
    }
}

TEST(StepControl, TheAllowedChangeScalesTheNormalisedChange) {
    // 5 %: a change of 0.04 is a normalised 0.8 (kept), 0.05 is 1 (rejected).
    const cc::step_limits limits{0.05f, 0.2f};
    EXPECT_EQ(cc::control_step(0.02f, 0.01f, 1, limits).dt, grown(0.01f, double(0.02f) / double(0.05f), 1));
    EXPECT_FALSE(cc::control_step(0.05f, 0.01f, 1, limits).accepted);
}

TEST(StepControl, ARejectedStepBelowTheLeastStepEndsTheRun) {
    struct row {
        float dt;
        bool underflow;
    } cases[] = {{2e-9f, false}, {1.2e-9f, true}, {1e-12f, true}};
    for (const row& c : cases) {
        SCOPED_TRACE(c.dt);
        EXPECT_EQ(cc::control_step(1.0f, c.dt, 1, {1.0f, 0.2f}).underflow, c.underflow);
    }
    EXPECT_FALSE(cc::control_step(0.0f, 1e-12f, 1, {1.0f, 0.2f}).underflow) << "an accepted step never underflows";
}

TEST(StepControl, StepsLandOnTheStimulusEdgesAndTheEnd) {
    const cc::step_events events{10.0, 20.0, 100.0};
    struct row {
        double t;
        float dt;
        float cut_dt;
        double event;
    } cases[] = {
        {9.99, 0.1f, float(10.0 - 9.99), 10.0},
        {0.0, 1000.0f, 10.0f, 10.0},  // the first event passed is the one landed on
        {10.0, 0.5f, 0.5f, -1.0},     // starting on an event is no cut
        {19.9, 0.2f, float(20.0 - 19.9), 20.0},
        {99.95, 0.1f, float(100.0 - 99.95), 100.0},
        {100.0, 0.1f, 0.1f, -1.0},  // the last step starts at the end and ends after it
        {50.0, 0.1f, 0.1f, -1.0},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.t);
        const cc::landing_cut cut = cc::land_on_events(c.t, c.dt, events);
        EXPECT_EQ(cut.dt, c.cut_dt);
        EXPECT_EQ(cut.event, c.event);
    }
}

TEST(StepControl, RelaxationFactorIsTheRatioBelowATenth) {
    // From 0 toward 1 with tau 1: the result is the factor itself.
    struct row {
        float dt;
        double factor;
    } cases[] = {{0.05f, double(0.05f)},
                 {0.099f, double(0.099f)},
                 {0.1f, 1.0 - std::exp(-double(0.1f))},
                 {0.105f, 1.0 - std::exp(-double(0.105f))},
                 {2.0f, 1.0 - std::exp(-2.0)},
                 {1e20f, 1.0}};
    for (const row& c : cases) {
        SCOPED_TRACE(c.dt);
        EXPECT_EQ(cc::relax(0.0f, 1.0f, 1.0f, c.dt), float(c.factor));
    }
}

TEST(Scheme, TheMethodEntrySelectsAScheme) {
    struct row {
        float entry;
        cc::scheme s;
        int stages;
    } cases[] = {{1.0f, cc::scheme::euler, 1},       {1.5f, cc::scheme::euler, 1},
                 {2.0f, cc::scheme::two_step, 2},    {3.0f, cc::scheme::runge_kutta, 4},
                 {3.9f, cc::scheme::runge_kutta, 4}, {0.5f, cc::scheme::euler, 1},
                 {0.0f, cc::scheme::none, 1},        {4.0f, cc::scheme::none, 1},
                 {-2.0f, cc::scheme::none, 1},       {std::nanf(""), cc::scheme::none, 1}};
    for (const row& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(cc::scheme_of_method(c.entry), c.s);
        EXPECT_EQ(cc::stage_count(c.s), c.stages);
    }
}

TEST(Scheme, EachSchemeCombinesItsStagesWithItsWeights) {
    // Stage results y1..y4 = 2, 3, 4, 5 from y0 = 1 in every element: the
    // Runge-Kutta increments are 1, 1.5, 2, 1, weighted 1, 2, 2, 1 over 6.
    struct row {
        cc::scheme s;
        float proposed;
    } cases[] = {{cc::scheme::euler, 2.0f},
                 {cc::scheme::two_step, 2.0f},  // (y0 + y2) / 2
                 {cc::scheme::runge_kutta, 2.5f},
                 {cc::scheme::none, 7.0f}};  // the working point stays
    cc::run_constants k;
    for (int i = 0; i < cc::state_size; ++i) k.live[i] = i;
    k.live_count = cc::state_size;
    for (const row& c : cases) {
        cc::run_state s;
        s.method = c.s;
        for (int r = 0; r < 5; ++r)
            for (int i = 0; i < cc::state_size; ++i) s.gates[r][i] = float(r + 1);
        for (int i = 0; i < cc::state_size; ++i) s.w()[i] = 7.0f;
        cc::propose_state(k, s);
        for (int i = 0; i < cc::state_size; ++i) ASSERT_EQ(s.w()[i], c.proposed) << "element " << i;
    }
}

// The memo of growth factors gives the power's value whatever it held before:
// for each stage count, on first use and again, after other changes have
// taken the same slot, and when a change comes back with another stage count.
TEST(StepControl, TheGrowthMemoGivesThePowersValue) {
    cc::growth_memo memo;
    std::vector<float> norms = {0.001f, 0.5f, 0.79f, std::nextafter(0.8f, 0.0f)};
    for (float n = 0.7f; n < 0.8f; n = std::nextafter(n, 1.0f) + 1e-5f) norms.push_back(n);  // many slot collisions
    for (int round = 0; round < 2; ++round)
        for (int stages : {1, 2, 4})
            for (float n : norms) ASSERT_EQ(memo.factor(n, stages), cc::growth_factor(n, stages)) << n << " " << stages;
    // The engine's control with the memo takes the same steps as without.
    const cc::step_limits limits{0.05f, 0.2f};
    for (float change : {0.0f, 0.01f, 0.02f, 0.039f, 0.06f})
        EXPECT_EQ(cc::control_step(change, 0.01f, 2, limits, [&](float n, int s) { return memo.factor(n, s); }).dt,
                  cc::control_step(change, 0.01f, 2, limits).dt);
}

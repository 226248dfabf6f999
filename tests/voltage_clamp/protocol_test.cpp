#include <gtest/gtest.h>

#include <vector>

#include "tui/keys.h"
#include "voltage_clamp/protocol.h"
#include "voltage_clamp/protocol_screen.h"

namespace vc = voltage_clamp;

namespace {

// Epochs of (duration, increment, potential, increment), then N.
vc::protocol_vector make_protocol(const std::vector<std::array<float, 4>>& epochs, float n, int& size) {
    vc::protocol_vector stim{};
    int k = 0;
    for (const auto& e : epochs)
        for (float v : e) stim[k++] = v;
    stim[k++] = n;
    size = k;
    return stim;
}

// Potential at every step of sweep j, as the engine sequences it.
std::vector<float> potentials(const vc::protocol_vector& stim, int size, int j, float swp_dur, float dt) {
    std::vector<float> v;
    vc::epoch_sequencer s;
    vc::start_epochs(s, stim, size, j, swp_dur);
    for (float t = 0; t <= swp_dur; t = t + dt) {
        vc::advance_epochs(s, stim, size, j, swp_dur, t);
        v.push_back(s.Vm);
    }
    return v;
}

}  // namespace

TEST(Protocol, ThreeEpochFamily) {
    int size;
    auto stim = make_protocol({{10, 0, -80, 0}, {50, 0, -60, 10}, {40, 0, -80, 0}}, 8, size);
    EXPECT_EQ(size, 13);
    EXPECT_EQ(vc::epoch_count(size), 3);
    EXPECT_EQ(vc::sweeps_to_run(stim, size), 8);
    EXPECT_FLOAT_EQ(vc::sweep_duration(stim, size), 100.0f);
    EXPECT_FLOAT_EQ(vc::epoch_potential(stim, 1, 0), -60.0f);
    EXPECT_FLOAT_EQ(vc::epoch_potential(stim, 1, 7), 10.0f);
    EXPECT_FALSE(vc::one_potential_per_sweep(stim, size));
    // Sweep 3 at a step of 1 ms: -80 for t <= 10, the test potential for
    // 10 < t <= 60, -80 again after.
    auto v = potentials(stim, size, 3, 100.0f, 1.0f);
    ASSERT_EQ(v.size(), 101u);
    for (int t = 0; t <= 100; ++t) {
        float expected = t <= 10 ? -80.0f : t <= 60 ? -30.0f : -80.0f;
        EXPECT_EQ(v[t], expected) << "t = " << t;
    }
}

TEST(Protocol, GrowingEpochSetsTheSweepDurationAndShortSweepsHoldTheirLastEpoch) {
    int size;
    auto stim = make_protocol({{10, 0, -80, 0}, {20, 5, 0, 0}, {10, 0, -70, 0}}, 4, size);
    EXPECT_FLOAT_EQ(vc::sweep_duration(stim, size), 55.0f);  // 10 + 35 + 10
    auto v = potentials(stim, size, 0, 55.0f, 1.0f);
    EXPECT_EQ(v[41], -70.0f);
    EXPECT_EQ(v[55], -70.0f);  // the last epoch lasts to the sweep end
}

TEST(Protocol, FractionalSweepCountRoundsUp) {
    int size;
    auto stim = make_protocol({{10, 0, -80, 0}}, 3.5f, size);
    EXPECT_EQ(vc::sweeps_to_run(stim, size), 4);
    stim[4] = 0;
    EXPECT_EQ(vc::sweeps_to_run(stim, size), 0);
    stim[4] = -2;
    EXPECT_EQ(vc::sweeps_to_run(stim, size), 0);
}

TEST(Protocol, SecondEpochOfZeroDurationHoldsOnePotentialPerSweep) {
    int size;
    auto stim = make_protocol({{30, 0, -100, 10}, {0, 0, 50, 0}}, 10, size);
    EXPECT_TRUE(vc::one_potential_per_sweep(stim, size));
    EXPECT_FLOAT_EQ(vc::sweep_duration(stim, size), 30.0f);
    for (int j = 0; j < 10; ++j) {
        auto v = potentials(stim, size, j, 30.0f, 0.5f);
        for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], -100.0f + 10.0f * j) << j << " " << i;
    }
}

TEST(Protocol, ZeroDurationEpochEndsTheProtocol) {
    int size;
    // Epoch 1 is entered after epoch 0, but epoch 2 has duration 0, so epoch
    // 1 lasts to the end and epoch 3 is never reached.
    auto stim = make_protocol({{5, 0, -80, 0}, {5, 0, -20, 0}, {0, 0, 30, 0}, {10, 0, 40, 0}}, 1, size);
    auto v = potentials(stim, size, 0, 20.0f, 1.0f);
    EXPECT_EQ(v[5], -80.0f);
    EXPECT_EQ(v[6], -20.0f);
    EXPECT_EQ(v[20], -20.0f);
}

TEST(ProtocolScreen, FieldMovesWrapOntoTheNextColumn) {
    struct Case {
        int from, key, size, to;
    } cases[] = {
        {0, tui::key_up, 13, 7},    {12, tui::key_enter, 13, 5}, {12, tui::key_down, 13, 5}, {3, tui::key_right, 13, 4},
        {0, tui::key_left, 13, 10}, {5, tui::key_home, 13, 0},   {5, tui::key_end, 13, 12},  {6, 'q', 13, 6},
        {0, tui::key_up, 5, 2},     {4, tui::key_enter, 5, 2},   {8, tui::key_right, 9, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vc::protocol_field_move(c.from, c.key, c.size), c.to)
            << "from " << c.from << " key " << c.key << " size " << c.size;
}

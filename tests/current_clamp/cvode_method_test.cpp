#include "current_clamp/cvode_method.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "current_clamp/engine.h"
#include "model/gate_table.h"
#include "passive_membrane.h"

namespace cc = current_clamp;
namespace pi = current_clamp::param_index;

namespace {

// Keeps every stored point; presses `key` at poll `key_at`; fails the write
// of point `fail_at`.
struct memory_sink final : cc::cvode_sink {
    std::vector<cc::record> records;
    std::vector<double> times;
    long polls = 0;
    long key_at = -1;
    int key = 0;
    long fail_at = -1;
    bool store(const cc::record& r, float, double t) override {
        if (long(records.size()) == fail_at) return false;
        records.push_back(r);
        times.push_back(t);
        return true;
    }
    int poll() override { return polls++ == key_at ? key : 0; }
};

// The passive membrane with method 5, its step edges at times that no step
// of a regular grid meets.
cc::param_vector passive() {
    cc::param_vector a = passive_membrane::cell(5);
    a[pi::stim_start] = 10.3f;
    a[pi::stim_end] = 29.7f;
    a[pi::allowed_change] = 0.01f;
    return a;
}

model::gate_table shipped_table() {
    model::gate_table t{};
    model::read_vmodels(t, std::string(MIRVAN_DATA_DIR) + "/vmodels.val");
    return t;
}

// A tonically firing cell (INa, IK) on the shipped table.
cc::param_vector firing_cell() {
    cc::param_vector a = passive();
    a[pi::duration] = 100;
    a[pi::stim_start] = 10;
    a[pi::stim_end] = 90;
    a[pi::stim_amplitude] = 0.8f;
    a[pi::g_Na] = 6;
    a[pi::g_K] = 2;
    a[pi::initial_Vm] = -68;
    a[pi::store_dV] = 1;
    a[pi::max_store_dt] = 0.2f;
    a[pi::allowed_change] = 5;
    a[pi::gate_selector1] = 1;
    a[pi::gate_selector2] = 2;
    a[pi::gate_selector3] = 22;
    return a;
}

cc::run_outcome run(const cc::param_vector& a, const model::gate_table& table, memory_sink& sink,
                    const cc::cvode_limits& limits = {}, cc::cvode_statistics* st = nullptr) {
    return cc::integrate_cvode(a, table, sink, cc::cvode_tolerances_for(a[pi::allowed_change]), limits, st);
}

}  // namespace

TEST(CvodeMethod, EntryFiveSelectsIt) {
    const struct {
        float entry;
        bool cvode;
    } cases[] = {{5, true},
                 {5.9f, true},
                 {4, false},
                 {0, false},
                 {6, false},
                 {3, false},
                 {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const auto& c : cases) EXPECT_EQ(cc::selects_cvode(c.entry), c.cvode) << c.entry;
}

TEST(CvodeMethod, ToleranceRuleScalesWithTheAllowedChange) {
    const struct {
        float entry;
        double rtol;
    } cases[] = {{5, 2e-5}, {0.5f, 2e-6}, {50, 2e-4}, {1e-9f, 1e-12}, {0, 1e-12}, {-3, 1e-12}, {std::nanf(""), 1e-12}};
    for (const auto& c : cases) {
        const cc::cvode_tolerances t = cc::cvode_tolerances_for(c.entry);
        EXPECT_NEAR(t.rtol, c.rtol, 1e-6 * c.rtol) << c.entry;
        EXPECT_NEAR(t.atol_V, 0.05 * t.rtol, 1e-9 * t.rtol) << c.entry;
        EXPECT_NEAR(t.atol_gate, 5e-3 * t.rtol, 1e-9 * t.rtol) << c.entry;
        EXPECT_NEAR(t.atol_Ca, 5e-9 * t.rtol, 1e-15 * t.rtol) << c.entry;
    }
}

// The stimulus edges at 10.3 and 29.7 ms are met exactly: a step across an
// edge would put the potential off the closed form by about 0.7 mV per ms
// the edge is missed by.
TEST(CvodeMethod, PassiveMembraneFollowsTheClosedFormAcrossTheStimulusEdges) {
    const cc::param_vector a = passive();
    memory_sink sink;
    const cc::run_outcome out = run(a, model::gate_table{}, sink);
    ASSERT_EQ(out.end, cc::run_end::finished);
    ASSERT_EQ(sink.records.size(), 121u);  // every 0.5 ms from 0 to 60
    for (std::size_t k = 0; k < sink.records.size(); ++k) {
        const double t = 0.5 * double(k);
        ASSERT_EQ(sink.times[k], t);
        ASSERT_EQ(sink.records[k][cc::field::t], float(t));
        EXPECT_NEAR(sink.records[k][cc::field::Vm], passive_membrane::exact_Vm(a, t), 2e-5) << "t = " << t;
    }
}

TEST(CvodeMethod, RightHandSideIsTheCellOfTheOtherMethods) {
    // Every current on; the stage of the 32-bit engine with a step far below
    // every time constant takes the increment dt times the derivative.
    const model::gate_table table = shipped_table();
    cc::param_vector a = firing_cell();
    const float g[] = {6, 0.05f, 2, 0.3f, 0.02f, 0.01f, 0.015f, 0.4f, 0.8f, 0.25f, 0.1f, 0.02f};
    for (int i = 0; i < 12; ++i) a[std::size_t(pi::g_Na + i)] = g[i];
    a[pi::H_shift] = -4;
    for (float removal : {0.02f, -0.02f}) {
        a[pi::calcium_removal] = removal;
        const cc::run_constants k = cc::make_run_constants(a, table);
        float w[cc::state_size], yr[cc::state_size] = {};
        cc::cell_state s{};
        s[0] = -35;
        for (int i = 1; i <= 21; ++i) s[std::size_t(i)] = 0.05 + 0.04 * i;
        s[cc::state_Ca] = 4e-7;
        s[cc::state_CaT] = 2e-7;
        for (int i = 0; i < cc::state_size; ++i) w[i] = float(s[std::size_t(i)]);
        for (int i = 0; i < cc::state_size; ++i) s[std::size_t(i)] = w[i];
        const float dt = 1e-5f, Istim = 0.3f;
        cc::record fields{};
        float IT = 0;
        cc::stage_memo memo;
        ASSERT_TRUE(cc::evaluate_stage(a, k, w, w, yr, dt, Istim, fields, IT, memo, true));
        cc::record mine{};
        const cc::cell_state ds = cc::cell_derivatives(a, table, s, Istim, &mine);
        for (int i = 0; i < cc::state_size; ++i) {
            const double stage = (double(yr[i]) - double(w[i])) / double(dt);
            // The stage's increment is a difference of 32-bit values.
            const double tol = 2e-3 * std::fabs(ds[std::size_t(i)]) + 4e-7 * std::fabs(w[i]) / dt;
            EXPECT_NEAR(stage, ds[std::size_t(i)], tol) << "element " << i << " removal " << removal;
        }
        // The stage forms its currents from the gates after its step, which
        // moved them by up to dt / tau (1e-4 of the way for the fastest).
        for (int f = cc::field::IC; f <= cc::field::ITs; ++f)
            EXPECT_NEAR(mine[std::size_t(f)], fields[std::size_t(f)], 2e-3 * std::fabs(fields[std::size_t(f)]) + 1e-7)
                << "field " << f;
    }
}

// The Jacobian the solver is given agrees with central differences of the
// whole right-hand side, every current on, both IT driving forces.
TEST(CvodeMethod, JacobianAgreesWithDifferencesOfTheRightHandSide) {
    const model::gate_table table = shipped_table();
    cc::param_vector a = firing_cell();
    const float g[] = {6, 0.05f, 2, 0.3f, 0.02f, 0.01f, 0.015f, 0.4f, 0.8f, 0.25f, 0.1f, 0.02f};
    for (int i = 0; i < 12; ++i) a[std::size_t(pi::g_Na + i)] = g[i];
    for (float removal : {0.02f, -0.02f}) {
        a[pi::calcium_removal] = removal;
        cc::cell_state s{};
        s[0] = -35;
        for (int i = 1; i <= 21; ++i) s[std::size_t(i)] = 0.05 + 0.04 * i;
        s[cc::state_Ca] = 4e-7;
        s[cc::state_CaT] = 2e-7;
        const cc::cell_matrix J = cc::cell_jacobian(a, table, s, 0.3);
        for (int col = 0; col < cc::state_size; ++col) {
            const double h = col == 0 ? 1e-4 : col >= cc::state_Ca ? 1e-9 : 1e-6;  // mV, mol/l, 1
            cc::cell_state up = s, down = s;
            up[std::size_t(col)] += h;
            down[std::size_t(col)] -= h;
            const cc::cell_state fu = cc::cell_derivatives(a, table, up, 0.3),
                                 fd = cc::cell_derivatives(a, table, down, 0.3);
            for (int row = 0; row < cc::state_size; ++row) {
                const double want = (fu[std::size_t(row)] - fd[std::size_t(row)]) / (2 * h);
                const double got = J[std::size_t(row)][std::size_t(col)];
                // A pool's column is a difference over a tiny step of large
                // derivatives: both sides carry some rounding there.
                const double rel = col >= cc::state_Ca ? 1e-3 : 1e-4;
                EXPECT_NEAR(got, want,
                            rel * std::fabs(want) + 1e-6 * std::fabs(J[std::size_t(row)][std::size_t(row)]) + 1e-9)
                    << "row " << row << " column " << col << " removal " << removal;
            }
        }
    }
}

// Storing: by the potential change of entry 24, by the time of entry 25,
// and at every step's end when entry 25 is 0.
TEST(CvodeMethod, StoringRule) {
    const model::gate_table table = shipped_table();
    const struct {
        const char* name;
        float store_dV, store_dt;
    } cases[] = {{"potential", 1, 1000}, {"time", 1000, 0.25f}, {"both", 2, 0.5f}, {"every step", 1000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cc::param_vector a = firing_cell();
        a[pi::store_dV] = c.store_dV;
        a[pi::max_store_dt] = c.store_dt;
        memory_sink sink;
        cc::cvode_statistics st;
        ASSERT_EQ(run(a, table, sink, {}, &st).end, cc::run_end::finished);
        ASSERT_GT(sink.records.size(), 20u);
        EXPECT_EQ(sink.times.front(), 0.0);
        EXPECT_EQ(sink.times.back(), 100.0);
        for (std::size_t k = 1; k + 1 < sink.records.size(); ++k) {
            const double dt = sink.times[k] - sink.times[k - 1];
            const double dV = std::fabs(double(sink.records[k][1]) - double(sink.records[k - 1][1]));
            ASSERT_GT(dt, 0) << "record " << k;
            if (c.store_dt > 0) {
                ASSERT_LE(dt, c.store_dt + 1e-9) << "record " << k;
            }
            // A point stored by the potential is where the change just
            // exceeds entry 24; one stored by time is not later than due.
            const bool by_time = std::fabs(dt - c.store_dt) < 1e-9;
            if (!by_time && c.store_dt > 0) {
                ASSERT_GT(dV, c.store_dV - 1e-4) << "record " << k << " at " << sink.times[k];
                ASSERT_LT(dV, c.store_dV + 1e-3) << "record " << k << " at " << sink.times[k];
            }
            if (c.store_dV < 1000) {
                ASSERT_LT(dV, c.store_dV + 1e-3) << "record " << k;
            }
        }
        if (c.store_dt == 0) {
            EXPECT_EQ(long(sink.records.size()), st.steps + 1);  // t = 0 and each step's end
        }
        // The gate and calcium fields come from the stored state.
        for (const cc::record& r : sink.records) {
            ASSERT_GE(r[cc::field::gate1], 0.0f);
            ASSERT_LE(r[cc::field::gate1], 1.0f);
            ASSERT_FLOAT_EQ(r[cc::field::gate3], 5e-8f);  // no IL: the main pool stays at its floor
            ASSERT_FLOAT_EQ(r[cc::field::Ca_i], 0.05f);
        }
    }
}

TEST(CvodeMethod, FiresLikeTheOtherMethods) {
    const model::gate_table table = shipped_table();
    cc::param_vector a = firing_cell();
    memory_sink sink;
    ASSERT_EQ(run(a, table, sink).end, cc::run_end::finished);
    int spikes = 0;
    for (std::size_t k = 1; k < sink.records.size(); ++k)
        if (sink.records[k - 1][1] < 0 && sink.records[k][1] >= 0) ++spikes;
    EXPECT_GE(spikes, 5);
    for (const cc::record& r : sink.records) {
        ASSERT_GT(r[1], -110.0f);
        ASSERT_LT(r[1], 60.0f);
    }
}

// Each way a run can fail ends it with the cause and the time, keeping the
// points stored so far.
TEST(CvodeMethod, FailuresEndTheRunWithTheirCause) {
    const model::gate_table table = shipped_table();
    model::gate_table nan_table = table;
    nan_table[3][0] = std::numeric_limits<float>::quiet_NaN();  // mK's alpha
    const struct {
        const char* name;
        const model::gate_table* table;
        cc::cvode_limits limits;
        long fail_write_at;
        cc::run_fault fault;
        const char* message;
    } cases[] = {
        {"too much work",
         &table,
         {3, 7, 0, cc::step_control::max_records},
         -1,
         cc::run_fault::solver,
         "CVODE: too much work"},
        {"error test failures",
         &table,
         {500000, 2, 0.5, cc::step_control::max_records},
         -1,
         cc::run_fault::solver,
         "CVODE: repeated error test failures"},
        {"right-hand side not a number",
         &nan_table,
         {},
         -1,
         cc::run_fault::solver,
         "CVODE: right-hand side not a number"},
        {"write error", &table, {}, 5, cc::run_fault::write_error, "ccresult.arr"},
        {"too many points", &table, {500000, 7, 0, 40}, -1, cc::run_fault::too_many_points, "points stored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cc::param_vector a = firing_cell();
        a[pi::max_store_dt] = 1000;
        memory_sink sink;
        sink.fail_at = c.fail_write_at;
        const cc::run_outcome out = run(a, *c.table, sink, c.limits);
        EXPECT_EQ(out.end, cc::run_end::fault);
        EXPECT_EQ(out.fault, c.fault);
        EXPECT_GE(out.fault_time, 0);
        EXPECT_LT(out.fault_time, 100);
        EXPECT_GE(sink.records.size(), 1u);  // the point at t = 0
        const std::string m = cc::fault_message(out);
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
        EXPECT_NE(m.find("at t = "), std::string::npos) << m;
        EXPECT_LE(m.size(), 80u) << m;
    }
}

TEST(CvodeMethod, KeysStopTheRun) {
    const model::gate_table table = shipped_table();
    const struct {
        int key;
        cc::run_end end;
    } cases[] = {{'R', cc::run_end::stop_R},
                 {27, cc::run_end::stop_R},
                 {'p', cc::run_end::stop_P},
                 {'Q', cc::run_end::quit},
                 {'x', cc::run_end::finished}};
    for (const auto& c : cases) {
        memory_sink sink;
        sink.key_at = 50;
        sink.key = c.key;
        const cc::run_outcome out = run(firing_cell(), table, sink);
        EXPECT_EQ(out.end, c.end) << "key " << c.key;
        if (c.end != cc::run_end::finished) {
            EXPECT_EQ(sink.polls, 51) << "key " << c.key;
            EXPECT_LT(sink.times.back(), 100.0) << "key " << c.key;
        }
    }
}

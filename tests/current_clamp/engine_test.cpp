#include "current_clamp/engine_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/gate_table.h"
#include "model/kinetics.h"
#include "passive_membrane.h"

namespace cc = current_clamp;
namespace pi = current_clamp::param_index;

namespace {

// Keeps every stored point; presses `key` at attempt `key_at`.
struct memory_sink {
    std::vector<cc::record> records;
    long polls = 0;
    long key_at = -1;
    int key = 0;
    bool store(const cc::record& r, float, double) {
        records.push_back(r);
        return true;
    }
    int poll() { return polls++ == key_at ? key : 0; }
};

// A gate table in which gate 16 (the IH form) has a time constant of 50 ms at
// every potential and a Boltzmann steady state around -107 mV.
model::gate_table constant_tau_table() {
    model::gate_table t{};
    t[16] = {100, 0, 0, 0, 0, 0, -107, 3};
    return t;
}

model::gate_table shipped_table() {
    model::gate_table t{};
    model::read_vmodels(t, std::string(MIRVAN_DATA_DIR) + "/vmodels.val");
    return t;
}

// A tonically firing cell on the shipped table.
cc::param_vector firing_cell(int method) {
    cc::param_vector a = passive_membrane::cell(method);
    a[pi::duration] = 100;
    a[pi::stim_start] = 10;
    a[pi::stim_end] = 90;
    a[pi::stim_amplitude] = 0.8f;
    a[pi::g_Na] = 6;
    a[pi::g_K] = 2;
    a[pi::g_Kleak] = 0.01f;
    a[pi::g_Naleak] = 0.002f;
    a[pi::initial_Vm] = -68;
    a[pi::store_dV] = 0;  // every accepted step that moves the potential is stored
    a[pi::max_store_dt] = 0.2f;
    a[pi::allowed_change] = 5;
    a[pi::gate_selector1] = 1;
    a[pi::gate_selector2] = 2;
    a[pi::gate_selector3] = 3;
    return a;
}

}  // namespace

TEST(Engine, PassiveMembraneFollowsTheClosedFormWithEveryMethod) {
    const model::gate_table table{};
    for (int method : {1, 2, 3}) {
        SCOPED_TRACE("method " + std::to_string(method));
        cc::param_vector a = passive_membrane::cell(method);
        memory_sink sink;
        cc::run_outcome out = cc::integrate(a, table, sink);
        EXPECT_EQ(out.end, cc::run_end::finished);
        ASSERT_GT(sink.records.size(), 50u);
        double worst = 0;
        for (const cc::record& r : sink.records) {
            if (r[0] > a[pi::duration]) continue;  // the last step ends after the run
            worst = std::max(worst, std::fabs(double(r[1]) - passive_membrane::exact_Vm(a, r[0])));
        }
        EXPECT_LT(worst, 0.05) << "mV";
    }
}

TEST(Engine, EveryAcceptedEulerStepIsOneRelaxationStep) {
    // With entry 25 = 0 every accepted step is stored and the step never grows
    // from 0.005 ms; the stimulus is on from the start to past the end.
    cc::param_vector a = passive_membrane::cell(1);
    a[pi::max_store_dt] = 0;
    a[pi::duration] = 5;
    a[pi::stim_start] = 0;
    a[pi::stim_end] = 100;
    memory_sink sink;
    cc::integrate(a, model::gate_table{}, sink);
    const double g = 0.012, tau = 0.29 / g;
    const double rest = (-105.0 * 0.01 + 41.0 * 0.002) / g;
    ASSERT_GT(sink.records.size(), 900u);
    for (std::size_t n = 1; n < sink.records.size(); ++n) {
        const double t0 = sink.records[n - 1][0], t1 = sink.records[n][0];
        if (t1 > 4.99) break;  // the step that lands on the end is cut short
        const double target = rest + 0.2 / g;
        const double r = 0.005 / tau;  // the step stays at 0.005 ms
        const double expected = sink.records[n - 1][1] + r * (target - sink.records[n - 1][1]);
        ASSERT_NEAR(sink.records[n][1], expected, 2e-5) << "record " << n << " at t = " << t1;
        ASSERT_NEAR(t1 - t0, 0.005, 1e-5) << "record " << n;
    }
}

TEST(Engine, SingleGateRelaxesExponentially) {
    const model::gate_table table = constant_tau_table();
    cc::param_vector a{};
    a[pi::duration] = 200;
    a[pi::stim_start] = 10;
    a[pi::stim_end] = 1000;
    a[pi::stim_amplitude] = -50;  // nA: V from -105 to -110 mV within 0.1 ms
    a[pi::g_H] = 1e-6f;           // the gate's current is negligible
    a[pi::g_Kleak] = 10;
    a[pi::initial_Vm] = -105;
    a[pi::temperature] = 23.5f;
    a[pi::store_dV] = 1000;
    a[pi::max_store_dt] = 0.5f;
    a[pi::allowed_change] = 1;
    a[pi::method] = 3;
    a[pi::gate_selector1] = 16;
    memory_sink sink;
    cc::integrate(a, table, sink);
    auto inf = [](double V) { return 1.0 / (1.0 + std::exp((V + 107.0) / 3.0)); };
    ASSERT_FALSE(sink.records.empty());
    EXPECT_NEAR(sink.records[0][cc::field::gate1], inf(-105), 1e-6);
    int checked = 0;
    for (const cc::record& r : sink.records) {
        if (r[0] < 12 || r[0] > 200) continue;
        double expected = inf(-110) + (inf(-105) - inf(-110)) * std::exp(-(r[0] - 10.0) / 50.0);
        ASSERT_NEAR(r[cc::field::gate1], expected, 2e-3) << "t = " << r[0];
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

TEST(Engine, RecordsOfAFiringCell) {
    const model::gate_table table = shipped_table();
    for (int method : {1, 2, 3}) {
        SCOPED_TRACE("method " + std::to_string(method));
        cc::param_vector a = firing_cell(method);
        memory_sink sink;
        cc::run_outcome out = cc::integrate(a, table, sink);
        ASSERT_EQ(out.end, cc::run_end::finished);
        const auto& rec = sink.records;
        ASSERT_GT(rec.size(), 100u);
        // The first record: time 0, the initial potential, gates at their
        // steady state for it.
        EXPECT_EQ(rec[0][cc::field::t], 0.0f);
        EXPECT_EQ(rec[0][cc::field::Vm], -68.0f);
        model::gate_context ctx = model::current_clamp_context(23.5f, 0, 5e-8f);
        EXPECT_FLOAT_EQ(rec[0][cc::field::gate1], model::evaluate_gate(1, -68.0f, table, ctx).inf);
        EXPECT_FLOAT_EQ(rec[0][cc::field::gate3], model::evaluate_gate(3, -68.0f, table, ctx).inf);
        // Time increases; switched-off currents are 0; the main pool stays at
        // its floor without IL.
        bool landed_start = false, landed_end = false;
        int spikes = 0;
        for (std::size_t n = 1; n < rec.size(); ++n) {
            ASSERT_GT(rec[n][0], rec[n - 1][0]) << n;
            for (int f : {cc::field::IC, cc::field::IH, cc::field::IT, cc::field::IA, cc::field::IL, cc::field::IK2,
                          cc::field::IM, cc::field::IAHP, cc::field::INap, cc::field::ITs})
                ASSERT_EQ(rec[n][f], 0.0f) << "field " << f << " record " << n;
            ASSERT_FLOAT_EQ(rec[n][cc::field::Ca_i], 0.05f) << n;
            landed_start |= rec[n][0] == 10.0f;
            landed_end |= rec[n][0] == 90.0f;
            if (rec[n - 1][1] < 0 && rec[n][1] >= 0) ++spikes;
        }
        EXPECT_TRUE(landed_start);
        EXPECT_TRUE(landed_end);
        EXPECT_GE(spikes, 3) << "the cell should fire tonically under the step";
        EXPECT_LE(rec[rec.size() - 2][0], 100.0f);
        EXPECT_GT(rec.back()[0], 100.0f);
    }
}

TEST(Engine, RunsRepeatBitForBit) {
    const model::gate_table table = shipped_table();
    cc::param_vector a = firing_cell(3);
    a[pi::g_L] = 0.05f;
    a[pi::g_AHP] = 0.2f;
    a[pi::calcium_removal] = 0.01f;
    memory_sink first, second;
    cc::integrate(a, table, first);
    cc::integrate(a, table, second);
    ASSERT_EQ(first.records.size(), second.records.size());
    for (std::size_t n = 0; n < first.records.size(); ++n)
        for (int f = 0; f < cc::record_fields; ++f)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(first.records[n][f]),
                      std::bit_cast<std::uint32_t>(second.records[n][f]))
                << "record " << n << " field " << f;
}

TEST(Engine, CalciumPoolRules) {
    const model::gate_table table = shipped_table();
    struct row {
        const char* what;
        float removal;
        bool rises;
    } cases[] = {{"removal 0: the pool only fills", 0.0f, true}, {"removal 0.05/ms", 0.05f, false}};
    for (const row& c : cases) {
        SCOPED_TRACE(c.what);
        cc::param_vector a = firing_cell(2);
        a[pi::g_L] = 0.1f;
        a[pi::calcium_removal] = c.removal;
        memory_sink sink;
        cc::integrate(a, table, sink);
        float top = 0;
        for (std::size_t n = 1; n < sink.records.size(); ++n) {
            const float ca = sink.records[n][cc::field::Ca_i];
            ASSERT_GE(ca, 0.05f * (1 - 1e-6f)) << "the floor holds";
            if (c.rises) {
                ASSERT_GE(ca, sink.records[n - 1][cc::field::Ca_i]) << n;
            }
            top = std::max(top, ca);
        }
        EXPECT_GT(top, 0.06f) << "IL raises the main pool";
        if (!c.rises) {
            EXPECT_LT(sink.records.back()[cc::field::Ca_i], top);
        }
    }
}

TEST(Engine, KeysStopTheRun) {
    struct row {
        int key;
        cc::run_end end;
    } cases[] = {{'r', cc::run_end::stop_R},
                 {27, cc::run_end::stop_R},
                 {'P', cc::run_end::stop_P},
                 {'q', cc::run_end::quit},
                 {'x', cc::run_end::finished}};
    for (const row& c : cases) {
        SCOPED_TRACE(c.key);
        cc::param_vector a = passive_membrane::cell(1);
        memory_sink sink;
        sink.key_at = 100;
        sink.key = c.key;
        cc::run_outcome out = cc::integrate(a, model::gate_table{}, sink);
        EXPECT_EQ(out.end, c.end);
        if (c.end != cc::run_end::finished) {
            EXPECT_EQ(out.attempts, 101);
        }
    }
}

TEST(Engine, DegenerateParametersEndTheRunInsteadOfHanging) {
    struct row {
        const char* what;
        int entry;
        float value;
        cc::run_fault fault;
    } cases[] = {
        {"no conductance at all", pi::g_Kleak, 0.0f, cc::run_fault::zero_conductance},
        {"allowed change 0", pi::allowed_change, 0.0f, cc::run_fault::step_underflow},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.what);
        cc::param_vector a = passive_membrane::cell(1);
        a[c.entry] = c.value;
        if (c.entry == pi::g_Kleak) a[pi::g_Naleak] = 0;
        memory_sink sink;
        cc::run_outcome out = cc::integrate(a, model::gate_table{}, sink);
        EXPECT_EQ(out.end, cc::run_end::fault);
        EXPECT_EQ(out.fault, c.fault);
    }
}

TEST(Engine, ARunEndsWhenItHasStoredTooManyPoints) {
    // Entry 25 = 0: every accepted step is stored and the step never grows.
    cc::param_vector a = passive_membrane::cell(1);
    a[pi::max_store_dt] = 0;
    memory_sink sink;
    cc::run_outcome out = cc::integrate(a, model::gate_table{}, sink, 500);
    EXPECT_EQ(out.end, cc::run_end::fault);
    EXPECT_EQ(out.fault, cc::run_fault::too_many_points);
    EXPECT_EQ(sink.records.size(), 500u);
    EXPECT_EQ(out.stored, 500);
}

TEST(Engine, MethodOutsideTheThreeKeepsThePotentialWhileTimeAdvances) {
    for (float method : {0.0f, 4.0f, 9.0f}) {
        SCOPED_TRACE(method);
        cc::param_vector a = passive_membrane::cell(1);
        a[pi::method] = method;
        memory_sink sink;
        cc::run_outcome out = cc::integrate(a, model::gate_table{}, sink);
        EXPECT_EQ(out.end, cc::run_end::finished);
        ASSERT_FALSE(sink.records.empty());
        for (const cc::record& r : sink.records) ASSERT_EQ(r[1], -70.0f);
        EXPECT_GT(sink.records.back()[0], a[pi::duration]);
    }
}

TEST(Engine, FirstRecordHoldsTheCurrentsOfTheSteadyStatePass) {
    // The steady-state pass forms each conductance from the gates after its
    // relaxation step, which lands every gate on its steady state; so the
    // first record's currents are the steady-state currents at the initial
    // potential (not 0), and the capacitive current is about 0.
    const model::gate_table table = shipped_table();
    cc::param_vector a = firing_cell(1);
    memory_sink sink;
    cc::integrate(a, table, sink);
    ASSERT_FALSE(sink.records.empty());
    const cc::record& r = sink.records[0];
    model::gate_context ctx = model::current_clamp_context(23.5f, 0, 5e-8f);
    const double V = -68.0;
    const double m = model::evaluate_gate(1, -68.0f, table, ctx).inf,
                 h = model::evaluate_gate(2, -68.0f, table, ctx).inf;
    const double n = model::evaluate_gate(3, -68.0f, table, ctx).inf;
    EXPECT_FLOAT_EQ(r[cc::field::INa], float(6.0 * m * m * m * h * (V - 41.0)));
    EXPECT_FLOAT_EQ(r[cc::field::IK], float(2.0 * n * n * n * n * (V + 105.0)));
    EXPECT_NE(r[cc::field::INa], 0.0f);
    EXPECT_LT(std::fabs(r[cc::field::Icap]), 1e-15f);
}

// At a fixed state (a stage of step 1e-30 ms leaves every gate and pool where
// it is) every current the engine stores is the current of model/ at that
// state, exactly, and the current of the written-out formula with this
// program's reversal potentials and calcium constants, to rounding.
TEST(Engine, StageCurrentsAtAFixedStateAreTheModelCurrents) {
    const model::gate_table table = shipped_table();
    for (bool linear_IT : {false, true}) {
        SCOPED_TRACE(linear_IT ? "linear IT" : "constant-field IT");
        cc::param_vector a{};
        const float strengths[] = {6.0f, 0.05f, 2.0f, 0.5f, 0.1f, 0.05f, 0.05f, 0.5f, 0.5f, 0.05f, 0.2f, 0.2f};
        for (int i = 0; i < 12; ++i) a[pi::g_Na + i] = strengths[i];
        a[pi::g_Kleak] = 0.01f;
        a[pi::g_Naleak] = 0.002f;
        a[pi::temperature] = 30.0f;
        a[pi::H_shift] = 3.0f;
        a[pi::calcium_removal] = linear_IT ? -0.02f : 0.02f;
        const cc::run_constants k = cc::make_run_constants(a, table);
        const float V = -37.0f;
        float y0[cc::state_size] = {}, w[cc::state_size] = {}, yr[cc::state_size] = {};
        w[0] = y0[0] = V;
        for (int g = 1; g <= 21; ++g) w[g] = y0[g] = std::fmod(0.137f * float(g) + 0.3f, 1.0f);
        y0[cc::state_Ca] = w[cc::state_Ca] = 2e-7f;
        y0[cc::state_CaT] = w[cc::state_CaT] = 3e-7f;
        cc::record plotnums{};
        float IT = 0;
        cc::stage_memo memo;
        ASSERT_TRUE(cc::evaluate_stage(a, k, y0, w, yr, 1e-30f, 0.0f, plotnums, IT, memo, true));
        for (int g = 1; g < cc::state_size; ++g)
            ASSERT_EQ(yr[g], w[g]) << "a step of 1e-30 ms moves nothing: element " << g;

        // model/ at the state.
        const float fdrt = model::fdrt_of(30.0f);
        const model::current_shares s = model::shares_of(table);
        const float phi = model::permnorm(V, fdrt, 2e-7f, model::cc_Ca_o);
        const float phiT = model::permnorm(V, fdrt, 3e-7f, model::cc_Ca_o);
        const double ECa_T = model::ECa_T(model::cc_Ca_o, 3e-7f);
        auto I = [&](model::current_id c, int entry, double drive) {
            return float(model::cc_conductance(c, a[entry], w, s) * drive);
        };
        auto ohmic = [&](model::current_id c, int entry) {
            return I(c, entry, model::ohmic_driving_force(c, V, model::cc_reversal));
        };
        // The written-out formulas: EK -105, EK2 -80, ENa 41, EH -40, Ca_o 0.002,
        // ECa_T 30 log10(Ca_o / Ca_iT), shares from rows 7 and 8.
        const double fa = 1.0 - double(table[7][model::pF]), f1 = table[8][model::pF];
        auto m = [&](int g) { return double(w[g]); };
        auto Phi = [&](double c) {
            const double z = 2.0 * V / 1000.0 * (96480.0 / (8.314 * (30.0 + 273.0)));
            return 2.0 * z * 96480.0 * (c - 0.002 * std::exp(-z)) / (1.0 - std::exp(-z)) / 1000.0;
        };
        const double Vd = V;
        struct row {
            const char* name;
            int fld;
            float model_value;
            double formula;
        } cases[] = {
            {"INa", cc::field::INa, ohmic(model::INa_id, pi::g_Na), 6.0 * std::pow(m(1), 3) * m(2) * (Vd - 41)},
            {"INap", cc::field::INap, ohmic(model::INap_id, pi::g_Nap), 0.05 * m(18) * (Vd - 41)},
            {"IK", cc::field::IK, ohmic(model::IK_id, pi::g_K), 2.0 * std::pow(m(3), 4) * (Vd + 105)},
            {"IK2", cc::field::IK2, ohmic(model::IK2_id, pi::g_K2),
             0.5 * (fa * m(4) * m(6) + (1 - fa) * m(5) * m(7)) * (Vd + 80)},
            {"IT", cc::field::IT, linear_IT ? I(model::IT_id, pi::g_T, Vd - ECa_T) : I(model::IT_id, pi::g_T, phiT),
             0.1 * m(12) * m(12) * m(13) * (linear_IT ? Vd - 30.0 * std::log10(0.002 / double(3e-7f)) : Phi(3e-7))},
            {"ITs", cc::field::ITs, I(model::ITs_id, pi::g_Ts, phi), 0.05 * m(19) * m(19) * m(20) * Phi(2e-7)},
            {"IL", cc::field::IL, I(model::IL_id, pi::g_L, phi), 0.05 * m(15) * m(15) * Phi(2e-7)},
            {"IC", cc::field::IC, ohmic(model::IC_id, pi::g_C), 0.5 * m(14) * (Vd + 105)},
            {"IA", cc::field::IA, ohmic(model::IA_id, pi::g_A),
             0.5 * (f1 * std::pow(m(8), 4) * m(10) + (1 - f1) * std::pow(m(9), 4) * m(11)) * (Vd + 105)},
            {"IH", cc::field::IH, ohmic(model::IH_id, pi::g_H), 0.05 * m(16) * (Vd + 40)},
            {"IM", cc::field::IM, ohmic(model::IM_id, pi::g_M), 0.2 * m(17) * (Vd + 105)},
            {"IAHP", cc::field::IAHP, ohmic(model::AHP_id, pi::g_AHP), 0.2 * m(21) * m(21) * (Vd + 105)},
        };
        for (const row& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_NE(plotnums[c.fld], 0.0f);
            EXPECT_EQ(plotnums[c.fld], c.model_value);
            EXPECT_NEAR(plotnums[c.fld], c.formula, 1e-5 * std::fabs(c.formula));
        }
        EXPECT_EQ(IT, plotnums[cc::field::IT]);
    }
}

// A cell held far beyond any physiological potential (sag.cc at 8 nA settles
// near +477 mV) drives the IH gate to a subnormal value, whose last digit
// alone is a relative change of 5 %: with it in the step control the run
// took millions of attempts of about 1e-5 ms. Subnormal values count as zero
// there, and the run ends in some thousands of attempts.
TEST(Engine, ACellHeldFarBeyondPhysiologicalPotentialsDoesNotCrawl) {
    cc::param_vector a{};
    std::string comment;
    const std::string path = std::string(MIRVAN_DATA_DIR) + "/sag.cc";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    cc::apply_cc_file(cc::parse_cc_file(text), a, comment);
    a[pi::holding] = 8;
    a[pi::gate_selector1] = 16;  // mH
    memory_sink sink;
    sink.key_at = 200000;  // R after that many attempts: a crawl stops there
    sink.key = 'R';
    const cc::run_outcome out = cc::integrate(a, shipped_table(), sink);
    EXPECT_EQ(out.end, cc::run_end::finished);
    EXPECT_LT(out.attempts, 100000);
    ASSERT_FALSE(sink.records.empty());
    EXPECT_GT(sink.records.back()[cc::field::t], a[pi::duration]);
    EXPECT_GT(sink.records.back()[cc::field::Vm], 400.0f);

    // The control itself: a subnormal gate takes no part, a normal one does.
    cc::run_constants k{};
    k.live_count = 2;
    k.live[0] = 0;
    k.live[1] = 16;
    float y0[cc::state_size] = {}, w[cc::state_size] = {};
    y0[16] = 2.8e-44f;
    w[16] = 2.66e-44f;
    EXPECT_EQ(cc::largest_change(k, y0, w), 0.0f);
    y0[16] = 2e-38f;
    w[16] = 1.9e-38f;
    EXPECT_NEAR(cc::largest_change(k, y0, w), 0.05f, 1e-6f);
}

#include "model/kinetics.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "reference_model.h"
#include "table_fixture.h"

namespace {

using model::evaluate_gate;
using model::gate_context;
using model::gate_table;

// Agreement to within 32-bit rounding: a few units in the last place.
::testing::AssertionResult near_float(float got, reference::real want) {
    const reference::real tol = 4.0L * FLT_EPSILON * std::fabs(want) + 1e-30L;
    if (std::isfinite(got) && std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " vs " << static_cast<double>(want);
}

gate_context cc_context(float T, float s_H, float Ca) { return model::current_clamp_context(T, s_H, Ca); }

// Potentials of the comparison grid: a regular grid plus every column value
// of the table that is a branch point, a guard point or a half-activation.
std::vector<float> potentials(const gate_table& t) {
    std::vector<float> v;
    for (float V = -120.0f; V <= 60.0f; V += 0.75f) v.push_back(V);
    for (int r = 1; r <= model::gate_count; ++r)
        for (float p : t[static_cast<std::size_t>(r)])
            if (p >= -120.0f && p <= 60.0f) {
                v.push_back(p);
                v.push_back(-p);
            }
    return v;
}

TEST(Kinetics, EveryGateAgreesWithAnIndependentEvaluation) {
    const gate_table t = test_support::table_of(test_support::shipped_records());
    const std::vector<float> Vs = potentials(t);
    struct program {
        const char* name;
        float s_T, s_H, Ca;
    };
    const program programs[] = {{"voltage clamp", 3.5f, 0.0f, 1e-8f}, {"current clamp", 0.0f, -6.0f, 3e-6f}};
    for (float T : {6.0f, 23.5f, 33.5f, 40.0f}) {
        for (const program& p : programs) {
            const gate_context ctx = p.s_T != 0.0f ? model::voltage_clamp_context(T) : cc_context(T, p.s_H, p.Ca);
            reference::context rc;
            rc.T = T;
            rc.s_T = p.s_T;
            rc.s_H = p.s_H;
            rc.Ca = p.Ca;
            for (int g = 1; g <= model::gate_count; ++g) {
                for (float V : Vs) {
                    const model::gate_value got = evaluate_gate(g, V, t, ctx);
                    const reference::value want = reference::gate(g, V, t, rc);
                    EXPECT_TRUE(near_float(got.inf, want.inf))
                        << p.name << " gate " << g << " inf at V " << V << " T " << T;
                    EXPECT_TRUE(near_float(got.tau, want.tau))
                        << p.name << " gate " << g << " tau at V " << V << " T " << T;
                }
            }
        }
    }
}

// The double-precision kinetics keep every digit the independent evaluation
// has: they agree with it far beyond 32-bit rounding (the only 32-bit value
// inside is row 6's time constant, which row 7 takes over below its column A
// as the 32-bit programs keep it; the double version keeps it in double).
TEST(Kinetics, DoublePrecisionGatesAgreeWithAnIndependentEvaluation) {
    const gate_table t = test_support::table_of(test_support::shipped_records());
    const std::vector<float> Vs = potentials(t);
    for (float T : {6.0f, 23.5f, 36.0f}) {
        const float Ca = 3e-6f;
        const gate_context ctx = cc_context(T, -6.0f, Ca);
        reference::context rc;
        rc.T = T;
        rc.s_H = -6.0f;
        rc.Ca = Ca;
        for (int g = 1; g <= model::gate_count; ++g) {
            for (float V : Vs) {
                const model::gate_value_double got = model::evaluate_gate_double(g, V, Ca, t, ctx);
                const reference::value want = reference::gate(g, V, t, rc);
                // The reference forms the calcium rates of rows 14 and 21 from
                // a 32-bit product; at a guard point of a linear term
                // u / (1 - exp(-u / s)) both lose digits to cancellation.
                bool near_guard = false;
                for (float p : t[static_cast<std::size_t>(g)])
                    near_guard = near_guard || std::fabs(V + p) < 1e-3f || std::fabs(V - p) < 1e-3f;
                const bool row7_below = g == 7 && V < t[7][0];
                const double rel = near_guard ? 1e-6 : (row7_below || g == 14 || g == 21) ? 4.0 * FLT_EPSILON : 1e-9;
                EXPECT_NEAR(got.inf, double(want.inf), rel * std::fabs(double(want.inf)) + 1e-300)
                    << "gate " << g << " inf at V " << V << " T " << T;
                EXPECT_NEAR(got.tau, double(want.tau), rel * std::fabs(double(want.tau)))
                    << "gate " << g << " tau at V " << V << " T " << T;
            }
        }
    }
    // A potential between two 32-bit values is not rounded to either.
    const gate_context ctx = cc_context(23.5f, 0.0f, 5e-8f);
    const double V = -50.0 + 1e-9;
    EXPECT_NE(model::evaluate_gate_double(1, V, 5e-8, t, ctx).inf,
              model::evaluate_gate_double(1, -50.0, 5e-8, t, ctx).inf);
}

TEST(Kinetics, ShippedTableIsWellFormedOverThePhysiologicalRange) {
    const gate_table t = test_support::table_of(test_support::shipped_records());
    for (float T = 6.0f; T <= 40.0f; T += 1.0f) {
        for (float Ca : {5e-8f, 1e-7f, 1e-6f, 1e-5f}) {
            const gate_context ctx = cc_context(T, 0.0f, Ca);
            const gate_context vc = model::voltage_clamp_context(T);
            for (float V = -120.0f; V <= 60.0f; V += 0.5f) {
                for (int g = 1; g <= model::gate_count; ++g) {
                    const bool calcium = g == model::g_mC || g == model::g_mAHP;
                    if (!calcium && Ca != 5e-8f) continue;
                    for (const gate_context* c : {&ctx, &vc}) {
                        if (calcium && c == &vc) continue;
                        const model::gate_value v = evaluate_gate(g, V, t, *c);
                        EXPECT_TRUE(v.inf >= 0.0f && v.inf <= 1.0f)
                            << "gate " << g << " inf " << v.inf << " at V " << V << " T " << T << " Ca " << Ca;
                        EXPECT_TRUE(std::isfinite(v.tau) && v.tau > 0.0f)
                            << "gate " << g << " tau " << v.tau << " at V " << V << " T " << T << " Ca " << Ca;
                    }
                }
            }
        }
    }
}

TEST(Kinetics, TemperatureFactors) {
    const model::temperature_factors at_ref = model::temperature_compensation(23.5f);
    EXPECT_EQ(at_ref.temp_comp, 1.0f);
    EXPECT_EQ(at_ref.temp_comp_taum, 1.0f);
    EXPECT_EQ(at_ref.temp_comp_tauh, 1.0f);
    const model::temperature_factors warm = model::temperature_compensation(33.5f);
    EXPECT_FLOAT_EQ(warm.temp_comp, 3.0f);
    EXPECT_FLOAT_EQ(warm.temp_comp_taum, 3.55f);
    EXPECT_FLOAT_EQ(warm.temp_comp_tauh, 2.8f);

    // Ten degrees warmer: phi-scaled taus / 3, T-type activation / 3.55,
    // T-type inactivation / 2.8; steady states unchanged.
    const gate_table t = test_support::table_of(test_support::shipped_records());
    const gate_context c0 = model::voltage_clamp_context(23.5f), c1 = model::voltage_clamp_context(33.5f);
    for (int g = 1; g <= model::gate_count; ++g) {
        if (g == model::g_hK2B) continue;  // phi enters twice below column A (tested below)
        const float divisor = g == model::g_mT ? 3.55f : g == model::g_hT ? 2.8f : 3.0f;
        for (float V : {-90.0f, -40.0f, 10.0f}) {
            const model::gate_value a = evaluate_gate(g, V, t, c0), b = evaluate_gate(g, V, t, c1);
            EXPECT_NEAR(b.tau, a.tau / divisor, 1e-6f * a.tau) << "gate " << g << " V " << V;
            EXPECT_EQ(b.inf, a.inf) << "gate " << g << " V " << V;
        }
    }
}

// A small table whose rows sit on the branch and guard points.
gate_table edge_table() {
    gate_table t{};
    t[1] = {0.32f, 50.0f, 4.0f, -0.28f, 23.0f, 5.0f, 0, 0};
    t[4] = {81.0f, 25.6f, -132.0f, -18.0f, 9.9f, 1.0f, -43.0f, -17.0f};
    t[5] = t[4];
    t[5][model::pF] = 4.0f;
    t[6] = {1329.0f, 200.0f, -130.0f, -7.1f, 120.0f, 0, -58.0f, 10.6f};
    t[7] = {-70.0f, 8900.0f, 0, 0, 0, 0.4f, -58.0f, 10.6f};
    t[10] = {-46.0f, 5.0f, -238.0f, -37.5f, -63.0f, 19.0f, -78.0f, 6.0f};
    t[12] = {-132.0f, -16.7f, -16.8f, 18.2f, 0.612f, 0, -57.0f, -6.2f};
    t[13] = {-80.0f, 467.0f, 66.6f, 22.0f, -10.5f, 28.0f, -81.0f, 4.0f};
    t[16] = {1.0f, -14.59f, -0.086f, -1.87f, 0.0701f, 0, -75.0f, 5.5f};
    t[21] = {1.2f, 2.7f, 0.001f, 0, 0, 0, 0, 0};
    return t;
}

TEST(Kinetics, GuardedLinearTermKeepsItsLimit) {
    const gate_table t = edge_table();
    const gate_context c = model::voltage_clamp_context(23.5f);
    // At V = -pB the sodium activation's alpha is pA * pC.
    const model::gate_value v = evaluate_gate(1, -50.0f, t, c);
    const double alpha = 0.32 * 4.0;
    const double w = -50.0 + 23.0;
    const double beta = -0.28 * w / (1.0 - std::exp(w / 5.0));
    EXPECT_FLOAT_EQ(v.inf, static_cast<float>(alpha / (alpha + beta)));
    EXPECT_FLOAT_EQ(v.tau, static_cast<float>(1.0 / (alpha + beta)));
}

TEST(Kinetics, BranchRulesAreStrictlyLessThan) {
    const gate_table t = edge_table();
    const gate_context c = model::voltage_clamp_context(33.5f);
    const float phi = c.temp_comp;
    // Row 10 at V = pE: the constant pF / phi.
    EXPECT_EQ(evaluate_gate(10, -63.0f, t, c).tau, static_cast<float>(19.0 / phi));
    EXPECT_NE(evaluate_gate(10, -63.01f, t, c).tau, static_cast<float>(19.0 / phi));
    // Row 13 at V = pA: the second branch.
    const double second = (std::exp((-80.0 + 22.0) / -10.5) + 28.0) / c.temp_comp_tauh;
    EXPECT_FLOAT_EQ(evaluate_gate(13, -80.0f, t, c).tau, static_cast<float>(second));
    // Row 7 at V = pA: the constant pB / phi; just below: row 6's tau / phi.
    EXPECT_EQ(evaluate_gate(7, -70.0f, t, c).tau, static_cast<float>(8900.0 / phi));
    const float raw6 = evaluate_gate(6, -80.0f, t, model::voltage_clamp_context(23.5f)).tau;
    EXPECT_NEAR(evaluate_gate(7, -80.0f, t, c).tau, raw6 / 9.0f, 1e-5f * raw6);
}

TEST(Kinetics, ActivationPowerAndCalciumExponent) {
    const gate_table t = edge_table();
    const gate_context vc = model::voltage_clamp_context(23.5f);
    for (float V : {-70.0f, -43.0f, 0.0f}) {
        const double b = 1.0 / (1.0 + std::exp((V + 43.0) / -17.0));
        EXPECT_FLOAT_EQ(evaluate_gate(4, V, t, vc).inf, static_cast<float>(b));
        EXPECT_FLOAT_EQ(evaluate_gate(5, V, t, vc).inf, static_cast<float>(b * b * b * b));
    }
    // Row 21 with pB = 2.7 uses Ca_i squared; pB below 1 gives Ca_i^0 = 1.
    gate_context cc = cc_context(23.5f, 0.0f, 2e-6f);
    const double Ca = 2e-6f;
    const double alpha = 1.2 * 1e9 * Ca * Ca;
    EXPECT_FLOAT_EQ(evaluate_gate(21, -60.0f, t, cc).inf, static_cast<float>(alpha / (alpha + 0.001)));
    gate_table t0 = t;
    t0[21][model::pB] = -0.5f;
    EXPECT_FLOAT_EQ(evaluate_gate(21, -60.0f, t0, cc).inf, static_cast<float>(1.2e9 / (1.2e9 + 0.001)));
}

TEST(Kinetics, ProgramContextsShiftTheCurves) {
    const gate_table t = edge_table();
    const gate_context vc = model::voltage_clamp_context(23.5f);
    const gate_context cc = cc_context(23.5f, -8.0f, 5e-8f);
    const gate_context cc0 = cc_context(23.5f, 0.0f, 5e-8f);
    for (float V : {-90.0f, -60.0f, -30.0f}) {
        // T-type steady states lie 3.5 mV more positive in the voltage clamp.
        EXPECT_FLOAT_EQ(evaluate_gate(12, V + 3.5f, t, vc).inf, evaluate_gate(12, V, t, cc).inf) << V;
        EXPECT_FLOAT_EQ(evaluate_gate(13, V + 3.5f, t, vc).inf, evaluate_gate(13, V, t, cc).inf) << V;
        // The IH shift moves inf and tau together.
        const model::gate_value shifted = evaluate_gate(16, V - 8.0f, t, cc);
        const model::gate_value plain = evaluate_gate(16, V, t, cc0);
        EXPECT_FLOAT_EQ(shifted.inf, plain.inf) << V;
        EXPECT_FLOAT_EQ(shifted.tau, plain.tau) << V;
        EXPECT_EQ(evaluate_gate(16, V, t, vc).tau, plain.tau) << V;
    }
}

}  // namespace

// The shipped table's paired rows share what their columns share, and what a
// gate takes from its twin is what evaluating it gives, at every potential.
TEST(Kinetics, TwinGatesShareExactlyWhatTheirRowsShare) {
    const model::gate_table t = test_support::table_of(test_support::shipped_records());
    const model::kinetics_twins twins = model::find_kinetics_twins(t);
    struct row {
        int gate, inf_of, tau_of;
    } cases[] = {{5, 4, 4}, {7, 6, 0}, {9, 0, 8}, {11, 10, 0}, {20, 0, 0}, {1, 0, 0}, {13, 0, 0}};
    for (const row& c : cases) {
        EXPECT_EQ(twins.inf_of[c.gate], c.inf_of) << "gate " << c.gate;
        EXPECT_EQ(twins.tau_of[c.gate], c.tau_of) << "gate " << c.gate;
    }
    const model::gate_context ctx = model::current_clamp_context(31.0f, 0.0f, 5e-8f);
    for (float V = -120.0f; V <= 60.0f; V += 0.7f) {
        for (int g = 1; g <= model::gate_count; ++g) {
            const model::gate_value v = model::evaluate_gate(g, V, t, ctx);
            if (twins.inf_of[g]) {
                ASSERT_EQ(v.inf, model::evaluate_gate(twins.inf_of[g], V, t, ctx).inf) << g << " " << V;
            }
            if (twins.tau_of[g]) {
                ASSERT_EQ(v.tau, model::evaluate_gate(twins.tau_of[g], V, t, ctx).tau) << g << " " << V;
            }
        }
        const float tau6 = model::evaluate_gate(6, V, t, ctx).tau;
        ASSERT_EQ(model::evaluate_gate(7, V, t, ctx).tau, model::hK2B_tau(V, t[7], tau6, ctx.temp_comp)) << V;
        for (int g : {4, 5, 6, 8, 9, 10, 11, 19, 20}) {
            const model::gate_value v = model::evaluate_gate(g, V, t, ctx);
            ASSERT_EQ(model::separate_inf(g, V, t), v.inf) << g << " " << V;
            ASSERT_EQ(model::separate_tau(g, V, t, ctx), v.tau) << g << " " << V;
        }
    }
    // One column apart, no twin.
    model::gate_table changed = t;
    changed[9][model::pC] = std::nextafter(changed[9][model::pC], 0.0f);
    changed[11][model::pH] = 6.5f;
    changed[5][model::pF] = 3.0f;
    const model::kinetics_twins none = model::find_kinetics_twins(changed);
    EXPECT_EQ(none.tau_of[9], 0);
    EXPECT_EQ(none.inf_of[11], 0);
    EXPECT_EQ(none.inf_of[5], 0);
    EXPECT_EQ(none.tau_of[5], 4);
}

// model::exp must be the C library's exp bit for bit (the records of every
// run depend on it): the special values, the edges of over- and underflow,
// subnormal results, and a sweep of the ranges the kinetics and the
// relaxation steps use.
TEST(Exponential, IsTheLibraryExpBitForBit) {
    std::vector<double> xs = {0.0,    -0.0,    1.0,      -1.0,      1e-300,  -1e-300, 5e-324,
                              0.1,    709.78,  709.79,   -708.39,   -745.13, -745.14, -746.0,
                              1000.0, -1000.0, HUGE_VAL, -HUGE_VAL, NAN,     DBL_MAX, -DBL_MAX};
    for (double x = -800.0; x <= 800.0; x += 0.0137) xs.push_back(x);
    for (double x = 1e-12; x < 50.0; x *= 1.0009) {
        xs.push_back(x);
        xs.push_back(-x);
    }
    for (double x : xs) {
        const double want = std::exp(x), got = model::exp(x);
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "x = " << x << ": " << got << " vs " << want;
    }
}

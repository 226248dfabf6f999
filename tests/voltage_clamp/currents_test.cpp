/*
 * Checks the voltage-clamp membrane currents against formulas written out a second time here.
 * Parameter vectors carry the current strengths at indices 5 to 17, and gate arrays are indexed by
 * gate number from 1. One group of tests hands made-up gate values to compute_vc_currents and
 * compares currents and total; another lets vc_steady_state_currents fill the gate arrays and
 * checks which entries it wrote. The remaining test fixes the order of the 32-bit summation, which
 * decides what small currents lose to rounding.
 */
#include "voltage_clamp/currents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "reference_model.h"
#include "table_fixture.h"
#include "voltage_clamp/parameters.h"

namespace {

namespace vc = voltage_clamp;
using model::gate_values;
using reference::near_float;
using reference::real;

// Constant-field calcium term in extended precision. expm1 keeps 1 - exp(-z) accurate when z is
// small, but V = 0 still gives 0/0, so callers must keep V away from 0.
real ref_permnorm(real V, real fdrt, real Ca_i, real Ca_o) {
    const real z = 2.0L * V / 1000.0L * fdrt;
    return 2.0L * z * 96480.0L * (Ca_i - Ca_o * std::exp(-z)) / -std::expm1(-z) / 1000.0L;
}
// The potential at which ref_permnorm is zero: Ca_i = Ca_o exp(-z) gives z = ln(300000), about
// 12.61, so the result is about 6306 / fdrt. The concentrations start as 32-bit values, as in the
// call to ref_permnorm.
real ref_ECa(real fdrt) {
    return 1000.0L * std::log(static_cast<real>(0.003f) / static_cast<real>(1e-8f)) / (2.0L * fdrt);
}

vc::parameter_vector all_on() {
    vc::parameter_vector p{};
    // In order of parameter index, 5 to 17. None is zero, so each current contributes and a
    // swapped index shows up as a wrong value.
    const float g[] = {2.0f, 0.05f, 1.5f, 0.3f, 0.02f, 0.01f, 0.015f, 0.4f, 0.8f, 0.25f, 0.1f, 0.02f, 0.005f};
    for (int i = 0; i < 13; ++i) p[static_cast<std::size_t>(5 + i)] = g[i];
    p[18] = 23.5f;
    return p;
}

// Gate values between 0 and 1 that differ from gate to gate.
gate_values some_gates(float seed) {
    gate_values x{};
    // With seed 0.05, gate 8 gets 1.146 mod 1 = 0.146. fmod keeps the sign of its argument, so a
    // seed below -0.137 would make gate 1 negative; the lowest used here is -0.065. Entry 0 stays
    // 0.
    for (int k = 1; k <= 21; ++k) x[static_cast<std::size_t>(k)] = std::fmod(0.137f * k + seed, 1.0f);
    return x;
}

TEST(VoltageClampCurrents, VoltageClampSetAgreesWithAnIndependentEvaluation) {
    const model::gate_table t = test_support::table_of(test_support::shipped_records());
    // Weights of the two-term currents: IK2 splits as fa and 1 - fa, IA as f1 and 1 - f1. Note
    // that fa is one minus its table entry while f1 is the entry itself.
    const real fa = 1.0L - t[7][5], f1 = t[8][5];
    for (float T : {6.0f, 23.5f, 35.0f}) {
        const float fdrt = model::fdrt_of(T);
        for (bool linear_IT : {false, true}) {
            vc::parameter_vector p = all_on();
            // A negative entry 27 switches IT, and no other current, from the constant-field term
            // to the linear V - ECa.
            p[27] = linear_IT ? -1.0f : 5.0f;
            // The grid steps from -5 to 5 and so misses 0, where ref_permnorm is undefined.
            for (float V = -115.0f; V <= 55.0f; V += 10.0f) {
                const gate_values x = some_gates(V / 1000.0f + 0.05f);
                auto m = [&](int k) { return static_cast<real>(x[static_cast<std::size_t>(k)]); };
                auto g = [&](int i) { return static_cast<real>(p[static_cast<std::size_t>(i)]); };
                const real P = ref_permnorm(V, fdrt, static_cast<float>(1e-8f), static_cast<float>(0.003f));
                const real PT = linear_IT ? V - ref_ECa(fdrt) : P;
                // Same order as got[] below, which is not the order of the strength indices: IA,
                // IM and IC (13, 14, 12) come before IT (9).
                const real want[] = {
                    g(5) * m(1) * m(1) * m(1) * m(2) * (V - 41),
                    g(6) * m(18) * (V - 41),
                    g(7) * m(3) * m(3) * m(3) * m(3) * (V + 87),
                    g(8) * (fa * m(4) * m(6) + (1 - fa) * m(5) * m(7)) * (V + 87),
                    g(13) * (f1 * std::pow(m(8), 4) * m(10) + (1 - f1) * std::pow(m(9), 4) * m(11)) * (V + 87),
                    g(14) * m(17) * (V + 87),
                    g(12) * m(14) * (V + 87),
                    g(9) * m(12) * m(12) * m(13) * PT,
                    g(10) * m(19) * m(19) * m(20) * P,
                    g(11) * m(15) * m(15) * P,
                    g(15) * m(16) * (V + 40),
                    g(16) * (V + 87),
                    g(17) * (V - 41),
                };
                const vc::vc_currents I = vc::compute_vc_currents(V, p, x, t, fdrt);
                const float got[] = {I.INa, I.INap, I.IK, I.IK2, I.IA,     I.IM,     I.IC,
                                     I.IT,  I.ITs,  I.IL, I.IH,  I.IKleak, I.INaleak};
                real total = 0, scale = 0;
                for (int i = 0; i < 13; ++i) {
                    EXPECT_TRUE(near_float(got[i], want[i], std::fabs(want[i])))
                        << "current " << i << " V " << V << " T " << T;
                    total += want[i];
                    // Inward and outward currents cancel in the total, so its error is judged
                    // against the sum of magnitudes; a total near zero would otherwise demand
                    // impossible accuracy.
                    scale += std::fabs(want[i]);
                }
                EXPECT_TRUE(near_float(I.Itotal, total, scale)) << "Itotal at V " << V << " T " << T;
            }
        }
    }
}

TEST(VoltageClampCurrents, TotalIsSummedInItsOrderIn32Bits) {
    vc::vc_currents I;
    // Floats near 1e8 are 8 apart, so adding 3 changes nothing. The sum runs 1e8, 1e8, 0, 2, 2.25,
    // where exact arithmetic would give 5.25.
    I.INa = 1e8f;
    I.INap = 3.0f;  // lost against 1e8 in 32 bits
    I.IK = -1e8f;
    I.IT = 2.0f;
    I.INaleak = 0.25f;
    EXPECT_EQ(vc::total_current(I), 2.25f);
    I = {};
    // INap and IA cancel first and IKleak then survives whole. Were IKleak added between them, it
    // would be lost and the total would be 0.
    I.IA = 1e8f;
    I.IKleak = 3.0f;  // IKleak comes after IA ...
    I.INap = -1e8f;   // ... and INap before it
    EXPECT_EQ(vc::total_current(I), 3.0f);
}

TEST(VoltageClampCurrents, OhmicCurrentsAreRoundedToThirtyTwoBitsOnlyOnce) {
    // With every gate open the gate factor is exactly 1, so each ohmic current
    // is strength * (V - E) rounded once. V - E itself is not a 32-bit value
    // at these potentials (1e-5 mV is the clamp's stand-in for 0 mV).
    const model::gate_table t = test_support::table_of(test_support::shipped_records());
    gate_values open{};
    open.fill(1.0f);
    struct ohmic_case {
        const char* name;
        int strength;
        double E;
        float vc::vc_currents::*current;
    };
    const ohmic_case cases[] = {
        {"INa", 5, 41.0, &vc::vc_currents::INa},         {"INap", 6, 41.0, &vc::vc_currents::INap},
        {"IK", 7, -87.0, &vc::vc_currents::IK},          {"IK2", 8, -87.0, &vc::vc_currents::IK2},
        {"IC", 12, -87.0, &vc::vc_currents::IC},         {"IA", 13, -87.0, &vc::vc_currents::IA},
        {"IM", 14, -87.0, &vc::vc_currents::IM},         {"IH", 15, -40.0, &vc::vc_currents::IH},
        {"IKleak", 16, -87.0, &vc::vc_currents::IKleak}, {"INaleak", 17, 41.0, &vc::vc_currents::INaleak},
    };
    for (const ohmic_case& c : cases) {
        for (float V : {1e-5f, 12.34f, -47.3f}) {
            vc::parameter_vector p{};
            p[static_cast<std::size_t>(c.strength)] = 10.0f;
            const vc::vc_currents I = vc::compute_vc_currents(V, p, open, t, model::fdrt_of(23.5f));
            // The expected value stays in double until the single cast. Equality is exact because
            // rounding V - E to 32 bits first could alter the last bits.
            EXPECT_EQ(I.*c.current, static_cast<float>(10.0 * (static_cast<double>(V) - c.E)))
                << c.name << " at V " << V;
        }
    }
}

TEST(VoltageClampCurrents, StrengthZeroSwitchesACurrentAndItsGatesOff) {
    // A table of zeros makes every gate evaluation 0/0: a current whose gates
    // were evaluated would carry NaN into Itotal.
    const model::gate_table zeros{};
    const float fdrt = model::fdrt_of(23.5f);
    const gate_values sentinel = some_gates(0.5f);
    for (float V = -120.0f; V <= 60.0f; V += 15.0f) {
        gate_values x = sentinel, inf{}, tau{};
        // The loop reaches exactly 0 mV, which is replaced by 1e-5 as the clamp does.
        const vc::vc_currents I = vc::vc_steady_state_currents(V == 0.0f ? 1e-5f : V, vc::parameter_vector{}, zeros,
                                                               model::voltage_clamp_context(23.5f), fdrt, x, inf, tau);
        EXPECT_EQ(I.Itotal, 0.0f) << V;
        // Unchanged gate values show that no gate was written for a current that is off.
        EXPECT_EQ(x, sentinel) << V;
    }
    // Only the potassium leak at 1: 40 nA at -47 mV.
    vc::parameter_vector p{};
    p[vc::param_index::g_Kleak] = 1.0f;
    gate_values x{}, inf{}, tau{};
    EXPECT_EQ(
        vc::vc_steady_state_currents(-47.0f, p, zeros, model::voltage_clamp_context(23.5f), fdrt, x, inf, tau).Itotal,
        40.0f);
}

TEST(VoltageClampCurrents, SteadyStateSetEvaluatesOnlyTheGatesOfCurrentsThatAreOn) {
    const model::gate_table t = test_support::table_of(test_support::shipped_records());
    const model::gate_context ctx = model::voltage_clamp_context(23.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct on_case {
        int strength;
        std::vector<int> gates;
    };
    // Strength index and the gates its current reads. The leaks (16 and 17) have no gates and are
    // left out; gate 21 belongs to no case, so it must stay NaN throughout.
    const on_case cases[] = {{5, {1, 2}},          {6, {18}},      {7, {3}},   {8, {4, 5, 6, 7}},
                             {9, {12, 13}},        {10, {19, 20}}, {11, {15}}, {12, {14}},
                             {13, {8, 9, 10, 11}}, {14, {17}},     {15, {16}}};
    for (const on_case& c : cases) {
        vc::parameter_vector p{};
        p[static_cast<std::size_t>(c.strength)] = 1.0f;
        gate_values x, inf, tau;
        x.fill(nan);
        inf.fill(nan);
        tau.fill(nan);
        const vc::vc_currents I = vc::vc_steady_state_currents(-30.0f, p, t, ctx, model::fdrt_of(23.5f), x, inf, tau);
        // A gate that was needed but not evaluated would leave its NaN in the total; a zero total
        // would mean the current never switched on.
        EXPECT_TRUE(std::isfinite(I.Itotal) && I.Itotal != 0.0f) << "strength " << c.strength;
        for (int k = 1; k <= 21; ++k) {
            const bool used = std::find(c.gates.begin(), c.gates.end(), k) != c.gates.end();
            const model::gate_value v = model::evaluate_gate(k, -30.0f, t, ctx);
            if (used) {
                EXPECT_EQ(x[static_cast<std::size_t>(k)], v.inf) << "strength " << c.strength << " gate " << k;
                EXPECT_EQ(tau[static_cast<std::size_t>(k)], v.tau) << "strength " << c.strength << " gate " << k;
            } else {
                EXPECT_TRUE(std::isnan(x[static_cast<std::size_t>(k)])) << "strength " << c.strength << " gate " << k;
            }
        }
    }
}

TEST(VoltageClampCurrents, LinearITUsesTheCalciumEquilibriumPotential) {
    const model::gate_table t = test_support::table_of(test_support::shipped_records());
    const float fdrt = model::fdrt_of(23.5f);
    vc::parameter_vector p{};
    p[9] = 0.5f;
    p[27] = -1.0f;
    const gate_values x = some_gates(0.1f);
    const double ECa = model::ECa(fdrt, model::vc_Ca_i, model::vc_Ca_o);
    for (float V : {-80.0f, -20.0f, 30.0f}) {
        // Widened before multiplying, so the reference product is formed in double and rounded to
        // 32 bits at the end.
        const double m12 = x[12], m13 = x[13];
        EXPECT_FLOAT_EQ(vc::compute_vc_currents(V, p, x, t, fdrt).IT,
                        static_cast<float>(0.5 * m12 * m12 * m13 * (V - ECa)));
    }
}

}  // namespace

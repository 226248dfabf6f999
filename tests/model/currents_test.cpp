#include "model/currents.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "reference_model.h"
#include "table_fixture.h"

namespace {

using model::gate_values;
using reference::near_float;
using reference::real;

real ref_fdrt(real T) { return static_cast<float>(96480.0L / (8.314L * (T + 273.0L))); }
real ref_permnorm(real V, real fdrt, real Ca_i, real Ca_o) {
    const real z = 2.0L * V / 1000.0L * fdrt;
    return 2.0L * z * 96480.0L * (Ca_i - Ca_o * std::exp(-z)) / -std::expm1(-z) / 1000.0L;
}
// Gate values between 0 and 1 that differ from gate to gate.
gate_values some_gates(float seed) {
    gate_values x{};
    for (int k = 1; k <= 21; ++k) x[static_cast<std::size_t>(k)] = std::fmod(0.137f * k + seed, 1.0f);
    return x;
}

TEST(Currents, DrivingForceTerms) {
    const float fdrt = model::fdrt_of(23.5f);
    EXPECT_NEAR(model::permnorm(-50.0f, fdrt, model::vc_Ca_i, model::vc_Ca_o), -2.31, 0.005);
    EXPECT_NEAR(model::ECa(fdrt, model::vc_Ca_i, model::vc_Ca_o), 161.1, 0.05);
    // Near 0 mV the term approaches zs * f * (Ca_i - Ca_o) / 1000.
    const double limit = 2.0 * 96480.0 * (1e-8 - 0.003) / 1000.0;
    EXPECT_NEAR(model::permnorm(1e-5f, fdrt, model::vc_Ca_i, model::vc_Ca_o), limit, 1e-4);
    EXPECT_FLOAT_EQ(model::permnorm(0.0f, fdrt, model::vc_Ca_i, model::vc_Ca_o), static_cast<float>(limit));
    EXPECT_NEAR(model::ECa_T(model::cc_Ca_o, 5e-8f), 138.06, 0.005);
    for (float T : {6.0f, 23.5f, 36.0f}) {
        const float fd = model::fdrt_of(T);
        EXPECT_TRUE(near_float(fd, ref_fdrt(T), ref_fdrt(T)));
        for (float V : {-120.0f, -50.0f, -0.3f, 0.3f, 20.0f, 60.0f}) {
            const real want = ref_permnorm(V, fd, static_cast<float>(1e-8f), static_cast<float>(0.003f));
            EXPECT_TRUE(near_float(model::permnorm(V, fd, 1e-8f, 0.003f), want, std::fabs(want))) << V << " " << T;
        }
    }
}

TEST(Currents, SharesSelectOneComponent) {
    model::gate_table t{};
    const gate_values x = some_gates(0.2f);
    auto m = [&](int k) { return static_cast<double>(x[static_cast<std::size_t>(k)]); };
    t[7][model::pF] = 0.0f;  // IK2: component a only
    t[8][model::pF] = 1.0f;  // IA: component 1 only
    const model::current_shares s = model::shares_of(t);
    EXPECT_FLOAT_EQ(static_cast<float>(model::gate_factor(model::IK2_id, x, s)), static_cast<float>(m(4) * m(6)));
    EXPECT_FLOAT_EQ(static_cast<float>(model::gate_factor(model::IA_id, x, s)),
                    static_cast<float>(m(8) * m(8) * m(8) * m(8) * m(10)));
}

TEST(Currents, CurrentClampForms) {
    EXPECT_FLOAT_EQ(model::AHP_current(0.2f, 0.5f, -65.0f), 0.2f * 0.25f * 40.0f);
    EXPECT_EQ(model::AHP_current(0.0f, std::numeric_limits<float>::quiet_NaN(), -65.0f), 0.0f);
    EXPECT_EQ(model::ohmic_driving_force(model::IK_id, -65.0f, model::cc_reversal), 40.0f);
    EXPECT_EQ(model::ohmic_driving_force(model::IK2_id, -65.0f, model::cc_reversal), 15.0f);
    EXPECT_EQ(model::ohmic_driving_force(model::IH_id, -65.0f, model::cc_reversal), -25.0f);
    EXPECT_EQ(model::ohmic_driving_force(model::INap_id, -65.0f, model::cc_reversal), -106.0f);
    EXPECT_EQ(model::ohmic_driving_force(model::IC_id, -65.0f, model::vc_reversal), 22.0f);
}

TEST(Currents, ConstantFieldTermIsFiniteAtZeroAndContinuous) {
    const float fdrt = model::fdrt_of(23.5f);
    for (float c : {5e-8f, 1e-6f}) {
        const double at0 = model::constant_field(0.0, c, model::cc_Ca_o, fdrt);
        EXPECT_EQ(at0, 2.0 * 96480.0 * (double(c) - double(0.002f)) / 1000.0);
        EXPECT_NEAR(at0, model::constant_field(1e-6, c, model::cc_Ca_o, fdrt), 1e-6 * std::fabs(at0) + 1e-9);
        EXPECT_NEAR(at0, model::constant_field(-1e-6, c, model::cc_Ca_o, fdrt), 1e-6 * std::fabs(at0) + 1e-9);
        const float phi = static_cast<float>(model::constant_field(-0.5, c, model::cc_Ca_o, fdrt));
        EXPECT_TRUE(std::isfinite(model::slope_conductance(-0.5f, c, model::cc_Ca_o, fdrt, phi, 1.0f)));
    }
}

TEST(Currents, SlopeConductanceIsTheFiniteDifferenceOverHalfAMillivolt) {
    const float fdrt = model::fdrt_of(23.5f);
    for (float V : {-70.0f, -20.0f, 15.0f}) {
        const real phi0 = ref_permnorm(V, fdrt, 5e-8f, 0.002f), phi1 = ref_permnorm(V + 0.5L, fdrt, 5e-8f, 0.002f);
        const float phi = model::permnorm(V, fdrt, 5e-8f, model::cc_Ca_o);
        const real want = (phi1 - phi) * 2.0L / 0.5L;
        EXPECT_TRUE(near_float(model::slope_conductance(V, 5e-8f, model::cc_Ca_o, fdrt, phi, 2.0f), want,
                               std::fabs(want) + std::fabs(phi0)))
            << V;
    }
}

TEST(Currents, CalciumPoolStepFillsEmptiesAndHoldsTheFloor) {
    // Volume 29000 um^2 * 0.1 um; influx 0.00518 per nA.
    struct row {
        const char* what;
        float c, dt, I;
        double removal;
        double want;
    } cases[] = {
        {"an inward current fills", 1e-6f, 0.1f, -2.0f, 0.0, 1e-6 + 0.1 * 0.00518 * 2.0 / 2900.0},
        {"removal empties", 1e-6f, 0.1f, 0.0f, 0.05, 1e-6 * (1.0 - 0.1 * 0.05)},
        {"both", 1e-6f, 0.2f, -1.0f, 0.02, 1e-6 + 0.2 * (0.00518 / 2900.0 - 0.02 * 1e-6)},
        {"held at the floor", 5e-8f, 1.0f, 0.0f, 0.5, 5e-8},
        {"an outward current cannot go below the floor", 6e-8f, 1.0f, 5.0f, 0.0, 5e-8},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(model::calcium_pool_step(c.c, c.dt, c.I, c.removal), static_cast<float>(c.want));
    }
    EXPECT_EQ(model::calcium_pool_step(5e-8f, 1.0f, 0.0f, 0.5), 5e-8f) << "the floor is exact";
}

TEST(Currents, CurrentClampConductancesMultiplyFromTheLeft) {
    // strength * activation * inactivation, multiplied left to right, and
    // with the shares of the table.
    model::gate_table t{};
    t[7][model::pF] = 0.3f;
    t[8][model::pF] = 0.6f;
    const model::current_shares s = model::shares_of(t);
    EXPECT_EQ(s.fa, 0.7f) << "fractk2a = 1 - row 7 column F, as a 32-bit value";
    EXPECT_EQ(s.f1, 0.6f);
    const gate_values x = some_gates(0.3f);
    auto m = [&](int k) { return static_cast<double>(x[static_cast<std::size_t>(k)]); };
    const double g = double(1.7f);
    struct row {
        model::current_id c;
        double want;
    } cases[] = {
        {model::INa_id, g * (m(1) * m(1) * m(1)) * m(2)},
        {model::IK_id, g * (m(3) * m(3) * m(3) * m(3))},
        {model::IK2_id, g * (double(0.7f) * m(4) * m(6) + (1.0 - double(0.7f)) * m(5) * m(7))},
        {model::IA_id, g * (double(0.6f) * (m(8) * m(8) * m(8) * m(8)) * m(10) +
                            (1.0 - double(0.6f)) * (m(9) * m(9) * m(9) * m(9)) * m(11))},
        {model::IT_id, g * (m(12) * m(12)) * m(13)},
        {model::ITs_id, g * (m(19) * m(19)) * m(20)},
        {model::IL_id, g * (m(15) * m(15))},
        {model::AHP_id, g * (m(21) * m(21))},
        {model::IC_id, g * m(14)},
        {model::IH_id, g * m(16)},
        {model::IM_id, g * m(17)},
        {model::INap_id, g * m(18)},
    };
    for (const row& c : cases) EXPECT_EQ(model::cc_conductance(c.c, 1.7f, x.data(), s), c.want) << c.c;
}

// The double-precision forms of the conductance, the constant-field term,
// the T-type calcium potential and the pool rate: the same expressions, no
// 32-bit rounding.
TEST(Currents, DoublePrecisionFormsAgreeWithTheIndependentOnes) {
    const gate_values x = some_gates(0.05f);
    std::array<double, model::table_rows> xd{};
    for (std::size_t k = 0; k < x.size(); ++k) xd[k] = x[k];
    const model::current_shares s{0.6f, 0.4f};
    for (int c = 0; c < model::current_count; ++c) {
        const auto id = static_cast<model::current_id>(c);
        EXPECT_EQ(model::cc_conductance(id, 0.7f, xd.data(), s), model::cc_conductance(id, 0.7f, x.data(), s)) << c;
    }
    for (float T : {6.0f, 23.5f, 36.0f}) {
        const float fd = model::fdrt_of(T);
        for (double V : {-120.0, -50.0, -0.3, 1e-7, 0.3, 20.0, 60.0}) {
            const real want = ref_permnorm(V, fd, 5e-8L, 0.002L);
            // Near 0 mV the term is a quotient of two small differences.
            const double rel = std::fabs(V) < 1.0 ? 1e-6 : 1e-12;
            EXPECT_NEAR(model::constant_field_double(V, 5e-8, 0.002, fd), double(want), rel * std::fabs(double(want)))
                << V << " " << T;
        }
        EXPECT_DOUBLE_EQ(model::constant_field_double(0.0, 5e-8, 0.002, fd), 2.0 * 96480.0 * (5e-8 - 0.002) / 1000.0);
    }
    EXPECT_NEAR(model::ECa_T_double(0.002, 5e-8), 30.0 * std::log10(40000.0), 1e-12);
    EXPECT_DOUBLE_EQ(model::calcium_pool_rate(1e-6, -0.1, 0.02), 0.00518 * 0.1 / (29000.0 * 0.1) - 0.02 * 1e-6);
}

TEST(Currents, ActivationExponents) {
    const int expected[22] = {1, 3, 1, 4, 1, 1, 1, 1, 4, 4, 1, 1, 2, 1, 1, 2, 1, 1, 1, 2, 1, 1};
    for (int g = 1; g <= 21; ++g) EXPECT_EQ(model::activation_exponent(g), expected[g]) << "gate " << g;
    EXPECT_EQ(model::activation_exponent(model::INa_id), 3);
    EXPECT_EQ(model::activation_exponent(model::IA_id), 4);
    EXPECT_EQ(model::activation_exponent(model::IL_id), 2);
    EXPECT_EQ(model::activation_exponent(model::IH_id), 1);
}

}  // namespace

// The terms of several concentrations at one potential, from the shared
// potential terms, are each concentration's own term bit for bit (V = 0, its
// 0/0 limit, included).
TEST(Currents, ConstantFieldTermsSharedAtOnePotentialAreEachTerm) {
    const float fdrt = model::fdrt_of(23.5f);
    for (double V : {-120.0, -65.5, -1e-6, 0.0, 1e-6, 0.5, 40.25, 150.0}) {
        const model::constant_field_terms t = model::constant_field_at(V, model::cc_Ca_o, fdrt);
        for (float Ca : {5e-8f, 3.7e-7f, 1e-5f, 0.002f})
            EXPECT_EQ(model::constant_field(t, Ca), model::constant_field(V, Ca, model::cc_Ca_o, fdrt))
                << V << " " << Ca;
    }
}

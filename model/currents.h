// The membrane physics of both programs: the ionic currents built from the
// gates (composition, exponents, shares), reversal potentials, driving
// forces, the constant-field term of the calcium currents with its slope
// conductance, and the calcium constants and pools of the current-clamp
// program. Each program applies them in its own order and owns only its
// parameter layout (voltage_clamp/currents.h, current_clamp/engine_core.h).
//
// Units: mV, nA (outward positive), microsiemens; concentrations mol/l.
// A strength of exactly 0 switches a current off: its gates are not
// evaluated and its value is 0.
#pragma once
#include <array>
#include <cmath>

#include "model/gate_table.h"
#include "model/kinetics.h"

namespace model {

// Constants of the constant-field term (32-bit).
constexpr float zs = 2.0f;     // valence of calcium
constexpr float f = 96480.0f;  // Faraday constant, C/mol
constexpr float R = 8.314f;    // gas constant, J/(mol K)

// Calcium concentrations (mol/l).
constexpr float vc_Ca_i = 1e-8f;           // voltage clamp, constant
constexpr float vc_Ca_o = 0.003f;          // voltage clamp
constexpr float cc_Ca_o = 0.002f;          // current clamp
constexpr float cc_calcium_floor = 5e-8f;  // current clamp pools start and floor

// The current-clamp membrane and its submembrane shell, which holds both
// calcium pools. The depth and the influx factor are doubles: the pools'
// formula uses them as double literals.
constexpr float cc_area = 29000.0f;           // square micrometres
constexpr double cc_shell_depth = 0.1;        // micrometres
constexpr double cc_influx_factor = 0.00518;  // 1/(2F) in nA, cubic micrometres, mol/l, ms
// Factor of the T-type calcium potential 30 * log10(Ca_o / Ca_iT), mV.
constexpr double cc_T_potential_factor = 30.0;
// Potential step of the finite-difference slope conductance, mV.
constexpr double slope_step = 0.5;

// The voltage-gated and calcium-activated currents (the leaks have no gates).
enum current_id : int { INa_id, INap_id, IK_id, IK2_id, IT_id, ITs_id, IL_id, IC_id, IA_id, IM_id, IH_id, AHP_id };
constexpr int current_count = 12;

struct current_gates {
    int count;
    std::array<int, 4> gate;  // gate numbers in row order
};
// The gates of a current (INa: 1 2; INap: 18; IK: 3; IK2: 4 5 6 7; IT: 12 13;
// ITs: 19 20; IL: 15; IC: 14; IA: 8 9 10 11; IM: 17; IH: 16; AHP: 21).
constexpr current_gates gates_of(current_id c) {
    switch (c) {
    case INa_id:
        return {2, {g_mNa, g_hNa, 0, 0}};
    case INap_id:
        return {1, {g_mNap, 0, 0, 0}};
    case IK_id:
        return {1, {g_mK, 0, 0, 0}};
    case IK2_id:
        return {4, {g_mK2, g_mK2B, g_hK2, g_hK2B}};
    case IT_id:
        return {2, {g_mT, g_hT, 0, 0}};
    case ITs_id:
        return {2, {g_mTs, g_hTs, 0, 0}};
    case IL_id:
        return {1, {g_mL, 0, 0, 0}};
    case IC_id:
        return {1, {g_mC, 0, 0, 0}};
    case IA_id:
        return {4, {g_mA, g_mA2, g_hA, g_hA2}};
    case IM_id:
        return {1, {g_mM, 0, 0, 0}};
    case IH_id:
        return {1, {g_mH, 0, 0, 0}};
    case AHP_id:
        return {1, {g_mAHP, 0, 0, 0}};
    }
    return {0, {0, 0, 0, 0}};
}

// Activation exponent of a gate's current, for the gate-curve plot: 3 for
// row 1; 4 for rows 3, 8, 9; 2 for rows 12, 15, 19; 1 for every other gate.
int activation_exponent(int gate);
// Activation exponent of a current (INa 3, IA 4, IK 4, IT 2, ITs 2, IL 2,
// others 1).
int activation_exponent(current_id c);

// Evaluate every gate of current c at V in the binding order (row order;
// IK2: inf 6, inf 7, tau 6, tau 7 after rows 4 and 5; IA: rows 8 and 9, then
// 10 and 11) and store inf and tau under the gate numbers.
void evaluate_current_gates(current_id c, float V, const gate_table& table, const gate_context& ctx, gate_values& inf,
                            gate_values& tau);

// fdrt = f / (R * (T + 273.0)), 1/V.
float fdrt_of(float T);
// Constant-field term at V (mV) for internal calcium Ca_i (mol/l): with
// z = zs * V / 1000 * fdrt, zs * z * f * (Ca_i - Ca_o * exp(-z)) / (1 - exp(-z))
// / 1000, in double. Where z is 0 (V = 0 exactly), the expression is 0/0; its
// limit zs * f * (Ca_i - Ca_o) / 1000 is used.
// The double-precision method passes unrounded concentrations; the 32-bit
// callers' values are promoted exactly, so both get the same expression.
// The parts of the term that depend on the potential only, so that the
// terms of several concentrations at one potential share one exponential:
// z, zs * z * f, Ca_o * exp(-z) and 1 - exp(-z).
struct constant_field_terms {
    double z;
    double scaled_z;
    double Ca_o;
    double Ca_o_e;
    double denominator;
};
inline constant_field_terms constant_field_at(double V, double Ca_o, double fdrt) {
    constant_field_terms t{static_cast<double>(zs) * V / 1000.0 * fdrt, 0.0, Ca_o, 0.0, 0.0};
    if (t.z == 0.0) return t;
    const double e = model::exp(-t.z);
    t.scaled_z = static_cast<double>(zs) * t.z * f;
    t.Ca_o_e = Ca_o * e;
    t.denominator = 1.0 - e;
    return t;
}
inline double constant_field(const constant_field_terms& t, double Ca_i) {
    if (t.z == 0.0) return static_cast<double>(zs) * f * (Ca_i - t.Ca_o) / 1000.0;
    return t.scaled_z * (Ca_i - t.Ca_o_e) / t.denominator / 1000.0;
}
inline double constant_field_double(double V, double Ca_i, double Ca_o, double fdrt) {
    return constant_field(constant_field_at(V, Ca_o, fdrt), Ca_i);
}
inline double constant_field(double V, float Ca_i, float Ca_o, float fdrt) {
    return constant_field_double(V, Ca_i, Ca_o, fdrt);
}
// The same as a 32-bit value.
float permnorm(float V, float fdrt, float Ca_i, float Ca_o);
// Slope conductance of a constant-field current of scale g whose 32-bit term
// at Vm is phi0 and whose term at Vm + 0.5 is phi1: (phi1 - phi0) g / 0.5, so
// that in the potential's steady state and time constant it acts like a
// linear current of that slope.
inline float slope_conductance_of(double phi1, float phi0, float g) {
    return static_cast<float>((phi1 - phi0) * g / slope_step);
}
// The same with phi1 computed here.
inline float slope_conductance(float Vm, float Ca_i, float Ca_o, float fdrt, float phi0, float g) {
    return slope_conductance_of(constant_field(static_cast<double>(Vm) + slope_step, Ca_i, Ca_o, fdrt), phi0, g);
}
// Calcium equilibrium potential (mV), natural-logarithm form of the
// voltage-clamp program: (1 / fdrt) / zs * ln(Ca_o / Ca_i) * 1000.
float ECa(float fdrt, float Ca_i, float Ca_o);
// T-type calcium potential of the current-clamp program (mV):
// 30 * log10(Ca_o / Ca_iT).
inline double ECa_T_double(double Ca_o, double Ca_iT) { return cc_T_potential_factor * std::log10(Ca_o / Ca_iT); }
inline float ECa_T(float Ca_o, float Ca_iT) { return static_cast<float>(ECa_T_double(Ca_o, Ca_iT)); }

// One step of a current-clamp calcium pool of concentration c (mol/l) over dt
// (ms) fed by the calcium current I (nA, inward negative) and emptied at the
// rate `removal` (1/ms): a plain Euler increment
// c + dt (-influx I / (area depth) - removal c), held up by the floor.
// The rate of change of a pool, -influx I / (area depth) - removal c
// (mol/l per ms), also the right-hand side of the double-precision method.
inline double calcium_pool_rate(double c, double I, double removal) {
    const double volume = static_cast<double>(cc_area) * cc_shell_depth;  // cubic micrometres
    return -cc_influx_factor * I / volume - removal * c;
}
inline float calcium_pool_step(float c, float dt, float I, double removal) {
    const float next = static_cast<float>(c + static_cast<double>(dt) * calcium_pool_rate(c, I, removal));
    return next < cc_calcium_floor ? cc_calcium_floor : next;
}

// Reversal potentials (mV).
struct reversal_potentials {
    float ENa;  // INa, INap, sodium leak
    float EK;   // IK, IA, IM, IC, AHP, potassium leak
    float EK2;  // IK2
    float EH;   // IH
};
constexpr reversal_potentials vc_reversal{41.0f, -87.0f, -87.0f, -40.0f};
constexpr reversal_potentials cc_reversal{41.0f, -105.0f, -80.0f, -40.0f};

// The shares of the two-component currents, read from the table:
// fa = 1 - row 7 column F (IK2 component a), f1 = row 8 column F (IA
// component 1).
struct current_shares {
    float fa;
    float f1;
};
current_shares shares_of(const gate_table& table);

// The gate factor of a current from gate variables x (indexed by gate
// number) as an activation and an inactivation term: INa m1^3 and m2; INap
// m18; IK m3^4; IK2 fa m4 m6 + (1 - fa) m5 m7; IT m12^2 and m13; ITs m19^2
// and m20; IL m15 m15; IC m14; IA f1 m8^4 m10 + (1 - f1) m9^4 m11; IM m17;
// IH m16; AHP m21^2; the inactivation term is 1 where none is named.
// Integer powers are repeated multiplication.
struct gate_terms {
    double activation;
    double inactivation;
};
// Always inlined, as gate_factor: called per current and step, the switch
// must fold into the caller.
template <class Real>  // float gate variables, or double in the double-precision method
[[gnu::always_inline]] inline gate_terms gate_terms_of(current_id c, const Real* x, const current_shares& s) {
    auto m = [&](int gate) { return static_cast<double>(x[gate]); };
    switch (c) {
    case INa_id:
        return {repeated_product(m(g_mNa), 3), m(g_hNa)};
    case INap_id:
        return {m(g_mNap), 1.0};
    case IK_id:
        return {repeated_product(m(g_mK), 4), 1.0};
    case IK2_id:
        return {s.fa * m(g_mK2) * m(g_hK2) + (1.0 - s.fa) * m(g_mK2B) * m(g_hK2B), 1.0};
    case IT_id:
        return {repeated_product(m(g_mT), 2), m(g_hT)};
    case ITs_id:
        return {repeated_product(m(g_mTs), 2), m(g_hTs)};
    case IL_id:
        return {m(g_mL) * m(g_mL), 1.0};
    case IC_id:
        return {m(g_mC), 1.0};
    case IA_id:
        return {s.f1 * repeated_product(m(g_mA), 4) * m(g_hA) + (1.0 - s.f1) * repeated_product(m(g_mA2), 4) * m(g_hA2),
                1.0};
    case IM_id:
        return {m(g_mM), 1.0};
    case IH_id:
        return {m(g_mH), 1.0};
    case AHP_id:
        return {repeated_product(m(g_mAHP), 2), 1.0};
    }
    return {0.0, 1.0};
}
// The same composition as data, for code that forms several currents side by
// side: at most two terms, each (coefficient * m^power) * h with m^power by
// repeated multiplication, the terms added. With the coefficients of
// term_coefficients it gives gate_factor bit for bit: a coefficient of 1 and a
// missing h stand for a multiplication by 1, which changes no value.
struct gate_term {
    int activation;    // gate number of m
    int power;         // 1 to 4
    int inactivation;  // gate number of h, 0 when there is none
};
struct current_form {
    int terms;  // 1 or 2
    std::array<gate_term, 2> term;
};
constexpr current_form form_of(current_id c) {
    switch (c) {
    case INa_id:
        return {1, {{{g_mNa, 3, g_hNa}, {}}}};
    case INap_id:
        return {1, {{{g_mNap, 1, 0}, {}}}};
    case IK_id:
        return {1, {{{g_mK, 4, 0}, {}}}};
    case IK2_id:
        return {2, {{{g_mK2, 1, g_hK2}, {g_mK2B, 1, g_hK2B}}}};
    case IT_id:
        return {1, {{{g_mT, 2, g_hT}, {}}}};
    case ITs_id:
        return {1, {{{g_mTs, 2, g_hTs}, {}}}};
    case IL_id:
        return {1, {{{g_mL, 2, 0}, {}}}};
    case IC_id:
        return {1, {{{g_mC, 1, 0}, {}}}};
    case IA_id:
        return {2, {{{g_mA, 4, g_hA}, {g_mA2, 4, g_hA2}}}};
    case IM_id:
        return {1, {{{g_mM, 1, 0}, {}}}};
    case IH_id:
        return {1, {{{g_mH, 1, 0}, {}}}};
    case AHP_id:
        return {1, {{{g_mAHP, 2, 0}, {}}}};
    }
    return {0, {}};
}
// The coefficients of a current's terms: fa and 1 - fa for IK2, f1 and
// 1 - f1 for IA (in double, as gate_terms_of forms them), 1 otherwise.
inline std::array<double, 2> term_coefficients(current_id c, const current_shares& s) {
    if (c == IK2_id) return {s.fa, 1.0 - s.fa};
    if (c == IA_id) return {s.f1, 1.0 - s.f1};
    return {1.0, 1.0};
}
// The gate factor, activation * inactivation. Inline: the voltage-clamp
// engine forms it for every current at every step.
[[gnu::always_inline]] inline double gate_factor(current_id c, const gate_values& x, const current_shares& s) {
    const gate_terms t = gate_terms_of(c, x.data(), s);
    return t.activation * t.inactivation;
}
// Conductance of an ohmic current, or the scale of a constant-field one, in
// the voltage-clamp program: strength * gate factor, as a 32-bit value.
float conductance(current_id c, float strength, const gate_values& x, const current_shares& s);
// The same in the current-clamp program, kept in double for the current:
// strength * activation * inactivation, multiplied from the left (the
// association differs from strength * gate factor in the last bit).
template <class Real>
inline double cc_conductance(current_id c, float strength, const Real* x, const current_shares& s) {
    const gate_terms t = gate_terms_of(c, x, s);
    return static_cast<double>(strength) * t.activation * t.inactivation;
}
// Ohmic driving force V - E of a current (mV), with E its reversal potential
// in `e`, kept in double: it is an intermediate of the current, and V - E
// is not a 32-bit value for every V (1e-5 mV + 87 mV is not). Not meaningful
// for IT, ITs and IL, whose driving force is a constant-field term or V - ECa.
// The reversal potential of an ohmic current: ENa for INa and INap, EK2 for
// IK2, EH for IH, EK for the others.
inline float reversal_potential(current_id c, const reversal_potentials& e) {
    switch (c) {
    case INa_id:
    case INap_id:
        return e.ENa;
    case IK2_id:
        return e.EK2;
    case IH_id:
        return e.EH;
    default:
        return e.EK;
    }
}
inline double ohmic_driving_force(current_id c, float V, const reversal_potentials& e) {
    return static_cast<double>(V) - reversal_potential(c, e);
}
// V - E for any reversal potential E, in double (mV).
inline double driving_force(float V, float E) { return static_cast<double>(V) - E; }
// strength * gate factor * driving force, as a 32-bit value; 0 when the
// strength is exactly 0. Pass an ohmic drive as the double from
// ohmic_driving_force; the calcium terms are 32-bit values already.
float ionic_current(current_id c, float strength, const gate_values& x, const current_shares& s, double drive);

// Driving-force terms of the voltage-clamp calcium currents at V:
// P_Ts and P_L the constant-field term; P_T the same, or V - ECa when the
// linear IT driving force is chosen (parameter 27 negative).
struct calcium_drives {
    float P_T;
    float P_Ts;
    float P_L;
};
calcium_drives vc_calcium_drives(float V, float fdrt, float Ca_i, float Ca_o, bool linear_IT);

// The AHP current of the current-clamp program:
// strength * m21^2 * (V - EK), EK = -105 mV.
float AHP_current(float strength, float m21, float V);

}  // namespace model

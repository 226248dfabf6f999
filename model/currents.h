// The ionic currents built from the gates: composition, exponents, shares,
// driving forces, the constant-field term of the calcium currents and the
// total membrane current.
//
// Units: mV, nA (outward positive), microsiemens; concentrations mol/l.
// A strength of exactly 0 switches a current off: its gates are not
// evaluated and its value is 0.
#pragma once
#include <array>

#include "model/gate_table.h"
#include "model/kinetics.h"

namespace model {

// Constants of the constant-field term (32-bit).
constexpr float zs = 2.0f;     // valence of calcium
constexpr float f = 96480.0f;  // Faraday constant, C/mol
constexpr float R = 8.314f;    // gas constant, J/(mol K)

// Calcium concentrations (mol/l).
constexpr float vc_Ca_i = 1e-8f;         // voltage clamp, constant
constexpr float vc_Ca_o = 0.003f;        // voltage clamp
constexpr float cc_Ca_o = 0.002f;        // current clamp
constexpr float cc_calcium_floor = 5e-8f;  // current clamp pools start and floor

// The voltage-gated and calcium-activated currents (the leaks have no gates).
enum current_id : int { INa_id, INap_id, IK_id, IK2_id, IT_id, ITs_id, IL_id, IC_id, IA_id, IM_id, IH_id, AHP_id };
constexpr int current_count = 12;

struct current_gates {
    int count;
    std::array<int, 4> gate;  // gate numbers in row order
};
// The gates of a current (INa: 1 2; INap: 18; IK: 3; IK2: 4 5 6 7; IT: 12 13;
// ITs: 19 20; IL: 15; IC: 14; IA: 8 9 10 11; IM: 17; IH: 16; AHP: 21).
current_gates gates_of(current_id c);

// Strength parameter index of a current in the voltage-clamp parameter set
// (INa 5 ... IH 15); -1 for the AHP current, which that program lacks.
int vc_strength_index(current_id c);
constexpr int vc_IKleak_index = 16;
constexpr int vc_INaleak_index = 17;
constexpr int vc_temperature_index = 18;
constexpr int vc_linear_IT_index = 27;  // negative: IT with a linear driving force

// Activation exponent of a gate's current, for the gate-curve plot: 3 for
// row 1; 4 for rows 3, 8, 9; 2 for rows 12, 15, 19; 1 for every other gate.
int activation_exponent(int gate);
// Activation exponent of a current (INa 3, IA 4, IK 4, IT 2, ITs 2, IL 2,
// others 1).
int activation_exponent(current_id c);

// Evaluate every gate of current c at V in the binding order (row order;
// IK2: inf 6, inf 7, tau 6, tau 7 after rows 4 and 5; IA: rows 8 and 9, then
// 10 and 11) and store inf and tau under the gate numbers.
void evaluate_current_gates(current_id c, float V, const gate_table& table, const gate_context& ctx,
                            gate_values& inf, gate_values& tau);

// fdrt = f / (R * (T + 273.0)), 1/V.
float fdrt_of(float T);
// Constant-field term at V (mV): with z = zs * V / 1000 * fdrt,
// zs * z * f * (Ca_i - Ca_o * exp(-z)) / (1 - exp(-z)) / 1000.
// At V = 0 exactly, where the expression is 0/0, the limit
// zs * f * (Ca_i - Ca_o) / 1000.
float permnorm(float V, float fdrt, float Ca_i, float Ca_o);
// The same term in double precision throughout (for the double-precision
// method), with the same limit at V = 0.
double permnorm_double(double V, double fdrt, double Ca_i, double Ca_o);
// Calcium equilibrium potential (mV), natural-logarithm form of the
// voltage-clamp program: (1 / fdrt) / zs * ln(Ca_o / Ca_i) * 1000.
float ECa(float fdrt, float Ca_i, float Ca_o);
// T-type calcium potential of the current-clamp program (mV):
// 30 * log10(Ca_o / Ca_iT).
float ECa_T(float Ca_o, float Ca_iT);
double ECa_T_double(double Ca_o, double Ca_iT);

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
// number): INa m1^3 m2; INap m18; IK m3^4; IK2 fa m4 m6 + (1 - fa) m5 m7;
// IT m12^2 m13; ITs m19^2 m20; IL m15 m15; IC m14; IA f1 m8^4 m10 +
// (1 - f1) m9^4 m11; IM m17; IH m16; AHP m21^2. Integer powers are repeated
// multiplication.
double gate_factor(current_id c, const gate_values& x, const current_shares& s);
// The same from gate variables in double precision.
using gate_values_double = std::array<double, table_rows>;
double gate_factor(current_id c, const gate_values_double& x, const current_shares& s);
// Conductance of an ohmic current, or the scale of a constant-field one:
// strength * gate factor, as a 32-bit value.
float conductance(current_id c, float strength, const gate_values& x, const current_shares& s);
// Ohmic driving force V - E of a current (mV), with E its reversal potential
// in `e`, kept in double: it is an intermediate of the current, and V - E
// is not a 32-bit value for every V (1e-5 mV + 87 mV is not). Not meaningful
// for IT, ITs and IL, whose driving force is a constant-field term or V - ECa.
double ohmic_driving_force(current_id c, float V, const reversal_potentials& e);
// The reversal potential of an ohmic current: ENa for INa and INap, EK2 for
// IK2, EH for IH, EK for the others.
float reversal_potential(current_id c, const reversal_potentials& e);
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

// The thirteen currents of the voltage-clamp set and their sum (nA).
struct vc_currents {
    float INa = 0, INap = 0, IK = 0, IK2 = 0, IT = 0, ITs = 0, IL = 0, IC = 0, IA = 0, IM = 0, IH = 0;
    float IKleak = 0, INaleak = 0;
    float Itotal = 0;
};
// Itotal = INa + INap + IK + IK2 + IA + IM + IC + IT + ITs + IL + IH + IKleak
// + INaleak, summed in this order in 32-bit floats.
float total_current(const vc_currents& I);

using parameter_vector = std::array<float, 48>;

// The voltage-clamp currents at V from gate variables x and the parameter
// vector (strengths 5..17, parameter 27 for the IT driving force); leaks and
// Itotal included. Currents whose strength is 0 stay 0.
vc_currents compute_vc_currents(float V, const parameter_vector& params, const gate_values& x,
                                const gate_table& table, float fdrt);

// The steady-state current set at V: for every current that is on, evaluate
// its gates (evaluate_current_gates) and set them to their steady state in
// x (inf and tau are stored too); then compute_vc_currents. Gates of
// currents that are off are neither evaluated nor changed.
vc_currents vc_steady_state_currents(float V, const parameter_vector& params, const gate_table& table,
                                     const gate_context& ctx, float fdrt, gate_values& x, gate_values& inf,
                                     gate_values& tau);

// The AHP current of the current-clamp program:
// strength * m21^2 * (V - EK), EK = -105 mV.
float AHP_current(float strength, float m21, float V);

}  // namespace model

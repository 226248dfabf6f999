// Steady state (inf) and time constant (tau, ms) of every gate of the table,
// as functions of the membrane potential V (mV), the gate's row, the
// temperature factors and the program's context values.
//
// 32-bit results; intermediates and exponentials in double precision. Nothing
// is validated: an ill-formed row (a zero slope column, an overflowing
// exponential) gives infinite or NaN results, which the callers pass on.
#pragma once
#include <array>

#include "model/gate_table.h"

namespace model {

// Reference temperature of the table's rates (degrees Celsius) and the
// temperature coefficient of most rates.
constexpr double temp_determ = 23.5;
constexpr double q10 = 3.0;

// Gate numbers (rows of the table).
enum gate_number : int {
    g_mNa = 1, g_hNa = 2, g_mK = 3, g_mK2 = 4, g_mK2B = 5, g_hK2 = 6, g_hK2B = 7,
    g_mA = 8, g_mA2 = 9, g_hA = 10, g_hA2 = 11, g_mT = 12, g_hT = 13, g_mC = 14,
    g_mL = 15, g_mH = 16, g_mM = 17, g_mNap = 18, g_mTs = 19, g_hTs = 20, g_mAHP = 21
};

// The values one gate evaluation depends on besides V and the row.
struct gate_context {
    float temp_comp = 1.0f;       // phi: general temperature factor
    float temp_comp_taum = 1.0f;  // phi_m: T-type calcium activation tau
    float temp_comp_tauh = 1.0f;  // phi_h: T-type calcium inactivation tau
    float Ca_i = 1e-8f;           // mol/l, rows 14 and 21
    float s_T = 0.0f;             // mV, shift of the T-type steady states (rows 12, 13)
    float s_H = 0.0f;             // mV, shift of the IH gate (row 16)
};

struct temperature_factors {
    float temp_comp;       // 3.0 ^ ((T - 23.5) / 10)
    float temp_comp_taum;  // 3.55 ^ ((T - 23.5) / 10)
    float temp_comp_tauh;  // 2.8 ^ ((T - 23.5) / 10)
};
temperature_factors temperature_compensation(float T);

// Voltage-clamp program: s_T 3.5 mV, s_H 0, Ca_i 1e-8 mol/l.
gate_context voltage_clamp_context(float T);
// Current-clamp program: s_T 0, s_H = the IH shift parameter, Ca_i the
// calcium pool's value (update ctx.Ca_i before evaluating rows 14 and 21).
gate_context current_clamp_context(float T, float H_shifted, float Ca_i);

template <class Real>
struct basic_gate_value {
    Real inf;
    Real tau;  // ms
};
using gate_value = basic_gate_value<float>;
using gate_value_double = basic_gate_value<double>;

// Gate `gate` (1..21) at V from its row of `table`. Row 7 below its column A
// uses row 6's time constant at the same V (so the temperature factor enters
// twice). A gate number outside 1..21 gives {0, 1}.
gate_value evaluate_gate(int gate, float V, const gate_table& table, const gate_context& ctx);
// The same kinetics in double precision throughout, for the double-precision
// method: V and Ca_i (rows 14 and 21; ctx.Ca_i is not used) are not rounded
// to 32 bits and neither are inf and tau. The table and the context's
// temperature factors are the same 32-bit values.
gate_value_double evaluate_gate_double(int gate, double V, double Ca_i, const gate_table& table,
                                       const gate_context& ctx);

// Per-gate values indexed by gate number (0, 22 and 23 unused).
using gate_values = std::array<float, table_rows>;

}  // namespace model

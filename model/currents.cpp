#include "model/currents.h"

#include <cmath>

#include "tui/format.h"

namespace model {

int activation_exponent(int gate) {
    switch (gate) {
    case g_mNa:
        return 3;
    case g_mK:
    case g_mA:
    case g_mA2:
        return 4;
    case g_mT:
    case g_mL:
    case g_mTs:
        return 2;
    default:
        return 1;
    }
}

int activation_exponent(current_id c) {
    switch (c) {
    case INa_id:
        return 3;
    case IA_id:
    case IK_id:
        return 4;
    case IT_id:
    case ITs_id:
    case IL_id:
        return 2;
    default:
        return 1;
    }
}

void evaluate_current_gates(current_id c, float V, const gate_table& table, const gate_context& ctx, gate_values& inf,
                            gate_values& tau) {
    auto put = [&](int gate) {
        const gate_value g = evaluate_gate(gate, V, table, ctx);
        inf[static_cast<std::size_t>(gate)] = g.inf;
        tau[static_cast<std::size_t>(gate)] = g.tau;
    };
    // Row order throughout; IK2's inactivation rows and IA's rows are pure
    // functions of V, so evaluating a whole row at once gives the values of
    // the order inf 6, inf 7, tau 6, tau 7 (row 7 recomputes row 6's tau).
    const current_gates g = gates_of(c);
    for (int i = 0; i < g.count; ++i) put(g.gate[static_cast<std::size_t>(i)]);
}

float fdrt_of(float T) {
    return static_cast<float>(static_cast<double>(f) / (static_cast<double>(R) * (static_cast<double>(T) + 273.0)));
}

float permnorm(float V, float fdrt, float Ca_i, float Ca_o) {
    return static_cast<float>(constant_field(V, Ca_i, Ca_o, fdrt));
}

float ECa(float fdrt, float Ca_i, float Ca_o) {
    return static_cast<float>((1.0 / fdrt) / zs * std::log(static_cast<double>(Ca_o) / Ca_i) * 1000.0);
}

current_shares shares_of(const gate_table& table) { return {1.0f - table[g_hK2B][pF], table[g_mA][pF]}; }

float conductance(current_id c, float strength, const gate_values& x, const current_shares& s) {
    return static_cast<float>(strength * gate_factor(c, x, s));
}

float ionic_current(current_id c, float strength, const gate_values& x, const current_shares& s, double drive) {
    if (strength == 0.0f) return 0.0f;
    return static_cast<float>(strength * gate_factor(c, x, s) * drive);
}

calcium_drives vc_calcium_drives(float V, float fdrt, float Ca_i, float Ca_o, bool linear_IT) {
    const float P = permnorm(V, fdrt, Ca_i, Ca_o);
    calcium_drives d{P, P, P};
    if (linear_IT) d.P_T = static_cast<float>(static_cast<double>(V) - ECa(fdrt, Ca_i, Ca_o));
    return d;
}

float AHP_current(float strength, float m21, float V) {
    if (strength == 0.0f) return 0.0f;
    const double m = m21;
    return static_cast<float>(strength * (m * m) * (static_cast<double>(V) - cc_reversal.EK));
}

}  // namespace model

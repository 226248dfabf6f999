#include "model/currents.h"

#include <cmath>

#include "tui/format.h"

namespace model {

current_gates gates_of(current_id c) {
    switch (c) {
    case INa_id: return {2, {g_mNa, g_hNa, 0, 0}};
    case INap_id: return {1, {g_mNap, 0, 0, 0}};
    case IK_id: return {1, {g_mK, 0, 0, 0}};
    case IK2_id: return {4, {g_mK2, g_mK2B, g_hK2, g_hK2B}};
    case IT_id: return {2, {g_mT, g_hT, 0, 0}};
    case ITs_id: return {2, {g_mTs, g_hTs, 0, 0}};
    case IL_id: return {1, {g_mL, 0, 0, 0}};
    case IC_id: return {1, {g_mC, 0, 0, 0}};
    case IA_id: return {4, {g_mA, g_mA2, g_hA, g_hA2}};
    case IM_id: return {1, {g_mM, 0, 0, 0}};
    case IH_id: return {1, {g_mH, 0, 0, 0}};
    case AHP_id: return {1, {g_mAHP, 0, 0, 0}};
    }
    return {0, {0, 0, 0, 0}};
}

int vc_strength_index(current_id c) {
    switch (c) {
    case INa_id: return 5;
    case INap_id: return 6;
    case IK_id: return 7;
    case IK2_id: return 8;
    case IT_id: return 9;
    case ITs_id: return 10;
    case IL_id: return 11;
    case IC_id: return 12;
    case IA_id: return 13;
    case IM_id: return 14;
    case IH_id: return 15;
    case AHP_id: return -1;
    }
    return -1;
}

int activation_exponent(int gate) {
    switch (gate) {
    case g_mNa: return 3;
    case g_mK:
    case g_mA:
    case g_mA2: return 4;
    case g_mT:
    case g_mL:
    case g_mTs: return 2;
    default: return 1;
    }
}

int activation_exponent(current_id c) {
    switch (c) {
    case INa_id: return 3;
    case IA_id:
    case IK_id: return 4;
    case IT_id:
    case ITs_id:
    case IL_id: return 2;
    default: return 1;
    }
}

void evaluate_current_gates(current_id c, float V, const gate_table& table, const gate_context& ctx,
                            gate_values& inf, gate_values& tau) {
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
    // The expression is 0/0 at exactly 0 mV; its limit there keeps every
    // caller finite.
    if (V == 0.0f)
        return static_cast<float>(static_cast<double>(zs) * f * (static_cast<double>(Ca_i) - Ca_o) / 1000.0);
    const double zsfedrt = static_cast<double>(zs) * V / 1000.0 * fdrt;
    const double e = std::exp(-zsfedrt);
    return static_cast<float>(static_cast<double>(zs) * zsfedrt * f * (static_cast<double>(Ca_i) - Ca_o * e) /
                              (1.0 - e) / 1000.0);
}

double permnorm_double(double V, double fdrt, double Ca_i, double Ca_o) {
    if (V == 0.0) return static_cast<double>(zs) * f * (Ca_i - Ca_o) / 1000.0;
    const double zsfedrt = static_cast<double>(zs) * V / 1000.0 * fdrt;
    const double e = std::exp(-zsfedrt);
    return static_cast<double>(zs) * zsfedrt * f * (Ca_i - Ca_o * e) / (1.0 - e) / 1000.0;
}

float ECa(float fdrt, float Ca_i, float Ca_o) {
    return static_cast<float>((1.0 / fdrt) / zs * std::log(static_cast<double>(Ca_o) / Ca_i) * 1000.0);
}

float ECa_T(float Ca_o, float Ca_iT) {
    return static_cast<float>(ECa_T_double(Ca_o, Ca_iT));
}

double ECa_T_double(double Ca_o, double Ca_iT) {
    return 30.0 * std::log10(Ca_o / Ca_iT);
}

current_shares shares_of(const gate_table& table) {
    return {1.0f - table[g_hK2B][pF], table[g_mA][pF]};
}

namespace {

template <class Values>
double gate_factor_of(current_id c, const Values& x, const current_shares& s) {
    auto m = [&](int gate) { return static_cast<double>(x[static_cast<std::size_t>(gate)]); };
    using tui::power;
    switch (c) {
    case INa_id: return power(m(g_mNa), 3) * m(g_hNa);
    case INap_id: return m(g_mNap);
    case IK_id: return power(m(g_mK), 4);
    case IK2_id:
        return s.fa * m(g_mK2) * m(g_hK2) + (1.0 - s.fa) * m(g_mK2B) * m(g_hK2B);
    case IT_id: return power(m(g_mT), 2) * m(g_hT);
    case ITs_id: return power(m(g_mTs), 2) * m(g_hTs);
    case IL_id: return m(g_mL) * m(g_mL);
    case IC_id: return m(g_mC);
    case IA_id:
        return s.f1 * power(m(g_mA), 4) * m(g_hA) + (1.0 - s.f1) * power(m(g_mA2), 4) * m(g_hA2);
    case IM_id: return m(g_mM);
    case IH_id: return m(g_mH);
    case AHP_id: return power(m(g_mAHP), 2);
    }
    return 0.0;
}

}  // namespace

double gate_factor(current_id c, const gate_values& x, const current_shares& s) {
    return gate_factor_of(c, x, s);
}

double gate_factor(current_id c, const gate_values_double& x, const current_shares& s) {
    return gate_factor_of(c, x, s);
}

float conductance(current_id c, float strength, const gate_values& x, const current_shares& s) {
    return static_cast<float>(strength * gate_factor(c, x, s));
}

float reversal_potential(current_id c, const reversal_potentials& e) {
    switch (c) {
    case INa_id:
    case INap_id: return e.ENa;
    case IK2_id: return e.EK2;
    case IH_id: return e.EH;
    default: return e.EK;
    }
}

double ohmic_driving_force(current_id c, float V, const reversal_potentials& e) {
    return static_cast<double>(V) - reversal_potential(c, e);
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

float total_current(const vc_currents& I) {
    float sum = I.INa;
    sum += I.INap;
    sum += I.IK;
    sum += I.IK2;
    sum += I.IA;
    sum += I.IM;
    sum += I.IC;
    sum += I.IT;
    sum += I.ITs;
    sum += I.IL;
    sum += I.IH;
    sum += I.IKleak;
    sum += I.INaleak;
    return sum;
}

vc_currents compute_vc_currents(float V, const parameter_vector& params, const gate_values& x,
                                const gate_table& table, float fdrt) {
    const current_shares s = shares_of(table);
    auto g = [&](current_id c) { return params[static_cast<std::size_t>(vc_strength_index(c))]; };
    auto ohmic = [&](current_id c) { return ionic_current(c, g(c), x, s, ohmic_driving_force(c, V, vc_reversal)); };
    vc_currents I;
    I.INa = ohmic(INa_id);
    I.INap = ohmic(INap_id);
    I.IK = ohmic(IK_id);
    I.IK2 = ohmic(IK2_id);
    I.IC = ohmic(IC_id);
    I.IA = ohmic(IA_id);
    I.IM = ohmic(IM_id);
    I.IH = ohmic(IH_id);
    if (g(IT_id) != 0.0f || g(ITs_id) != 0.0f || g(IL_id) != 0.0f) {
        const calcium_drives d =
            vc_calcium_drives(V, fdrt, vc_Ca_i, vc_Ca_o, params[vc_linear_IT_index] < 0.0f);
        I.IT = ionic_current(IT_id, g(IT_id), x, s, d.P_T);
        I.ITs = ionic_current(ITs_id, g(ITs_id), x, s, d.P_Ts);
        I.IL = ionic_current(IL_id, g(IL_id), x, s, d.P_L);
    }
    I.IKleak = static_cast<float>(static_cast<double>(params[vc_IKleak_index]) * (static_cast<double>(V) - vc_reversal.EK));
    I.INaleak =
        static_cast<float>(static_cast<double>(params[vc_INaleak_index]) * (static_cast<double>(V) - vc_reversal.ENa));
    I.Itotal = total_current(I);
    return I;
}

vc_currents vc_steady_state_currents(float V, const parameter_vector& params, const gate_table& table,
                                     const gate_context& ctx, float fdrt, gate_values& x, gate_values& inf,
                                     gate_values& tau) {
    for (int c = 0; c < current_count; ++c) {
        const current_id id = static_cast<current_id>(c);
        const int index = vc_strength_index(id);
        if (index < 0 || params[static_cast<std::size_t>(index)] == 0.0f) continue;
        evaluate_current_gates(id, V, table, ctx, inf, tau);
        const current_gates g = gates_of(id);
        for (int i = 0; i < g.count; ++i) {
            const std::size_t k = static_cast<std::size_t>(g.gate[static_cast<std::size_t>(i)]);
            x[k] = inf[k];
        }
    }
    return compute_vc_currents(V, params, x, table, fdrt);
}

float AHP_current(float strength, float m21, float V) {
    if (strength == 0.0f) return 0.0f;
    const double m = m21;
    return static_cast<float>(strength * (m * m) * (static_cast<double>(V) - cc_reversal.EK));
}

}  // namespace model

#include "voltage_clamp/currents.h"

#include "voltage_clamp/parameters.h"

namespace voltage_clamp {

using namespace model;

int vc_strength_index(current_id c) {
    using namespace param_index;
    switch (c) {
    case INa_id:
        return g_Na;
    case INap_id:
        return g_Nap;
    case IK_id:
        return g_K;
    case IK2_id:
        return g_K2;
    case IT_id:
        return p_T;
    case ITs_id:
        return p_Ts;
    case IL_id:
        return p_L;
    case IC_id:
        return g_C;
    case IA_id:
        return g_A;
    case IM_id:
        return g_M;
    case IH_id:
        return g_H;
    case AHP_id:
        return -1;
    }
    return -1;
}

vc_currents compute_vc_currents(float V, const parameter_vector& params, const gate_values& x, const gate_table& table,
                                float fdrt) {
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
        const calcium_drives d = vc_calcium_drives(V, fdrt, vc_Ca_i, vc_Ca_o, params[param_index::marker1] < 0.0f);
        I.IT = ionic_current(IT_id, g(IT_id), x, s, d.P_T);
        I.ITs = ionic_current(ITs_id, g(ITs_id), x, s, d.P_Ts);
        I.IL = ionic_current(IL_id, g(IL_id), x, s, d.P_L);
    }
    I.IKleak = static_cast<float>(static_cast<double>(params[param_index::g_Kleak]) *
                                  (static_cast<double>(V) - vc_reversal.EK));
    I.INaleak = static_cast<float>(static_cast<double>(params[param_index::g_Naleak]) *
                                   (static_cast<double>(V) - vc_reversal.ENa));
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

}  // namespace voltage_clamp

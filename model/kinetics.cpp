#include "model/kinetics.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace model {

temperature_factors temperature_compensation(float T) {
    const double x = (static_cast<double>(T) - temp_determ) / 10.0;
    return {static_cast<float>(std::pow(q10, x)), static_cast<float>(std::pow(3.55, x)),
            static_cast<float>(std::pow(2.8, x))};
}

gate_context voltage_clamp_context(float T) {
    const temperature_factors t = temperature_compensation(T);
    gate_context c;
    c.temp_comp = t.temp_comp;
    c.temp_comp_taum = t.temp_comp_taum;
    c.temp_comp_tauh = t.temp_comp_tauh;
    c.Ca_i = 1e-8f;
    c.s_T = 3.5f;
    c.s_H = 0.0f;
    return c;
}

gate_context current_clamp_context(float T, float H_shifted, float Ca_i) {
    gate_context c = voltage_clamp_context(T);
    c.Ca_i = Ca_i;
    c.s_T = 0.0f;
    c.s_H = H_shifted;
    return c;
}

kinetics_twins find_kinetics_twins(const gate_table& table) {
    // Same bits in columns [first, last] of two rows.
    auto same = [&](int a, int b, int first, int last) {
        for (int c = first; c <= last; ++c)
            if (std::bit_cast<std::uint32_t>(table[a][c]) != std::bit_cast<std::uint32_t>(table[b][c])) return false;
        return true;
    };
    kinetics_twins t;
    // The steady states: rows 4 and 5 columns F to H (a Boltzmann to the
    // power F); the others G and H (a Boltzmann).
    if (same(g_mK2, g_mK2B, pF, pH)) t.inf_of[g_mK2B] = g_mK2;
    for (const auto& [a, b] : {std::pair{g_hK2, g_hK2B}, {g_mA, g_mA2}, {g_hA, g_hA2}, {g_mTs, g_hTs}})
        if (same(a, b, pG, pH)) t.inf_of[b] = a;
    // The time constants: (two exponentials + E) / phi from columns A to E;
    // rows 10 and 11 choose between two exponentials and F by E.
    for (const auto& [a, b] : {std::pair{g_mK2, g_mK2B}, {g_mA, g_mA2}, {g_mTs, g_hTs}})
        if (same(a, b, pA, pE)) t.tau_of[b] = a;
    if (same(g_hA, g_hA2, pA, pF)) t.tau_of[g_hA2] = g_hA;
    return t;
}

gate_value evaluate_gate(int gate, float V, const gate_table& table, const gate_context& ctx) {
    return gate_kinetics(gate, V, table, ctx);
}

gate_value_double evaluate_gate_double(int gate, double V, double Ca_i, const gate_table& table,
                                       const gate_context& ctx) {
    return basic_gate_kinetics<double>(gate, V, Ca_i, table, ctx);
}

}  // namespace model

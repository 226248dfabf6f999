#include "model/kinetics.h"

#include <cmath>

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

gate_value evaluate_gate(int gate, float V, const gate_table& table, const gate_context& ctx) {
    return gate_kinetics(gate, V, table, ctx);
}

gate_value_double evaluate_gate_double(int gate, double V, double Ca_i, const gate_table& table,
                                       const gate_context& ctx) {
    return basic_gate_kinetics<double>(gate, V, Ca_i, table, ctx);
}

}  // namespace model

#include "model/kinetics.h"

#include <cmath>

#include "tui/format.h"

namespace model {

namespace {

// The kinetics are written once for Real = float (the 32-bit methods: V and
// the results rounded to 32 bits, every intermediate and exponential double)
// and Real = double (the double-precision method: nothing rounded to 32
// bits except the table and the temperature factors, which are 32-bit
// values). For float every expression is the one it always was.

// u = V + p as it enters both a factor and an exponential; at -V == p
// exactly 1e-10 keeps the expression at its finite limit instead of 0/0.
template <class Real>
double guarded_sum(Real V, float p) {
    return -V == static_cast<Real>(p) ? 1e-10 : static_cast<double>(V) + p;
}
// u = p - V, guarded at p == V.
template <class Real>
double guarded_difference(float p, Real V) {
    return static_cast<Real>(p) == V ? 1e-10 : static_cast<double>(p) - V;
}

// Boltzmann 1 / (1 + exp((V - g) / h)).
double boltzmann(double V, double g, double h) {
    return 1.0 / (1.0 + std::exp((V - g) / h));
}

// Two-exponential rate 1 / (exp((V - a) / b) + exp((V - c) / d)).
double two_exp(double V, double a, double b, double c, double d) {
    return 1.0 / (std::exp((V - a) / b) + std::exp((V - c) / d));
}

template <class Real>
basic_gate_value<Real> rate_form(double alpha, double beta, float phi) {
    const double sum = alpha + beta;
    return {static_cast<Real>(alpha / sum), static_cast<Real>(1.0 / (sum * phi))};
}

// Rows 1 and 18: alpha = pA u / (1 - exp(-u / pC)), u = V + pB;
// beta = pD w / (1 - exp(w / pF)), w = V + pE.
template <class Real>
void sodium_rates(Real V, const gate_row& p, double& alpha, double& beta) {
    const double u = guarded_sum(V, p[pB]);
    alpha = p[pA] * u / (1.0 - std::exp(-u / p[pC]));
    const double w = guarded_sum(V, p[pE]);
    beta = p[pD] * w / (1.0 - std::exp(w / p[pF]));
}

// Rows 4, 5, 6, 8, 9, 19, 20: (S(V; pA..pD) + pE) / divisor.
template <class Real>
Real shifted_two_exp_tau(Real V, const gate_row& p, float divisor) {
    return static_cast<Real>((two_exp(V, p[pA], p[pB], p[pC], p[pD]) + p[pE]) / divisor);
}

template <class Real>
Real row_boltzmann(Real V, const gate_row& p) {
    return static_cast<Real>(boltzmann(V, p[pG], p[pH]));
}

// Gate `gate` at V, with Ca_i the calcium concentration of rows 14 and 21.
template <class Real>
basic_gate_value<Real> evaluate(int gate, Real V, Real Ca_i, const gate_table& table, const gate_context& ctx) {
    using value = basic_gate_value<Real>;
    if (gate < 1 || gate > gate_count) return {Real(0), Real(1)};
    const gate_row& p = table[static_cast<std::size_t>(gate)];
    const float phi = ctx.temp_comp;
    const double v = V;
    switch (gate) {
    case g_mNa:
    case g_mNap: {
        double alpha, beta;
        sodium_rates(V, p, alpha, beta);
        if (gate == g_mNa) return rate_form<Real>(alpha, beta, phi);
        return {row_boltzmann(V, p), static_cast<Real>(1.0 / ((alpha + beta) * phi))};
    }
    case g_hNa: {
        const double alpha = p[pA] * std::exp((p[pB] - v) / p[pC]);
        const double beta = p[pD] / (std::exp((p[pE] - v) / p[pF]) + 1.0);
        return rate_form<Real>(alpha, beta, phi);
    }
    case g_mK: {
        const double u = guarded_difference(p[pB], V);
        const double alpha = p[pA] * u / (std::exp(u / p[pC]) - 1.0);
        const double beta = p[pD] * std::exp((p[pE] - v) / p[pF]);
        return rate_form<Real>(alpha, beta, phi);
    }
    case g_mK2:
    case g_mK2B:
        return {static_cast<Real>(std::pow(boltzmann(v, p[pG], p[pH]), static_cast<double>(p[pF]))),
                shifted_two_exp_tau(V, p, phi)};
    case g_hK2:
    case g_mA:
    case g_mA2:
    case g_mTs:
    case g_hTs:
        return {row_boltzmann(V, p), shifted_two_exp_tau(V, p, phi)};
    case g_hK2B: {
        // Below column A the time constant is row 6's, which already holds
        // one division by phi, divided by phi once more.
        Real tau;
        if (V < p[pA]) {
            const Real tau6 = shifted_two_exp_tau(V, table[g_hK2], phi);
            tau = static_cast<Real>(static_cast<double>(tau6) / phi);
        } else {
            tau = static_cast<Real>(static_cast<double>(p[pB]) / phi);
        }
        return {row_boltzmann(V, p), tau};
    }
    case g_hA:
    case g_hA2: {
        const double tau = V < p[pE] ? two_exp(v, p[pA], p[pB], p[pC], p[pD]) / phi
                                     : static_cast<double>(p[pF]) / phi;
        return {row_boltzmann(V, p), static_cast<Real>(tau)};
    }
    case g_mT: {
        const double inf = 1.0 / (1.0 + std::exp((v - p[pG] - ctx.s_T) / p[pH]));
        return {static_cast<Real>(inf), shifted_two_exp_tau(V, p, ctx.temp_comp_taum)};
    }
    case g_hT: {
        const float phi_h = ctx.temp_comp_tauh;
        const double tau = V < p[pA] ? std::exp((v + p[pB]) / p[pC]) / phi_h
                                     : (std::exp((v + p[pD]) / p[pE]) + p[pF]) / phi_h;
        const double inf = 1.0 / (1.0 + std::exp((v - p[pG] - ctx.s_T) / p[pH]));
        return {static_cast<Real>(inf), static_cast<Real>(tau)};
    }
    case g_mC: {
        const double alpha = p[pA] * static_cast<double>(Ca_i) * std::exp(v / p[pB]);
        const double beta = p[pC] * std::exp(-v / p[pD]);
        return rate_form<Real>(alpha, beta, phi);
    }
    case g_mL: {
        const double alpha = p[pA] / (1.0 + std::exp(p[pB] * (v - p[pC])));
        const double u = guarded_sum(V, p[pE]);
        const double beta = p[pD] * u / (std::exp(u / p[pF]) - 1.0);
        return {row_boltzmann(V, p), static_cast<Real>(1.0 / ((alpha + beta) * phi))};
    }
    case g_mH: {
        const double s = ctx.s_H;
        const double inf = 1.0 / (1.0 + std::exp((v - p[pG] - s) / p[pH]));
        const double tau = p[pA] / (std::exp(p[pB] + p[pC] * (v - s)) + std::exp(p[pD] + p[pE] * (v - s))) / phi;
        return {static_cast<Real>(inf), static_cast<Real>(tau)};
    }
    case g_mM: {
        const double tau =
            p[pA] / (p[pB] * (std::exp((v + p[pC]) / p[pD]) + std::exp(-(v + p[pE]) / p[pF]))) / phi;
        return {row_boltzmann(V, p), static_cast<Real>(tau)};
    }
    case g_mAHP: {
        // The exponent is column B truncated toward zero; beyond +-1000 the
        // power of a concentration has long under- or overflowed, so the
        // count is capped there (and a NaN column counts as 0).
        const float b = p[pB];
        const int n = b >= 1000.0f ? 1000 : b <= -1000.0f ? -1000 : std::isnan(b) ? 0 : static_cast<int>(b);
        const double alpha = p[pA] * 1e9 * tui::power(Ca_i, n);
        const double beta = p[pC];
        return rate_form<Real>(alpha, beta, phi);
    }
    default:
        return value{Real(0), Real(1)};
    }
}

}  // namespace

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
    return evaluate<float>(gate, V, ctx.Ca_i, table, ctx);
}

gate_value_double evaluate_gate_double(int gate, double V, double Ca_i, const gate_table& table,
                                       const gate_context& ctx) {
    return evaluate<double>(gate, V, Ca_i, table, ctx);
}

}  // namespace model

// Steady state (inf) and time constant (tau, ms) of every gate of the table,
// as functions of the membrane potential V (mV), the gate's row, the
// temperature factors and the program's context values.
//
// 32-bit results; intermediates and exponentials in double precision. Nothing
// is validated: an ill-formed row (a zero slope column, an overflowing
// exponential) gives infinite or NaN results, which the callers pass on.
#pragma once
#include <array>
#include <cmath>
#include <type_traits>

#include "model/exponential.h"
#include "model/gate_table.h"

namespace model {

// Reference temperature of the table's rates (degrees Celsius) and the
// temperature coefficient of most rates.
constexpr double temp_determ = 23.5;
constexpr double q10 = 3.0;

// Gate numbers (rows of the table).
enum gate_number : int {
    g_mNa = 1,
    g_hNa = 2,
    g_mK = 3,
    g_mK2 = 4,
    g_mK2B = 5,
    g_hK2 = 6,
    g_hK2B = 7,
    g_mA = 8,
    g_mA2 = 9,
    g_hA = 10,
    g_hA2 = 11,
    g_mT = 12,
    g_hT = 13,
    g_mC = 14,
    g_mL = 15,
    g_mH = 16,
    g_mM = 17,
    g_mNap = 18,
    g_mTs = 19,
    g_hTs = 20,
    g_mAHP = 21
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

// x^n for n >= 0 as repeated multiplication, as the toolkit's power forms it
// (1 for n <= 0).
inline double repeated_product(double x, int n) {
    double r = 1.0;
    for (int i = 0; i < n; ++i) r *= x;
    return r;
}

// The kinetics are written once for Real = float (the 32-bit methods: V and
// the results are 32-bit values, every intermediate and exponential double)
// and Real = double (the double-precision method: nothing is rounded to 32
// bits except the table and the temperature factors, which are 32-bit
// values). For float every expression is the one of the 32-bit programs.
namespace kinetics_detail {

// u = V + p as it enters both a factor and an exponential; at -V == p
// exactly (a comparison in Real) 1e-10 keeps the expression at its finite
// limit instead of 0/0.
template <class Real>
inline double guarded_sum(Real V, float p) {
    return -V == static_cast<Real>(p) ? 1e-10 : static_cast<double>(V) + p;
}
// u = p - V, guarded at p == V.
template <class Real>
inline double guarded_difference(float p, Real V) {
    return static_cast<Real>(p) == V ? 1e-10 : static_cast<double>(p) - V;
}

// The exponentials of N arguments: for direct_exp at once (as vectors of
// lanes where the build has them, model::exp_lanes), for any other
// exponential one call after another. The same values either way.
template <class Exp, std::size_t N>
inline std::array<double, N> exps(const std::array<double, N>& x) {
    if constexpr (std::is_same_v<Exp, direct_exp>) {
        return exp_lanes(x);
    } else {
        std::array<double, N> y;
        for (std::size_t i = 0; i < N; ++i) y[i] = Exp::exp(x[i]);
        return y;
    }
}

// Boltzmann 1 / (1 + exp((V - g) / h)).
template <class Exp>
inline double boltzmann(double V, double g, double h) {
    return 1.0 / (1.0 + Exp::exp((V - g) / h));
}

// Two-exponential rate 1 / (exp((V - a) / b) + exp((V - c) / d)).
template <class Exp>
inline double two_exp(double V, double a, double b, double c, double d) {
    const auto e = exps<Exp, 2>({(V - a) / b, (V - c) / d});
    return 1.0 / (e[0] + e[1]);
}

template <class Real>
inline basic_gate_value<Real> rate_form(double alpha, double beta, float phi) {
    const double sum = alpha + beta;
    return {static_cast<Real>(alpha / sum), static_cast<Real>(1.0 / (sum * phi))};
}

// Rows 1 and 18: alpha = pA u / (1 - exp(-u / pC)), u = V + pB;
// beta = pD w / (1 - exp(w / pF)), w = V + pE.
template <class Real, class Exp = direct_exp>
inline void sodium_rates(Real V, const gate_row& p, double& alpha, double& beta) {
    const double u = guarded_sum(V, p[pB]);
    const double w = guarded_sum(V, p[pE]);
    const auto e = exps<Exp, 2>({-u / p[pC], w / p[pF]});
    alpha = p[pA] * u / (1.0 - e[0]);
    beta = p[pD] * w / (1.0 - e[1]);
}

// Rows 4, 5, 6, 8, 9, 19, 20: (S(V; pA..pD) + pE) / divisor.
template <class Real, class Exp = direct_exp>
inline Real shifted_two_exp_tau(Real V, const gate_row& p, float divisor) {
    return static_cast<Real>((two_exp<Exp>(V, p[pA], p[pB], p[pC], p[pD]) + p[pE]) / divisor);
}

template <class Real, class Exp = direct_exp>
inline Real row_boltzmann(Real V, const gate_row& p) {
    return static_cast<Real>(boltzmann<Exp>(V, p[pG], p[pH]));
}

}  // namespace kinetics_detail

// The gates whose steady state and time constant are separate functions of
// V: rows 4 to 11, 19 and 20. These are the values of basic_gate_kinetics.
template <class Real, class Exp = direct_exp>
[[gnu::always_inline]] inline Real separate_inf(int gate, Real V, const gate_table& table) {
    using namespace kinetics_detail;
    const gate_row& p = table[static_cast<std::size_t>(gate)];
    if (gate == g_mK2 || gate == g_mK2B)
        return static_cast<Real>(std::pow(boltzmann<Exp>(V, p[pG], p[pH]), static_cast<double>(p[pF])));
    return row_boltzmann<Real, Exp>(V, p);
}
// For every one of these gates but row 7 (see hK2B_tau).
template <class Real, class Exp = direct_exp>
[[gnu::always_inline]] inline Real separate_tau(int gate, Real V, const gate_table& table, const gate_context& ctx) {
    using namespace kinetics_detail;
    const gate_row& p = table[static_cast<std::size_t>(gate)];
    const float phi = ctx.temp_comp;
    if (gate == g_hA || gate == g_hA2) {
        const double v = V;
        const double tau = V < p[pE] ? two_exp<Exp>(v, p[pA], p[pB], p[pC], p[pD]) / phi
                                     : static_cast<double>(p[pF]) / phi;
        return static_cast<Real>(tau);
    }
    return shifted_two_exp_tau<Real, Exp>(V, p, phi);
}
// Row 7's time constant from row 6's at the same V: below column A row 6's,
// which already holds one division by phi, divided by phi once more; above
// it column B / phi.
template <class Real>
inline Real hK2B_tau(Real V, const gate_row& p, Real tau6, float phi) {
    if (V < p[pA]) return static_cast<Real>(static_cast<double>(tau6) / phi);
    return static_cast<Real>(static_cast<double>(p[pB]) / phi);
}

// Gates whose steady state or time constant is, for a given table, the same
// function of V as that of an earlier gate of the same current (the same form
// and bit for bit the same columns): rows 4 and 5, 8 and 9, 10 and 11, 19 and
// 20 for either, 6 and 7 for the steady state. At a potential where the
// earlier gate has just been evaluated its value is the later gate's.
struct kinetics_twins {
    int inf_of[table_rows] = {};  // the earlier gate, or 0
    int tau_of[table_rows] = {};
};
kinetics_twins find_kinetics_twins(const gate_table& table);

// Gate `gate` at V in Real precision, with Ca_i the calcium concentration of
// rows 14 and 21. With a constant gate number the choice of the form folds
// away.
template <class Real, class Exp = direct_exp>
[[gnu::always_inline]] inline basic_gate_value<Real> basic_gate_kinetics(int gate, Real V, Real Ca_i,
                                                                         const gate_table& table,
                                                                         const gate_context& ctx) {
    using namespace kinetics_detail;
    if (gate < 1 || gate > gate_count) return {Real(0), Real(1)};
    const gate_row& p = table[static_cast<std::size_t>(gate)];
    const float phi = ctx.temp_comp;
    const double v = V;
    switch (gate) {
    case g_mNa:
    case g_mNap: {
        double alpha, beta;
        sodium_rates<Real, Exp>(V, p, alpha, beta);
        if (gate == g_mNa) return rate_form<Real>(alpha, beta, phi);
        return {row_boltzmann<Real, Exp>(V, p), static_cast<Real>(1.0 / ((alpha + beta) * phi))};
    }
    case g_hNa: {
        const auto e = exps<Exp, 2>({(p[pB] - v) / p[pC], (p[pE] - v) / p[pF]});
        const double alpha = p[pA] * e[0];
        const double beta = p[pD] / (e[1] + 1.0);
        return rate_form<Real>(alpha, beta, phi);
    }
    case g_mK: {
        const double u = guarded_difference(p[pB], V);
        const auto e = exps<Exp, 2>({u / p[pC], (p[pE] - v) / p[pF]});
        const double alpha = p[pA] * u / (e[0] - 1.0);
        const double beta = p[pD] * e[1];
        return rate_form<Real>(alpha, beta, phi);
    }
    case g_mK2:
    case g_mK2B:
    case g_hK2:
    case g_mA:
    case g_mA2:
    case g_mTs:
    case g_hTs:
    case g_hA:
    case g_hA2:
        return {separate_inf<Real, Exp>(gate, V, table), separate_tau<Real, Exp>(gate, V, table, ctx)};
    case g_hK2B:
        return {separate_inf<Real, Exp>(gate, V, table),
                hK2B_tau<Real>(V, p, separate_tau<Real, Exp>(g_hK2, V, table, ctx), phi)};
    case g_mT: {
        const double inf = 1.0 / (1.0 + Exp::exp((v - p[pG] - ctx.s_T) / p[pH]));
        return {static_cast<Real>(inf), shifted_two_exp_tau<Real, Exp>(V, p, ctx.temp_comp_taum)};
    }
    case g_hT: {
        const float phi_h = ctx.temp_comp_tauh;
        const bool below = V < p[pA];
        const auto e = exps<Exp, 2>({below ? (v + p[pB]) / p[pC] : (v + p[pD]) / p[pE], (v - p[pG] - ctx.s_T) / p[pH]});
        const double tau = below ? e[0] / phi_h : (e[0] + p[pF]) / phi_h;
        const double inf = 1.0 / (1.0 + e[1]);
        return {static_cast<Real>(inf), static_cast<Real>(tau)};
    }
    case g_mC: {
        const auto e = exps<Exp, 2>({v / p[pB], -v / p[pD]});
        const double alpha = p[pA] * static_cast<double>(Ca_i) * e[0];
        const double beta = p[pC] * e[1];
        return rate_form<Real>(alpha, beta, phi);
    }
    case g_mL: {
        const double u = guarded_sum(V, p[pE]);
        const auto e = exps<Exp, 2>({p[pB] * (v - p[pC]), u / p[pF]});
        const double alpha = p[pA] / (1.0 + e[0]);
        const double beta = p[pD] * u / (e[1] - 1.0);
        return {row_boltzmann<Real, Exp>(V, p), static_cast<Real>(1.0 / ((alpha + beta) * phi))};
    }
    case g_mH: {
        const double s = ctx.s_H;
        const auto e = exps<Exp, 3>({(v - p[pG] - s) / p[pH], p[pB] + p[pC] * (v - s), p[pD] + p[pE] * (v - s)});
        const double inf = 1.0 / (1.0 + e[0]);
        const double tau = p[pA] / (e[1] + e[2]) / phi;
        return {static_cast<Real>(inf), static_cast<Real>(tau)};
    }
    case g_mM: {
        const auto e = exps<Exp, 2>({(v + p[pC]) / p[pD], -(v + p[pE]) / p[pF]});
        const double tau = p[pA] / (p[pB] * (e[0] + e[1])) / phi;
        return {row_boltzmann<Real, Exp>(V, p), static_cast<Real>(tau)};
    }
    case g_mAHP: {
        // The exponent is column B truncated toward zero; beyond +-1000 the
        // power of a concentration has long under- or overflowed, so the
        // count is capped there (and a NaN column counts as 0).
        const float b = p[pB];
        const int n = b >= 1000.0f ? 1000 : b <= -1000.0f ? -1000 : std::isnan(b) ? 0 : static_cast<int>(b);
        const double alpha = p[pA] * 1e9 * repeated_product(Ca_i, n);
        const double beta = p[pC];
        return rate_form<Real>(alpha, beta, phi);
    }
    default:
        return {Real(0), Real(1)};
    }
}

// evaluate_gate in a form the compiler can inline. Same results bit for bit.
[[gnu::always_inline]] inline gate_value gate_kinetics(int gate, float V, const gate_table& table,
                                                       const gate_context& ctx) {
    return basic_gate_kinetics<float>(gate, V, ctx.Ca_i, table, ctx);
}

}  // namespace model

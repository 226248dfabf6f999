// An independent evaluation of the gate kinetics and currents for the tests:
// long double throughout, each formula written out from its definition with
// the rates and branches spelled differently from the library.
#pragma once
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "model/gate_table.h"

namespace reference {

using real = long double;

struct context {
    real T = 23.5L;
    real s_T = 0, s_H = 0;
    real Ca = 1e-8L;
};

// The temperature factors as the programs hold them: 32-bit.
inline float factor(real base, real T) { return static_cast<float>(std::pow(base, (T - 23.5L) / 10.0L)); }

struct value {
    real inf, tau;
};

// x / (1 - exp(-x / s)) with its limit s at x = 0.
inline real lin_exp(real x, real s) { return x == 0 ? s : x / (-std::expm1(-x / s)); }

inline real boltz(real V, real half, real slope) { return 1.0L / (1.0L + std::exp((V - half) / slope)); }

inline value from_rates(real a, real b, real phi) { return {1.0L / (1.0L + b / a), 1.0L / (phi * (a + b))}; }

// Tau of row 6 as the program keeps it (a 32-bit value).
inline real row6_tau(real V, const model::gate_row& p, real phi) {
    const real s = std::exp((V - p[0]) / p[1]) + std::exp((V - p[2]) / p[3]);
    return static_cast<float>((1.0L / s + p[4]) / phi);
}

inline value gate(int g, float Vf, const model::gate_table& t, const context& c) {
    const model::gate_row& p = t[static_cast<std::size_t>(g)];
    const real V = Vf;
    const real phi = factor(3.0L, c.T), phi_m = factor(3.55L, c.T), phi_h = factor(2.8L, c.T);
    auto two_exp = [&](const model::gate_row& q) {
        return 1.0L / (std::exp((V - q[0]) / q[1]) + std::exp((V - q[2]) / q[3]));
    };
    switch (g) {
    case 1:
    case 18: {
        // alpha = A u / (1 - exp(-u / C)), beta = D w / (1 - exp(w / F)) = -D lin_exp(-w, F)
        const real a = p[0] * lin_exp(V + p[1], p[2]);
        const real b = -p[3] * lin_exp(-(V + p[4]), p[5]);
        if (g == 1) return from_rates(a, b, phi);
        return {boltz(V, p[6], p[7]), 1.0L / (phi * (a + b))};
    }
    case 2:
        return from_rates(p[0] * std::exp(-(V - p[1]) / p[2]), p[3] / (1.0L + std::exp(-(V - p[4]) / p[5])), phi);
    case 3: {
        // alpha = A u / (exp(u / C) - 1), u = B - V
        const real a = p[0] * lin_exp(V - p[1], p[2]);
        return from_rates(a, p[3] * std::exp(-(V - p[4]) / p[5]), phi);
    }
    case 4:
    case 5:
        return {std::pow(boltz(V, p[6], p[7]), static_cast<real>(p[5])), (two_exp(p) + p[4]) / phi};
    case 6:
    case 8:
    case 9:
    case 19:
    case 20:
        return {boltz(V, p[6], p[7]), (two_exp(p) + p[4]) / phi};
    case 7: {
        const bool below = !(V >= p[0]);
        return {boltz(V, p[6], p[7]), below ? row6_tau(V, t[6], phi) / phi : p[1] / phi};
    }
    case 10:
    case 11:
        return {boltz(V, p[6], p[7]), V >= p[4] ? p[5] / phi : two_exp(p) / phi};
    case 12:
        return {boltz(V - c.s_T, p[6], p[7]), (two_exp(p) + p[4]) / phi_m};
    case 13:
        return {boltz(V - c.s_T, p[6], p[7]),
                V >= p[0] ? (std::exp((V + p[3]) / p[4]) + p[5]) / phi_h : std::exp((V + p[1]) / p[2]) / phi_h};
    case 14:
        return from_rates(p[0] * static_cast<float>(c.Ca) * std::exp(V / p[1]), p[2] / std::exp(V / p[3]), phi);
    case 15: {
        const real a = p[0] / (1.0L + std::exp(p[1] * (V - p[2])));
        const real b = p[3] * lin_exp(-(V + p[4]), p[5]);
        return {boltz(V, p[6], p[7]), 1.0L / (phi * (a + b))};
    }
    case 16: {
        const real u = V - c.s_H;
        return {boltz(u, p[6], p[7]), p[0] / (phi * (std::exp(p[1] + p[2] * u) + std::exp(p[3] + p[4] * u)))};
    }
    case 17:
        return {boltz(V, p[6], p[7]),
                p[0] / (phi * p[1] * (std::exp((V + p[2]) / p[3]) + std::exp(-(V + p[4]) / p[5])))};
    case 21: {
        const long n = std::lround(std::trunc(static_cast<real>(p[1])));
        const real a = p[0] * 1e9L * (n > 0 ? std::pow(static_cast<real>(static_cast<float>(c.Ca)), n) : 1.0L);
        return from_rates(a, p[2], phi);
    }
    }
    return {0, 1};
}

// A 32-bit result against its long double reference: within 8 float epsilons
// of `scale`, the size of the quantity the result stands for.
inline ::testing::AssertionResult near_float(float got, real want, real scale) {
    const real tol = 8.0L * FLT_EPSILON * scale + 1e-30L;
    if (std::isfinite(got) && std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " vs " << static_cast<double>(want);
}

}  // namespace reference

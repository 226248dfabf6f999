// The integration schemes of the current-clamp engine and how the method
// entry of the parameter set selects one.
#pragma once

namespace current_clamp {

enum class scheme {
    steady_state,  // the first attempt of a run: one stage with an enormous step
    euler,         // "Euler": one stage
    two_step,      // "2 step": two stages (Heun's scheme)
    runge_kutta,   // "Runge-Kutta": four stages, weights 1, 2, 2, 1
    none,          // the method entry names no method: every step keeps the state
};

// Stages of one attempt.
constexpr int stage_count(scheme s) {
    switch (s) {
    case scheme::two_step:
        return 2;
    case scheme::runge_kutta:
        return 4;
    default:
        return 1;
    }
}

// The scheme that the method entry (entry 38) selects after the steady-state
// pass: the entry minus 1, truncated toward zero, is 0 "Euler", 1 "2 step",
// 2 "Runge-Kutta"; any other value (0, 4, NaN ...) selects none.
inline scheme scheme_of_method(float entry) {
    const double m = double(entry) - 1.0;
    if (!(m > -1.0 && m < 3.0)) return scheme::none;
    switch (int(m)) {
    case 0:
        return scheme::euler;
    case 1:
        return scheme::two_step;
    default:
        return scheme::runge_kutta;
    }
}

}  // namespace current_clamp

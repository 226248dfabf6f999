// The exponential of the membrane kinetics and the current-clamp engine.
//
// model::exp(x) is the C library's exp(x), bit for bit. Where the library
// is glibc (on the platforms the build found it to link), it calls the
// library's exponential itself instead of the public exp, which is a wrapper
// around the same function that only sets errno on overflow and underflow and
// returns its value unchanged. Nothing here reads errno, and the wrapper's
// second call and checks are a sizeable part of a current-clamp stage, whose
// time goes mostly into exponentials. Elsewhere it is std::exp.
#pragma once
#include <cmath>

#if MODEL_DIRECT_EXP
// The library's exponential under its own name (a compatibility symbol, so
// bound by version).
__asm__(".symver model_library_exp, __exp_finite@GLIBC_" MODEL_DIRECT_EXP_VERSION);
extern "C" double model_library_exp(double);
#endif

namespace model {

inline double exp(double x) {
#if MODEL_DIRECT_EXP
    return model_library_exp(x);
#else
    return std::exp(x);
#endif
}

// The exponential as a type, for the kinetics templates: direct_exp is the
// one above, public_exp the C library's exp as a program calls it (for a
// reference computation; the same values).
struct direct_exp {
    static double exp(double x) { return model::exp(x); }
};
struct public_exp {
    static double exp(double x) { return std::exp(x); }
};

}  // namespace model

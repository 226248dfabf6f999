// The exponential of the membrane kinetics and the current-clamp engine.
//
// model::exp(x) is the C library's exp(x), bit for bit. Where the library
// is glibc (on the platforms the build found it to link), it calls the
// library's exponential itself instead of the public exp, which is a wrapper
// around the same function that only sets errno on overflow and underflow and
// returns its value unchanged. Nothing here reads errno, and the wrapper's
// second call and checks are a sizeable part of a current-clamp stage, whose
// time goes mostly into exponentials. Elsewhere it is std::exp.
//
// On x86-64 glibc picks, once at start, one of several builds of the same
// exponential; on a processor with FMA and AVX2 it takes the one compiled
// with fused multiply-adds, whose results differ from the others in the last
// bit now and then. For that case this header carries an inline copy of it
// (model::fma_exp: the same table, polynomial and operation order, with an
// explicit fma wherever the library's code has one), so that code compiled
// for FMA can evaluate the exponential without a call. The copy is in use
// (model::exp_copy_in_use) only when the processor has FMA and AVX2 and the
// copy gives the library's own values for a set of test arguments at start;
// otherwise model::exp calls the library as above. model::with_fastest_exp
// runs a computation in a build of it compiled for FMA when the copy is in
// use, so that the copy is inlined there.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#if MODEL_DIRECT_EXP
// The library's exponential under its own name (a compatibility symbol, so
// bound by version).
__asm__(".symver model_library_exp, __exp_finite@GLIBC_" MODEL_DIRECT_EXP_VERSION);
extern "C" double model_library_exp(double);
#endif

namespace model {

// The C library's exponential, always through a call.
inline double library_exp(double x) {
#if MODEL_DIRECT_EXP
    return model_library_exp(x);
#else
    return std::exp(x);
#endif
}

#if MODEL_EXP_COPY

namespace exp_copy {

// exp(x) = 2^(k/128) exp(r), x = k ln2/128 + r, |r| <= ln2/256. For
// i = k mod 128: 2^(i/128) = scale_i (1 + tail_i), table[2i] the bits of
// tail_i, table[2i + 1] the bits of scale_i less i << 45, so that adding
// k << 45 gives the bits of 2^(k/128) rounded.
extern const std::uint64_t table[256];

inline constexpr double inv_ln2_n = 0x1.71547652b82fep7;        // 128 / ln 2
inline constexpr double neg_ln2_hi_n = -0x1.62e42fefa0000p-8;   // -ln 2 / 128, high part
inline constexpr double neg_ln2_lo_n = -0x1.cf79abc9e3b3ap-47;  // and the rest
inline constexpr double shift = 0x1.8p52;                       // rounds k ln2/128 to an integer in the low bits
inline constexpr double c2 = 0x1.ffffffffffdbdp-2;
inline constexpr double c3 = 0x1.555555555543cp-3;
inline constexpr double c4 = 0x1.55555cf172b91p-5;
inline constexpr double c5 = 0x1.1111167a4d017p-7;

// The exponent field of |x|: 2^-54 <= |x| < 512 is the range the
// arithmetic below covers (a normal result, no overflow); below it the
// result is 1 + x.
inline constexpr std::uint32_t small_top = 0x3c9, large_top = 0x408;

inline std::uint32_t abs_top(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return std::uint32_t(bits >> 52) & 0x7ff;
}

inline bool in_fast_range(std::uint32_t top) { return top - small_top < large_top - small_top; }

// exp(x) for x in the fast range, the library's operations in its order.
[[gnu::target("avx2,fma")]] inline double fast_range_exp(double x) {
    const double kd_shifted = __builtin_fma(x, inv_ln2_n, shift);
    std::uint64_t ki;
    std::memcpy(&ki, &kd_shifted, sizeof ki);
    const double kd = kd_shifted - shift;
    const double r = __builtin_fma(kd, neg_ln2_lo_n, __builtin_fma(kd, neg_ln2_hi_n, x));
    const std::uint64_t i = 2 * (ki % 128);
    double tail;
    std::memcpy(&tail, &table[i], sizeof tail);
    const std::uint64_t scale_bits = table[i + 1] + (ki << 45);
    double scale;
    std::memcpy(&scale, &scale_bits, sizeof scale);
    const double r2 = r * r;
    const double p = __builtin_fma(r2 * r2, __builtin_fma(r, c5, c4),
                                   __builtin_fma(__builtin_fma(r, c3, c2), r2, tail + r));
    return __builtin_fma(scale, p, scale);
}

}  // namespace exp_copy

// The library's exponential for FMA processors, bit for bit, for every x:
// inline arithmetic over the common range, the library's own call for the
// rest (|x| >= 512, infinities, NaN).
[[gnu::target("avx2,fma")]] inline double fma_exp(double x) {
    const std::uint32_t top = exp_copy::abs_top(x);
    if (exp_copy::in_fast_range(top)) [[likely]]
        return exp_copy::fast_range_exp(x);
    if (top < exp_copy::small_top) return 1.0 + x;
    return library_exp(x);
}

// Whether the library's exponential here is the one fma_exp copies (set
// once at start; false until then, which is always safe).
extern const bool exp_copy_in_use;

// Runs f() as compiled for FMA and AVX2, every call within it inlined.
template <class F>
[[gnu::target("avx2,fma"), gnu::flatten]] inline decltype(auto) run_fma_build(F& f) {
    return f();
}

#endif

inline double exp(double x) {
#if MODEL_EXP_COPY
    if (exp_copy_in_use) return fma_exp(x);
#endif
    return library_exp(x);
}

// f(), in the build that evaluates model::exp fastest here: where the copy is
// in use, a build of f compiled for FMA with everything it calls inlined (so
// the exponential is inline arithmetic), else f as compiled. The results are
// the same either way; code run through this should be plain arithmetic with
// no other use of the processor's features (-ffp-contract=off still applies:
// the only fused operations are the copy's own).
template <class F>
inline decltype(auto) with_fastest_exp(F&& f) {
#if MODEL_EXP_COPY
    if (exp_copy_in_use) return run_fma_build(f);
#endif
    return f();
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

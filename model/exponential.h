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
// use, so that the copy is inlined there; model::exp_lanes and
// model::exp_each evaluate several independent exponentials at once there,
// in vectors, each lane bit for bit the scalar value.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if MODEL_EXP_COPY
#include <immintrin.h>
#endif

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

namespace exp_copy {

// fast_range_exp in each lane of a vector of n = 4 (__m256d) or 2 (__m128d)
// doubles: the same operations lane by lane, so each lane is the scalar value
// bit for bit. Each lane's pair of table entries is one 16-byte load
// (measured faster than a gather of 4 here, and than 8 separate loads).
template <int n>
struct lanes;

template <>
struct lanes<4> {
    using V = __m256d;
    static constexpr int n = 4;
    [[gnu::target("avx2,fma")]] static __m256d set1(double v) { return _mm256_set1_pd(v); }
    [[gnu::target("avx2,fma")]] static __m256d fma(__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); }
    [[gnu::target("avx2,fma")]] static __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
    [[gnu::target("avx2,fma")]] static __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
    [[gnu::target("avx2,fma")]] static __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
    [[gnu::target("avx2,fma")]] static __m256d load(const double* p) { return _mm256_loadu_pd(p); }
    [[gnu::target("avx2,fma")]] static void store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
    // Each lane's table entries at 2 (k mod 128) (tail) and 2 (k mod 128) + 1
    // (scale, with k << 45 added), k in the low bits of kd_shifted.
    [[gnu::target("avx2,fma")]] static void entries(__m256d kd_shifted, __m256d& tail, __m256d& scale) {
        alignas(32) std::uint64_t ki[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(ki), _mm256_castpd_si256(kd_shifted));
        // Each lane's (tail, scale) pair in one load, then the lanes' tails
        // and scales gathered by unpacking.
        auto pair = [&](int j) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&table[2 * (ki[j] % 128)])); };
        const __m256i even = _mm256_set_m128i(pair(2), pair(0)), odd = _mm256_set_m128i(pair(3), pair(1));
        tail = _mm256_castsi256_pd(_mm256_unpacklo_epi64(even, odd));
        const __m256i s = _mm256_unpackhi_epi64(even, odd);
        scale = _mm256_castsi256_pd(_mm256_add_epi64(s, _mm256_slli_epi64(_mm256_castpd_si256(kd_shifted), 45)));
    }
    // Whether every lane is in the fast range: 2^-54 <= |x| < 512 is exactly
    // an exponent field from small_top to large_top - 1 (NaN is neither).
    [[gnu::target("avx2,fma")]] static bool all_fast(__m256d x) {
        const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
        const __m256d in = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(0x1p-54), _CMP_GE_OQ),
                                         _mm256_cmp_pd(a, _mm256_set1_pd(512.0), _CMP_LT_OQ));
        return _mm256_movemask_pd(in) == 0xf;
    }
};

template <>
struct lanes<2> {
    using V = __m128d;
    static constexpr int n = 2;
    [[gnu::target("avx2,fma")]] static __m128d set1(double v) { return _mm_set1_pd(v); }
    [[gnu::target("avx2,fma")]] static __m128d fma(__m128d a, __m128d b, __m128d c) { return _mm_fmadd_pd(a, b, c); }
    [[gnu::target("avx2,fma")]] static __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
    [[gnu::target("avx2,fma")]] static __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
    [[gnu::target("avx2,fma")]] static __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
    [[gnu::target("avx2,fma")]] static __m128d load(const double* p) { return _mm_loadu_pd(p); }
    [[gnu::target("avx2,fma")]] static void store(double* p, __m128d v) { _mm_storeu_pd(p, v); }
    [[gnu::target("avx2,fma")]] static void entries(__m128d kd_shifted, __m128d& tail, __m128d& scale) {
        alignas(16) std::uint64_t ki[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(ki), _mm_castpd_si128(kd_shifted));
        auto pair = [&](int j) { return _mm_load_si128(reinterpret_cast<const __m128i*>(&table[2 * (ki[j] % 128)])); };
        const __m128i p0 = pair(0), p1 = pair(1);
        tail = _mm_castsi128_pd(_mm_unpacklo_epi64(p0, p1));
        scale = _mm_castsi128_pd(
            _mm_add_epi64(_mm_unpackhi_epi64(p0, p1), _mm_slli_epi64(_mm_castpd_si128(kd_shifted), 45)));
    }
    [[gnu::target("avx2,fma")]] static bool all_fast(__m128d x) {
        const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
        const __m128d in = _mm_and_pd(_mm_cmp_pd(a, _mm_set1_pd(0x1p-54), _CMP_GE_OQ),
                                      _mm_cmp_pd(a, _mm_set1_pd(512.0), _CMP_LT_OQ));
        return _mm_movemask_pd(in) == 0x3;
    }
};

// fast_range_exp lane by lane, the operations of the scalar one in its order.
template <int n>
[[gnu::target("avx2,fma")]] inline typename lanes<n>::V fast_range_exp_lanes(typename lanes<n>::V x) {
    using L = lanes<n>;
    using V = typename L::V;
    const V kd_shifted = L::fma(x, L::set1(inv_ln2_n), L::set1(shift));
    const V kd = L::sub(kd_shifted, L::set1(shift));
    const V r = L::fma(kd, L::set1(neg_ln2_lo_n), L::fma(kd, L::set1(neg_ln2_hi_n), x));
    V tail, scale;
    L::entries(kd_shifted, tail, scale);
    const V r2 = L::mul(r, r);
    const V p = L::fma(L::mul(r2, r2), L::fma(r, L::set1(c5), L::set1(c4)),
                       L::fma(L::fma(r, L::set1(c3), L::set1(c2)), r2, L::add(tail, r)));
    return L::fma(scale, p, scale);
}

// y[i] = fma_exp(x[i]) for one vector's lanes at x: inline when every lane is
// in the fast range, else lane by lane.
template <int n>
[[gnu::target("avx2,fma")]] inline void fma_exp_vector(const double* x, double* y);

}  // namespace exp_copy

template <int n>
[[gnu::target("avx2,fma")]] inline void exp_copy::fma_exp_vector(const double* x, double* y) {
    using L = lanes<n>;
    const typename L::V v = L::load(x);
    if (L::all_fast(v)) [[likely]] {
        L::store(y, fast_range_exp_lanes<n>(v));
        return;
    }
    for (int j = 0; j < L::n; ++j) y[j] = fma_exp(x[j]);
}

// y[i] = fma_exp(x[i]) for i < n, in vectors of 4 and 2 lanes (and one
// alone), each lane bit for bit fma_exp. x and y may be the same array.
[[gnu::target("avx2,fma")]] inline void fma_exp_each(const double* x, double* y, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) exp_copy::fma_exp_vector<4>(x + i, y + i);
    if (i + 2 <= n) {
        exp_copy::fma_exp_vector<2>(x + i, y + i);
        i += 2;
    }
    if (i < n) y[i] = fma_exp(x[i]);
}

// fma_exp of N arguments at once, as fma_exp_each.
template <std::size_t N>
[[gnu::target("avx2,fma")]] inline std::array<double, N> fma_exp_lanes(const std::array<double, N>& x) {
    std::array<double, N> y;
    fma_exp_each(x.data(), y.data(), int(N));
    return y;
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

// model::exp of N independent arguments, each result bit for bit the one
// model::exp gives alone. Where the copy is in use, code compiled for FMA
// (run through with_fastest_exp) evaluates them as vectors of 4 and 2 lanes
// inline; elsewhere it is one call after another.
template <std::size_t N>
inline std::array<double, N> exp_lanes(const std::array<double, N>& x) {
#if MODEL_EXP_COPY
    if (exp_copy_in_use) return fma_exp_lanes(x);
#endif
    std::array<double, N> y;
    for (std::size_t i = 0; i < N; ++i) y[i] = library_exp(x[i]);
    return y;
}

// y[i] = model::exp(x[i]) for the n arguments at x (a count known only at run
// time), as exp_lanes; x and y may be the same array.
inline void exp_each(const double* x, double* y, int n) {
#if MODEL_EXP_COPY
    if (exp_copy_in_use) return fma_exp_each(x, y, n);
#endif
    for (int i = 0; i < n; ++i) y[i] = library_exp(x[i]);
}

// f(), in the build that evaluates model::exp fastest here: where the copy is
// in use, a build of f compiled for FMA with everything it calls inlined (so
// the exponential is inline arithmetic), else f as compiled. The results are
// the same either way: -ffp-contract=off still applies there, so the only
// fused operations are the copy's own, and what else the compiler does with
// AVX2 (vectorised copies, say) gives the same values. Code run through this
// must not choose its arithmetic by the instruction set itself (an fma of
// its own, a test of __FMA__), or the two builds would differ; the engine's
// records test compares them.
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

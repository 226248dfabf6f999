// The inline copy of the C library's FMA exponential (model::fma_exp) gives
// the library's bits for every argument, its table is the library's own, and
// it is in use exactly where the library uses the build it copies.
#include "model/exponential.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if MODEL_EXP_COPY
#include <link.h>
#endif

namespace {

std::uint64_t bits_of(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double of_bits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

#if MODEL_EXP_COPY

bool processor_has_fma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2");
}

// The first argument (if any) where the copy, called and inlined into code
// compiled for FMA, differs from the library.
struct mismatch {
    bool found = false;
    double x = 0, want = 0, got = 0;
};

mismatch first_mismatch(const std::vector<double>& xs) {
    std::vector<double> inlined(xs.size());
    model::with_fastest_exp([&] {
        for (std::size_t i = 0; i < xs.size(); ++i) inlined[i] = model::exp(xs[i]);
    });
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double want = model::library_exp(xs[i]);
        for (double got : {model::fma_exp(xs[i]), inlined[i]})
            if (bits_of(got) != bits_of(want)) return {true, xs[i], want, got};
    }
    return {};
}

// x and the ulps doubles next to it on each side.
void add_around(std::vector<double>& xs, double x, int ulps) {
    double lo = x, hi = x;
    for (int i = 0; i < ulps; ++i) {
        lo = std::nextafter(lo, -INFINITY);
        hi = std::nextafter(hi, INFINITY);
    }
    for (double v = lo; v <= hi; v = std::nextafter(v, INFINITY)) xs.push_back(v);
}

// Arguments at which the library's FMA build and its other builds (the same
// algorithm without fused operations) differ, with the value of each.
struct differing_argument {
    double x, fma_build, other_build;
};
constexpr differing_argument differing[] = {
    {0x1.5fa6f80c01c5p+5, 0x1.558772abcacbdp+63, 0x1.558772abcacbcp+63},
    {0x1.2502821bbeb9cp+5, 0x1.ca672d1c8c6b9p+52, 0x1.ca672d1c8c6bap+52},
    {0x1.1bc8840870eep+1, 0x1.25c4c84574a59p+3, 0x1.25c4c84574a58p+3},
    {-0x1.27b4907e68c7cp+5, 0x1.984848191e1e7p-54, 0x1.984848191e1e6p-54},
};

// How many of those arguments give the FMA build's value (4: the library is
// that build) and how many the other builds'.
struct library_build {
    int fma_values = 0, other_values = 0;
};
library_build library_build_here() {
    library_build b;
    for (const differing_argument& d : differing) {
        const double y = std::exp(d.x);
        b.fma_values += bits_of(y) == bits_of(d.fma_build);
        b.other_values += bits_of(y) == bits_of(d.other_build);
    }
    return b;
}

class ExponentialCopy : public ::testing::Test {
protected:
    void SetUp() override {
        if (!processor_has_fma()) GTEST_SKIP() << "no FMA and AVX2 here: the copy cannot run";
        if (library_build_here().fma_values != 4) GTEST_SKIP() << "the library's exponential here is not its FMA build";
    }
};

// The library's special and limit values, each with both signs: zeros,
// subnormals, the limits of the copy's fast range (2^-54, 512), overflow and
// underflow edges, infinities, NaNs.
TEST_F(ExponentialCopy, SpecialValuesAndLimits) {
    std::vector<double> xs;
    for (double x : std::initializer_list<double>{0.0,
                                                  5e-324,
                                                  DBL_MIN,
                                                  0x1p-54,
                                                  0x1p-55,
                                                  0x1.fffffffffffffp-55,
                                                  0x1p-53,
                                                  1e-10,
                                                  0.5,
                                                  1.0,
                                                  std::log(2.0),
                                                  2.0,
                                                  10.0,
                                                  511.99999999999994,
                                                  512.0,
                                                  708.39,
                                                  709.0,
                                                  709.782712893384,
                                                  709.7827128933841,
                                                  745.1332191019411,
                                                  745.1332191019412,
                                                  746.0,
                                                  1023.9999999999999,
                                                  1024.0,
                                                  1e300,
                                                  DBL_MAX,
                                                  double(INFINITY),
                                                  double(NAN)}) {
        xs.push_back(x);
        xs.push_back(-x);
    }
    for (double limit : {0x1p-54, 512.0, 1024.0, 708.3964185322641, 709.782712893384, 745.1332191019411})
        for (double x : {limit, -limit}) add_around(xs, x, 2000);
    xs.push_back(of_bits(0x7ff8000000000001));  // a NaN with payload
    xs.push_back(of_bits(0xfff0000000000001));
    const mismatch m = first_mismatch(xs);
    EXPECT_FALSE(m.found) << std::hexfloat << "x = " << m.x << ": " << m.got << " instead of " << m.want;
}

// Around every point where k = round(x 128 / ln 2) changes, that is where the
// table entry and the reduced argument switch: the engine's range for every
// k, the rest of the fast range for every 7th.
TEST_F(ExponentialCopy, AroundEveryTableIntervalBoundary) {
    const double step = std::log(2.0) / 128;
    std::vector<double> xs;
    for (int k = -94600; k <= 94600; ++k) {
        if (std::abs(k) > 10000 && k % 7 != 0) continue;
        add_around(xs, (k + 0.5) * step, 12);
    }
    const mismatch m = first_mismatch(xs);
    EXPECT_FALSE(m.found) << std::hexfloat << "x = " << m.x << ": " << m.got << " instead of " << m.want;
}

// Random arguments: any bit pattern (every exponent, NaNs included), any
// argument of the fast range, and the engine's range -50..50 most densely.
TEST_F(ExponentialCopy, RandomArguments) {
    std::mt19937_64 random(20261225);
    struct range {
        const char* name;
        int count;
        std::uniform_real_distribution<double> draw;
    };
    range ranges[] = {
        {"fast range", 1000000, std::uniform_real_distribution<double>(-512.0, 512.0)},
        {"result range", 500000, std::uniform_real_distribution<double>(-746.0, 710.0)},
        {"engine range", 3000000, std::uniform_real_distribution<double>(-50.0, 50.0)},
        {"near zero", 500000, std::uniform_real_distribution<double>(-1e-3, 1e-3)},
    };
    for (range& r : ranges) {
        std::vector<double> xs(std::size_t(r.count));
        for (double& x : xs) x = r.draw(random);
        const mismatch m = first_mismatch(xs);
        EXPECT_FALSE(m.found) << r.name << std::hexfloat << ": x = " << m.x << ": " << m.got << " instead of "
                              << m.want;
    }
    std::vector<double> xs(1000000);
    for (double& x : xs) x = of_bits(random());
    const mismatch m = first_mismatch(xs);
    EXPECT_FALSE(m.found) << "any bits" << std::hexfloat << ": x = " << m.x << ": " << m.got << " instead of "
                          << m.want;
}

// N arguments at a time: each lane of exp_lanes (in the FMA build and called
// alone) is the scalar copy's and the library's value, for lanes all in the
// fast range and for lanes mixed with arguments outside it.
template <std::size_t N>
mismatch first_lane_mismatch(std::mt19937_64& random) {
    const double outside[] = {
        0.0,    -0.0,        0x1p-54,          -0x1p-55,         512.0, -512.0, 600.0, -800.0, 1000.0,
        5e-324, double(NAN), double(INFINITY), -double(INFINITY)};
    std::uniform_real_distribution<double> engine_range(-50.0, 50.0), fast_range(-511.0, 511.0);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(outside) - 1), lane(0, N - 1);
    std::vector<std::array<double, N>> xs(20000);
    for (std::size_t n = 0; n < xs.size(); ++n) {
        for (double& x : xs[n]) x = n % 2 ? engine_range(random) : fast_range(random);
        if (n % 5 == 0) xs[n][lane(random)] = outside[pick(random)];
    }
    std::vector<std::array<double, N>> inlined(xs.size());
    model::with_fastest_exp([&] {
        for (std::size_t n = 0; n < xs.size(); ++n) inlined[n] = model::exp_lanes(xs[n]);
    });
    for (std::size_t n = 0; n < xs.size(); ++n) {
        const std::array<double, N> alone = model::fma_exp_lanes(xs[n]);
        for (std::size_t i = 0; i < N; ++i) {
            const double want = model::library_exp(xs[n][i]);
            for (double got : {inlined[n][i], alone[i]})
                if (bits_of(got) != bits_of(want)) return {true, xs[n][i], want, got};
        }
    }
    return {};
}

// exp_each over every count up to 13, in place and into another array.
TEST_F(ExponentialCopy, EachOfARunTimeCountIsTheScalarValue) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> draw(-60.0, 60.0);
    for (int n = 0; n <= 13; ++n) {
        for (int round = 0; round < 2000; ++round) {
            std::vector<double> x(std::size_t(n) + 1), y(x.size(), -1.0), in_place;
            for (double& v : x) v = draw(random);
            if (n > 0 && round % 3 == 0) x[std::size_t(round) % std::size_t(n)] = round % 2 ? 700.0 : 0.0;
            in_place = x;
            model::with_fastest_exp([&] {
                model::exp_each(x.data(), y.data(), n);
                model::exp_each(in_place.data(), in_place.data(), n);
            });
            for (int i = 0; i < n; ++i) {
                const double want = model::library_exp(x[std::size_t(i)]);
                ASSERT_EQ(bits_of(y[std::size_t(i)]), bits_of(want)) << n << " arguments, " << i;
                ASSERT_EQ(bits_of(in_place[std::size_t(i)]), bits_of(want)) << n << " arguments in place, " << i;
            }
            ASSERT_EQ(y[std::size_t(n)], -1.0) << "written beyond the count";
        }
    }
}

TEST_F(ExponentialCopy, EachLaneIsTheScalarValue) {
    std::mt19937_64 random(7);
    auto each = [&]<std::size_t... N>(std::index_sequence<N...>) {
        (
            [&] {
                const mismatch m = first_lane_mismatch<N + 1>(random);
                EXPECT_FALSE(m.found) << N + 1 << " lanes" << std::hexfloat << ": x = " << m.x << ": " << m.got
                                      << " instead of " << m.want;
            }(),
            ...);
    };
    each(std::make_index_sequence<9>());
}

// The table of the copy (computed to 400 bits) is found byte for byte in the
// memory of the loaded library: a last-bit difference in a tail would change
// only about one result in 2^53, too few for any sweep to find.
TEST_F(ExponentialCopy, TableIsTheLibrarysOwn) {
    struct search {
        bool library_seen = false;
        bool found = false;
    } s;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& s = *static_cast<search*>(data);
            if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libm.so")) return 0;
            s.library_seen = true;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& p = info->dlpi_phdr[i];
                if (p.p_type != PT_LOAD || !(p.p_flags & PF_R)) continue;
                const void* at = reinterpret_cast<const void*>(info->dlpi_addr + p.p_vaddr);
                if (memmem(at, p.p_memsz, model::exp_copy::table, sizeof model::exp_copy::table)) s.found = true;
            }
            return 0;
        },
        &s);
    ASSERT_TRUE(s.library_seen) << "the C library's libm is not loaded";
    EXPECT_TRUE(s.found);
}

// The copy is in use exactly where the library's exponential is its FMA build
// (the processor has FMA and AVX2, the library has not been told otherwise,
// as with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2; model_tests_other_library_build
// runs this test so), and model::exp is the library's in either case.
TEST(ExponentialCopyChoice, InUseExactlyWhereTheLibraryUsesItsFmaBuild) {
    const library_build b = library_build_here();
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    SCOPED_TRACE(std::string("GLIBC_TUNABLES=") + (tunables ? tunables : ""));
    if (!processor_has_fma()) {
        EXPECT_FALSE(model::exp_copy_in_use);
        EXPECT_EQ(b.other_values, 4);
    } else if (b.fma_values == 4) {
        EXPECT_TRUE(model::exp_copy_in_use);
        for (const differing_argument& d : differing) EXPECT_EQ(bits_of(model::fma_exp(d.x)), bits_of(d.fma_build));
    } else {
        EXPECT_EQ(b.other_values, 4) << "the library's exponential is neither build";
        EXPECT_FALSE(model::exp_copy_in_use);
    }
    for (const differing_argument& d : differing) {
        EXPECT_EQ(bits_of(model::exp(d.x)), bits_of(std::exp(d.x)));
        EXPECT_EQ(bits_of(model::with_fastest_exp([x = d.x] { return model::exp(x); })), bits_of(std::exp(d.x)));
    }
}

#endif

}  // namespace

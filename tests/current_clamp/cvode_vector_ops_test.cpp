#include "current_clamp/cvode_vector_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sundials/sundials_context.h>

namespace {

// A serial vector with the library's operations and one with the short
// ones, each with the same contents; every operation must give the same
// bits in both.
struct vector_pair {
    N_Vector serial, shortv;
};

class ShortVectorOps : public ::testing::Test {
protected:
    SUNContext ctx = nullptr;
    N_Vector serial_template = nullptr, short_template = nullptr;
    std::vector<N_Vector> made;
    static constexpr int n = 5;

    void SetUp() override {
        ASSERT_EQ(SUNContext_Create(nullptr, &ctx), 0);
        serial_template = N_VNew_Serial(n, ctx);
        N_VEnableFusedOps_Serial(serial_template, SUNTRUE);
        short_template = N_VNew_Serial(n, ctx);
        N_VEnableFusedOps_Serial(short_template, SUNTRUE);
        current_clamp::use_short_vector_ops(short_template);
    }
    void TearDown() override {
        for (N_Vector v : made) N_VDestroy(v);
        N_VDestroy(serial_template);
        N_VDestroy(short_template);
        SUNContext_Free(&ctx);
    }
    // The pair with contents shifted by `seed` (negative values, a negative
    // zero, a tiny and a large one among them).
    vector_pair make(int seed) {
        const double values[] = {1.5, -0.0, -3.25e-7, 12345.678, 0.1, -2.0 / 3.0, 7e10};
        vector_pair p{N_VClone(serial_template), N_VClone(short_template)};
        made.push_back(p.serial);
        made.push_back(p.shortv);
        for (int i = 0; i < n; ++i) {
            NV_Ith_S(p.serial, i) = values[(i + seed) % 7] * (1 + seed);
            NV_Ith_S(p.shortv, i) = NV_Ith_S(p.serial, i);
        }
        return p;
    }
    static void expect_same(const vector_pair& p, const std::string& what) {
        EXPECT_EQ(std::memcmp(NV_DATA_S(p.serial), NV_DATA_S(p.shortv), n * sizeof(double)), 0) << what;
    }
};

TEST_F(ShortVectorOps, LinearSumMatchesTheSerialOneForEveryCoefficientAndAliasing) {
    const double coefficients[] = {1.0, -1.0, 0.0, 2.5, -2.5, 0.3};
    // 0: z separate, 1: z is x, 2: z is y.
    for (double a : coefficients)
        for (double b : coefficients)
            for (int alias = 0; alias < 3; ++alias) {
                vector_pair x = make(1), y = make(2), z = make(3);
                vector_pair& out = alias == 1 ? x : alias == 2 ? y : z;
                N_VLinearSum(a, x.serial, b, y.serial, out.serial);
                N_VLinearSum(a, x.shortv, b, y.shortv, out.shortv);
                expect_same(out,
                            "a " + std::to_string(a) + " b " + std::to_string(b) + " alias " + std::to_string(alias));
            }
}

TEST_F(ShortVectorOps, ElementwiseOperationsAndNormsMatchTheSerialOnes) {
    struct operation {
        const char* name;
        std::function<void(N_Vector x, N_Vector y, N_Vector z)> apply;
    };
    const operation operations[] = {
        {"const", [](N_Vector, N_Vector, N_Vector z) { N_VConst(-4.5, z); }},
        {"prod", [](N_Vector x, N_Vector y, N_Vector z) { N_VProd(x, y, z); }},
        {"div", [](N_Vector x, N_Vector y, N_Vector z) { N_VDiv(x, y, z); }},
        {"scale 0.7", [](N_Vector x, N_Vector, N_Vector z) { N_VScale(0.7, x, z); }},
        {"scale 1", [](N_Vector x, N_Vector, N_Vector z) { N_VScale(1.0, x, z); }},
        {"scale -1", [](N_Vector x, N_Vector, N_Vector z) { N_VScale(-1.0, x, z); }},
        {"scale in place", [](N_Vector x, N_Vector, N_Vector) { N_VScale(-0.3, x, x); }},
        {"abs", [](N_Vector x, N_Vector, N_Vector z) { N_VAbs(x, z); }},
        {"inv", [](N_Vector x, N_Vector, N_Vector z) { N_VInv(x, z); }},
        {"addconst", [](N_Vector x, N_Vector, N_Vector z) { N_VAddConst(x, 0.125, z); }},
        // Reductions written into z so they compare as bits too.
        {"wrms", [](N_Vector x, N_Vector y, N_Vector z) { N_VConst(N_VWrmsNorm(x, y), z); }},
        {"min", [](N_Vector x, N_Vector, N_Vector z) { N_VConst(N_VMin(x), z); }},
    };
    for (const operation& op : operations) {
        vector_pair x = make(4), y = make(5), z = make(6);
        op.apply(x.serial, y.serial, z.serial);
        op.apply(x.shortv, y.shortv, z.shortv);
        expect_same(z, op.name);
        expect_same(x, op.name);
    }
}

TEST_F(ShortVectorOps, FusedOperationsMatchTheSerialOnes) {
    for (int count = 1; count <= 5; ++count) {
        for (int alias = 0; alias < 2; ++alias) {  // the result in a vector of its own, or in X[0]
            for (double c0 : {1.0, 0.4}) {
                std::vector<vector_pair> X;
                for (int k = 0; k < count; ++k) X.push_back(make(k));
                vector_pair z = alias ? X[0] : make(9);
                std::vector<double> c(std::size_t(count), -0.6);
                c[0] = c0;
                if (count > 2) c[2] = 1.0;
                std::vector<N_Vector> Xs, Xv;
                for (const vector_pair& p : X) {
                    Xs.push_back(p.serial);
                    Xv.push_back(p.shortv);
                }
                std::vector<double> c2 = c;
                N_VLinearCombination(count, c.data(), Xs.data(), z.serial);
                N_VLinearCombination(count, c2.data(), Xv.data(), z.shortv);
                expect_same(z, "linear combination of " + std::to_string(count));
            }
        }
        for (int alias = 0; alias < 2; ++alias) {  // Z separate, or Z = Y
            vector_pair x = make(7);
            std::vector<vector_pair> Y, Z;
            std::vector<N_Vector> Ys, Yv, Zs, Zv;
            for (int k = 0; k < count; ++k) {
                Y.push_back(make(k + 1));
                Z.push_back(alias ? Y.back() : make(k + 3));
                Ys.push_back(Y.back().serial);
                Yv.push_back(Y.back().shortv);
                Zs.push_back(Z.back().serial);
                Zv.push_back(Z.back().shortv);
            }
            std::vector<double> a(std::size_t(count), 1.7);
            a[0] = -1.0;
            N_VScaleAddMulti(count, a.data(), x.serial, Ys.data(), alias ? Ys.data() : Zs.data());
            N_VScaleAddMulti(count, a.data(), x.shortv, Yv.data(), alias ? Yv.data() : Zv.data());
            for (const vector_pair& p : Z) expect_same(p, "scale add multi of " + std::to_string(count));
        }
    }
}

TEST_F(ShortVectorOps, ClonesKeepTheShortOperations) {
    N_Vector c = N_VClone(short_template);
    made.push_back(c);
    EXPECT_EQ(c->ops->nvlinearsum, short_template->ops->nvlinearsum);
    EXPECT_NE(c->ops->nvlinearsum, serial_template->ops->nvlinearsum);
    EXPECT_EQ(c->ops->nvlinearcombination, short_template->ops->nvlinearcombination);
}

}  // namespace

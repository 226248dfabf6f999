#include "current_clamp/cvode_dense_solver.h"

#include <gtest/gtest.h>

#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each matrix (column-major) is factorised and solved by the short solver
// and by SUNDIALS' dense solver: the same flags and the same bits.
struct solver_case {
    const char* name;
    int n;
    std::vector<double> a;  // column-major
    int expected_setup;     // 0, or SUNLS_LUFACT_FAIL for a singular matrix
};

TEST(SmallDenseSolver, MatchesTheLibrarySolverBitForBit) {
    const solver_case cases[] = {
        {"one element", 1, {-2.5}, SUNLS_SUCCESS},
        // Rows that need interchanges: the largest entry of column 0 is last.
        {"pivoting", 3, {1e-3, 2.0, -7.0, 4.0, 1.0, 0.5, -1.0, 3.0, 2.0}, SUNLS_SUCCESS},
        // An identity minus gamma times a Jacobian of the cell's shape: the
        // potential row and column full, the gates on the diagonal.
        {"Newton matrix",
         4,
         {1.9, 0.31, -0.02, 0.07, 12.0, 1.4, 0, 0, -3.5, 0, 1.05, 0, 8.25, 0, 0, 1.2},
         SUNLS_SUCCESS},
        {"zeros below a pivot", 3, {2.0, 0.0, 0.0, 1.0, 3.0, 0.0, 1.0, 1.0, 4.0}, SUNLS_SUCCESS},
        {"singular", 3, {1.0, 2.0, 3.0, 2.0, 4.0, 6.0, 0.5, 1.0, -1.0}, SUNLS_LUFACT_FAIL},
    };
    SUNContext ctx = nullptr;
    ASSERT_EQ(SUNContext_Create(nullptr, &ctx), 0);
    for (const solver_case& c : cases) {
        SCOPED_TRACE(c.name);
        SUNMatrix A1 = SUNDenseMatrix(c.n, c.n, ctx), A2 = SUNDenseMatrix(c.n, c.n, ctx);
        std::memcpy(SUNDenseMatrix_Data(A1), c.a.data(), c.a.size() * sizeof(double));
        std::memcpy(SUNDenseMatrix_Data(A2), c.a.data(), c.a.size() * sizeof(double));
        N_Vector b = N_VNew_Serial(c.n, ctx), x1 = N_VNew_Serial(c.n, ctx), x2 = N_VNew_Serial(c.n, ctx);
        for (int i = 0; i < c.n; ++i) NV_Ith_S(b, i) = 0.3 * i - 1.25 / (i + 1);
        SUNLinearSolver ours = current_clamp::small_dense_solver(A1, ctx);
        SUNLinearSolver library = SUNLinSol_Dense(b, A2, ctx);
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(SUNLinSolGetType(ours), SUNLINEARSOLVER_DIRECT);
        EXPECT_EQ(SUNLinSolInitialize(ours), SUNLS_SUCCESS);
        ASSERT_EQ(SUNLinSolInitialize(library), SUNLS_SUCCESS);
        const int setup_ours = SUNLinSolSetup(ours, A1);
        EXPECT_EQ(setup_ours, SUNLinSolSetup(library, A2));
        EXPECT_EQ(setup_ours, c.expected_setup);
        EXPECT_EQ(SUNLinSolLastFlag(ours), SUNLinSolLastFlag(library));
        EXPECT_EQ(std::memcmp(SUNDenseMatrix_Data(A1), SUNDenseMatrix_Data(A2), c.a.size() * sizeof(double)), 0)
            << "the factors";
        if (setup_ours == SUNLS_SUCCESS) {
            EXPECT_EQ(SUNLinSolSolve(ours, A1, x1, b, 0), SUNLS_SUCCESS);
            ASSERT_EQ(SUNLinSolSolve(library, A2, x2, b, 0), SUNLS_SUCCESS);
            EXPECT_EQ(std::memcmp(NV_DATA_S(x1), NV_DATA_S(x2), std::size_t(c.n) * sizeof(double)), 0) << "x";
            // In place, as CVODE may call it.
            N_VScale(1.0, b, x1);
            EXPECT_EQ(SUNLinSolSolve(ours, A1, x1, x1, 0), SUNLS_SUCCESS);
            EXPECT_EQ(std::memcmp(NV_DATA_S(x1), NV_DATA_S(x2), std::size_t(c.n) * sizeof(double)), 0) << "x in place";
        }
        SUNLinSolFree(ours);
        SUNLinSolFree(library);
        N_VDestroy(b);
        N_VDestroy(x1);
        N_VDestroy(x2);
        SUNMatDestroy(A1);
        SUNMatDestroy(A2);
    }
    SUNContext_Free(&ctx);
}

TEST(SmallDenseSolver, RefusesAMatrixThatIsNotSquare) {
    SUNContext ctx = nullptr;
    ASSERT_EQ(SUNContext_Create(nullptr, &ctx), 0);
    SUNMatrix A = SUNDenseMatrix(3, 2, ctx);
    EXPECT_EQ(current_clamp::small_dense_solver(A, ctx), nullptr);
    EXPECT_EQ(current_clamp::small_dense_solver(nullptr, ctx), nullptr);
    SUNMatDestroy(A);
    SUNContext_Free(&ctx);
}

}  // namespace

#include "current_clamp/cvode_dense_solver.h"

#include <nvector/nvector_serial.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace current_clamp {

namespace {

struct solver_content {
    sunindextype n = 0;
    std::vector<sunindextype> pivots;
    sunindextype last_flag = 0;
};

solver_content& content(SUNLinearSolver S) { return *static_cast<solver_content*>(S->content); }

SUNLinearSolver_Type type(SUNLinearSolver) { return SUNLINEARSOLVER_DIRECT; }
SUNLinearSolver_ID id(SUNLinearSolver) { return SUNLINEARSOLVER_CUSTOM; }
int initialize(SUNLinearSolver S) {
    content(S).last_flag = SUNLS_SUCCESS;
    return SUNLS_SUCCESS;
}

// LU factorisation of the column-major n x n matrix a in place, row
// interchanges in p; 0, or k + 1 when the pivot of column k is zero.
sunindextype factorise(double* a, sunindextype n, sunindextype* p) {
    for (sunindextype k = 0; k < n; ++k) {
        double* col_k = a + k * n;
        sunindextype l = k;  // the pivot row: the largest magnitude at or below the diagonal
        for (sunindextype i = k + 1; i < n; ++i)
            if (std::fabs(col_k[i]) > std::fabs(col_k[l])) l = i;
        p[k] = l;
        if (col_k[l] == 0.0) return k + 1;
        if (l != k)
            for (sunindextype j = 0; j < n; ++j) std::swap(a[j * n + l], a[j * n + k]);
        // The multipliers a(i,k) / a(k,k) below the diagonal, by the
        // reciprocal as the library forms them.
        const double mult = 1.0 / col_k[k];
        for (sunindextype i = k + 1; i < n; ++i) col_k[i] *= mult;
        for (sunindextype j = k + 1; j < n; ++j) {
            double* col_j = a + j * n;
            const double a_kj = col_j[k];
            if (a_kj != 0.0)
                for (sunindextype i = k + 1; i < n; ++i) col_j[i] -= a_kj * col_k[i];
        }
    }
    return 0;
}

// Solves with the factors of `factorise`, b overwritten by the solution.
void solve_factored(const double* a, sunindextype n, const sunindextype* p, double* b) {
    for (sunindextype k = 0; k < n; ++k)
        if (p[k] != k) std::swap(b[k], b[p[k]]);
    for (sunindextype k = 0; k + 1 < n; ++k) {
        const double* col_k = a + k * n;
        for (sunindextype i = k + 1; i < n; ++i) b[i] -= col_k[i] * b[k];
    }
    for (sunindextype k = n - 1; k > 0; --k) {
        const double* col_k = a + k * n;
        b[k] /= col_k[k];
        for (sunindextype i = 0; i < k; ++i) b[i] -= col_k[i] * b[k];
    }
    b[0] /= a[0];
}

int setup(SUNLinearSolver S, SUNMatrix A) {
    solver_content& c = content(S);
    c.last_flag = factorise(SUNDenseMatrix_Data(A), c.n, c.pivots.data());
    return c.last_flag > 0 ? SUNLS_LUFACT_FAIL : SUNLS_SUCCESS;
}

int solve(SUNLinearSolver S, SUNMatrix A, N_Vector x, N_Vector b, double) {
    solver_content& c = content(S);
    const double* bd = NV_DATA_S(b);
    double* xd = NV_DATA_S(x);
    if (xd != bd)
        for (sunindextype i = 0; i < c.n; ++i) xd[i] = bd[i];
    solve_factored(SUNDenseMatrix_Data(A), c.n, c.pivots.data(), xd);
    c.last_flag = SUNLS_SUCCESS;
    return SUNLS_SUCCESS;
}

sunindextype last_flag(SUNLinearSolver S) { return content(S).last_flag; }

int space(SUNLinearSolver S, long* real_words, long* integer_words) {
    *real_words = 0;
    *integer_words = 2 + long(content(S).n);
    return SUNLS_SUCCESS;
}

int release(SUNLinearSolver S) {
    if (!S) return SUNLS_SUCCESS;
    delete static_cast<solver_content*>(S->content);
    S->content = nullptr;
    SUNLinSolFreeEmpty(S);
    return SUNLS_SUCCESS;
}

}  // namespace

SUNLinearSolver small_dense_solver(SUNMatrix A, SUNContext ctx) {
    if (!A || SUNMatGetID(A) != SUNMATRIX_DENSE) return nullptr;
    const sunindextype n = SUNDenseMatrix_Rows(A);
    if (SUNDenseMatrix_Columns(A) != n) return nullptr;
    SUNLinearSolver S = SUNLinSolNewEmpty(ctx);
    if (!S) return nullptr;
    S->ops->gettype = type;
    S->ops->getid = id;
    S->ops->initialize = initialize;
    S->ops->setup = setup;
    S->ops->solve = solve;
    S->ops->lastflag = last_flag;
    S->ops->space = space;
    S->ops->free = release;
    auto* c = new (std::nothrow) solver_content;
    if (!c) {
        SUNLinSolFreeEmpty(S);
        return nullptr;
    }
    c->n = n;
    c->pivots.assign(std::size_t(n), 0);
    S->content = c;
    return S;
}

}  // namespace current_clamp

// A dense linear solver for the small Newton systems of method 5 (a
// handful of unknowns): LU factorisation with partial pivoting and the two
// triangular solves, the same operations in the same order as SUNDIALS'
// dense solver (so the same bits), compiled with the rest of the program
// instead of going through SUNDIALS' layers for each solve.
#pragma once
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>

namespace current_clamp {

// A matrix-based direct solver for the square dense matrix A (SUNDIALS'
// dense matrix); null when it cannot be made. SUNLinSolFree releases it.
SUNLinearSolver small_dense_solver(SUNMatrix A, SUNContext ctx);

}  // namespace current_clamp

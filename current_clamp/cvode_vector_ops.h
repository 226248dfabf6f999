// Vector operations for the short state vectors of method 5 (a handful of
// elements). SUNDIALS' serial vectors reach each operation through two or
// three calls and a chain of special cases; for four to twenty elements
// that costs more than the arithmetic. These do the same arithmetic in the
// same order in one call, so the results are the same to the bit.
#pragma once
#include <nvector/nvector_serial.h>

namespace current_clamp {

// Gives the serial vector v the short-vector operations (the ones CVODE
// calls in every step; the others stay the serial ones). Vectors cloned from
// v afterwards have them too.
void use_short_vector_ops(N_Vector v);

}  // namespace current_clamp

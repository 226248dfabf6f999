#include "current_clamp/cvode_vector_ops.h"

#include <cmath>

namespace current_clamp {

namespace {

inline sunindextype length(N_Vector v) { return NV_LENGTH_S(v); }
inline double* data(N_Vector v) { return NV_DATA_S(v); }

// z = a x + b y. The serial operation writes a x + b y as x + b y, y - x and
// so on when a coefficient is 1 or -1, which are the same numbers; only
// a = b (a (x + y)) and a = -b (a (x - y), and y - x for a = -1, whose zero
// has the other sign) round differently and are kept apart.
void linear_sum(double a, N_Vector x, double b, N_Vector y, N_Vector z) {
    const sunindextype n = length(z);
    const double* xd = data(x);
    const double* yd = data(y);
    double* zd = data(z);
    if (a == b) {
        for (sunindextype i = 0; i < n; ++i) zd[i] = a * (xd[i] + yd[i]);
    } else if (a == -b) {
        if (a == -1.0)
            for (sunindextype i = 0; i < n; ++i) zd[i] = yd[i] - xd[i];
        else
            for (sunindextype i = 0; i < n; ++i) zd[i] = a * (xd[i] - yd[i]);
    } else {
        for (sunindextype i = 0; i < n; ++i) zd[i] = a * xd[i] + b * yd[i];
    }
}

void constant(double c, N_Vector z) {
    const sunindextype n = length(z);
    double* zd = data(z);
    for (sunindextype i = 0; i < n; ++i) zd[i] = c;
}

void product(N_Vector x, N_Vector y, N_Vector z) {
    const sunindextype n = length(z);
    const double *xd = data(x), *yd = data(y);
    double* zd = data(z);
    for (sunindextype i = 0; i < n; ++i) zd[i] = xd[i] * yd[i];
}

void quotient(N_Vector x, N_Vector y, N_Vector z) {
    const sunindextype n = length(z);
    const double *xd = data(x), *yd = data(y);
    double* zd = data(z);
    for (sunindextype i = 0; i < n; ++i) zd[i] = xd[i] / yd[i];
}

// c x, which is x for c = 1 and -x for c = -1 as the serial operation has it.
void scale(double c, N_Vector x, N_Vector z) {
    const sunindextype n = length(z);
    const double* xd = data(x);
    double* zd = data(z);
    for (sunindextype i = 0; i < n; ++i) zd[i] = c * xd[i];
}

void absolute(N_Vector x, N_Vector z) {
    const sunindextype n = length(z);
    const double* xd = data(x);
    double* zd = data(z);
    for (sunindextype i = 0; i < n; ++i) zd[i] = std::fabs(xd[i]);
}

void inverse(N_Vector x, N_Vector z) {
    const sunindextype n = length(z);
    const double* xd = data(x);
    double* zd = data(z);
    for (sunindextype i = 0; i < n; ++i) zd[i] = 1.0 / xd[i];
}

void add_constant(N_Vector x, double b, N_Vector z) {
    const sunindextype n = length(z);
    const double* xd = data(x);
    double* zd = data(z);
    for (sunindextype i = 0; i < n; ++i) zd[i] = xd[i] + b;
}

double weighted_square_sum(N_Vector x, N_Vector w) {
    const sunindextype n = length(x);
    const double *xd = data(x), *wd = data(w);
    double sum = 0;
    for (sunindextype i = 0; i < n; ++i) {
        const double p = xd[i] * wd[i];
        sum += p * p;
    }
    return sum;
}

double weighted_rms_norm(N_Vector x, N_Vector w) { return std::sqrt(weighted_square_sum(x, w) / double(length(x))); }

double smallest(N_Vector x) {
    const sunindextype n = length(x);
    const double* xd = data(x);
    double m = xd[0];
    for (sunindextype i = 1; i < n; ++i)
        if (xd[i] < m) m = xd[i];
    return m;
}

// z = sum of c[k] X[k], accumulated from X[0] on.
int linear_combination(int count, double* c, N_Vector* X, N_Vector z) {
    if (count < 1) return -1;
    if (count == 1) {
        scale(c[0], X[0], z);
        return 0;
    }
    if (count == 2) {
        linear_sum(c[0], X[0], c[1], X[1], z);
        return 0;
    }
    const sunindextype n = length(z);
    double* zd = data(z);
    if (X[0] != z) {
        const double* xd = data(X[0]);
        for (sunindextype i = 0; i < n; ++i) zd[i] = c[0] * xd[i];
    } else if (c[0] != 1.0) {
        for (sunindextype i = 0; i < n; ++i) zd[i] *= c[0];
    }
    for (int k = 1; k < count; ++k) {
        const double* xd = data(X[k]);
        for (sunindextype i = 0; i < n; ++i) zd[i] += c[k] * xd[i];
    }
    return 0;
}

// Z[k] = a[k] x + Y[k].
int scale_add_multi(int count, double* a, N_Vector x, N_Vector* Y, N_Vector* Z) {
    if (count < 1) return -1;
    if (count == 1) {
        linear_sum(a[0], x, 1.0, Y[0], Z[0]);
        return 0;
    }
    const sunindextype n = length(x);
    const double* xd = data(x);
    for (int k = 0; k < count; ++k) {
        const double* yd = data(Y[k]);
        double* zd = data(Z[k]);
        for (sunindextype i = 0; i < n; ++i) zd[i] = a[k] * xd[i] + yd[i];
    }
    return 0;
}

}  // namespace

void use_short_vector_ops(N_Vector v) {
    N_Vector_Ops ops = v->ops;
    ops->nvlinearsum = linear_sum;
    ops->nvconst = constant;
    ops->nvprod = product;
    ops->nvdiv = quotient;
    ops->nvscale = scale;
    ops->nvabs = absolute;
    ops->nvinv = inverse;
    ops->nvaddconst = add_constant;
    ops->nvwrmsnorm = weighted_rms_norm;
    ops->nvwsqrsumlocal = weighted_square_sum;
    ops->nvmin = smallest;
    ops->nvminlocal = smallest;
    ops->nvlinearcombination = linear_combination;
    ops->nvscaleaddmulti = scale_add_multi;
}

}  // namespace current_clamp

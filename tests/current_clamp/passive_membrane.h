// A passive membrane (the two leaks only) under a current step, and its
// potential in closed form, for the engine tests of every method.
#pragma once
#include <algorithm>
#include <cmath>

#include "current_clamp/parameters.h"

namespace passive_membrane {

namespace cc = current_clamp;
namespace pi = current_clamp::param_index;

// The cell with the given method; the step runs from 10 to 30 ms.
inline cc::param_vector cell(int method) {
    cc::param_vector a{};
    a[pi::duration] = 60;
    a[pi::stim_start] = 10;
    a[pi::stim_end] = 30;
    a[pi::stim_amplitude] = 0.2f;  // nA
    a[pi::g_Kleak] = 0.01f;        // uS
    a[pi::g_Naleak] = 0.002f;
    a[pi::initial_Vm] = -70;
    a[pi::temperature] = 23.5f;
    a[pi::store_dV] = 1000;
    a[pi::max_store_dt] = 0.5f;
    a[pi::allowed_change] = 1;
    a[pi::method] = float(method);
    return a;
}

// The exact potential at time t (mV): piecewise exponential relaxation toward
// the potential of zero current, with and without the stimulus.
inline double exact_Vm(const cc::param_vector& a, double t) {
    const double g = double(a[pi::g_Kleak]) + double(a[pi::g_Naleak]);
    const double tau = 0.29 / g;
    const double rest = (-105.0 * a[pi::g_Kleak] + 41.0 * a[pi::g_Naleak]) / g;
    const double step = rest + double(a[pi::stim_amplitude]) / g;
    double V = a[pi::initial_Vm];
    auto relax_to = [&](double target, double span) { V = target + (V - target) * std::exp(-span / tau); };
    const double t1 = a[pi::stim_start], t2 = a[pi::stim_end];
    relax_to(rest, std::min(t, t1));
    if (t > t1) relax_to(step, std::min(t, t2) - t1);
    if (t > t2) relax_to(rest, t - t2);
    return V;
}

}  // namespace passive_membrane

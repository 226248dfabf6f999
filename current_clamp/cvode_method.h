// Method 5, "CVODE": the cell of the other methods (every current, both
// calcium pools with their floor, the IH shift, the stimulus) written as a
// system of ordinary differential equations in double precision and
// integrated by SUNDIALS CVODE: variable-order BDF, Newton iteration with a
// dense linear solver over the live state elements only (the potential, the
// gates of the currents that are on, a calcium pool whose current is on)
// and a Jacobian that is analytic where that is cheap (see cell_jacobian).
//
// The stimulus switches exactly at its start and end: the run is integrated
// in segments between those times and the run end, each started afresh, so
// no step straddles a jump of the right-hand side.
//
// Points are stored by the rule of the other methods, taken from CVODE's
// dense output: a point is due when the potential has moved more than entry
// 24 from the last stored point, or when entry 25 has passed since it. The
// stored time is the time at which the state was taken, exactly; every
// current and gate field is computed from that state.
#pragma once
#include <array>
#include <cstdint>

#include "current_clamp/engine_core.h"
#include "current_clamp/parameters.h"
#include "model/gate_table.h"

namespace current_clamp {

// Entry 38 selects this method when it is 5 (truncated toward zero).
bool selects_cvode(float method_entry);

// The right-hand side of the cell: the time derivatives of a full state s
// (state-element numbering; the gates of currents that are off and a pool
// whose current is off have derivative 0) under the stimulus Istim (nA).
// With `fields`, also the current fields and the capacitive current of a
// record at s.
using cell_state = std::array<double, state_size>;
cell_state cell_derivatives(const param_vector& a, const model::gate_table& table, const cell_state& s, double Istim,
                            record* fields = nullptr);

// Its Jacobian at s, J[row][column] in state-element numbering (0 where an
// element is not live): the one the solver is given. A gate's column is
// analytic in its own row (-1 / tau); the potential's and the pools' columns
// are difference quotients of the right-hand side.
using cell_matrix = std::array<cell_state, state_size>;
cell_matrix cell_jacobian(const param_vector& a, const model::gate_table& table, const cell_state& s, double Istim);

// Tolerances of one run (CVODE's relative and absolute tolerances; the
// absolute ones per kind of state element).
struct cvode_tolerances {
    double rtol;
    double atol_V;     // mV
    double atol_gate;  // gate values, 0..1
    double atol_Ca;    // mol/l
};
// The rule from entry 26, the allowed change p in percent: rtol = 4e-6 p,
// so the shipped 5 % gives 2e-5 and every tenth of p a tenth of it; the
// absolute tolerances are rtol times 0.05 mV for the potential, 0.005 for a
// gate and 5e-9 mol/l for calcium (a small share of each element's scale:
// the potential's error sets the spike times and is held tightest). With
// p = 5 the spikes of data/tm.cc are within 0.05 ms of the exact ones, with
// p = 1 within 0.02 ms. rtol is never below 1e-12, which is also what an
// entry at or below 0, or not a number, gives.
cvode_tolerances cvode_tolerances_for(float allowed_change_percent);

// Limits that keep a run from running away; the defaults serve every run.
struct cvode_limits {
    // Internal steps without a stored point before the run ends with "too
    // much work".
    std::int64_t max_steps_between_points = 500000;
    // Error test failures in one step before the run ends (CVODE's default 7).
    int max_error_test_failures = 7;
    // Least step size CVODE may take (ms); 0: none.
    double min_step = 0;
    std::int64_t record_limit = step_control::max_records;
};

// Receives the stored points and answers the keyboard test (once per
// internal step), like the sink of the other methods.
class cvode_sink {
public:
    virtual bool store(const record& plotnums, float Vm, double t) = 0;  // false: write error
    virtual int poll() = 0;                                              // the key code of a waiting key, or 0
protected:
    ~cvode_sink() = default;
};

struct cvode_statistics {
    long steps = 0;
    long rhs_evaluations = 0;
    long jacobian_evaluations = 0;
    long error_test_failures = 0;
    long nonlinear_convergence_failures = 0;
};

// One run of method 5. Ends like the other methods: finished, by a key, or
// with a fault; a solver failure gives run_fault::solver with the cause in
// outcome.cause (a static text).
run_outcome integrate_cvode(const param_vector& a, const model::gate_table& table, cvode_sink& sink,
                            const cvode_tolerances& tol, const cvode_limits& limits = {},
                            cvode_statistics* statistics = nullptr);

}  // namespace current_clamp

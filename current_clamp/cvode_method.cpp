#include "current_clamp/cvode_method.h"

#include <cvode/cvode.h>
#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "current_clamp/cvode_dense_solver.h"
#include "current_clamp/cvode_vector_ops.h"
#include "model/currents.h"
#include "model/kinetics.h"

namespace current_clamp {

bool selects_cvode(float method_entry) { return method_entry >= 5.0f && method_entry < 6.0f; }

cvode_tolerances cvode_tolerances_for(float allowed_change_percent) {
    const double p = allowed_change_percent;
    const double rtol = p * 4e-6 > 1e-12 ? p * 4e-6 : 1e-12;  // also for NaN
    return {rtol, rtol * 0.05, rtol * 5e-3, rtol * 5e-9};
}

namespace {

using model::current_id;

// The currents of the cell with their conductance entry and result field.
struct current_layout {
    current_id id;
    int strength;  // index in the parameter vector
    int field;     // field of the record
};
constexpr current_layout cell_currents[] = {
    {model::INa_id, param_index::g_Na, field::INa}, {model::INap_id, param_index::g_Nap, field::INap},
    {model::IK_id, param_index::g_K, field::IK},    {model::IM_id, param_index::g_M, field::IM},
    {model::IK2_id, param_index::g_K2, field::IK2}, {model::IA_id, param_index::g_A, field::IA},
    {model::IH_id, param_index::g_H, field::IH},    {model::IT_id, param_index::g_T, field::IT},
    {model::ITs_id, param_index::g_Ts, field::ITs}, {model::IL_id, param_index::g_L, field::IL},
    {model::IC_id, param_index::g_C, field::IC},    {model::AHP_id, param_index::g_AHP, field::IAHP},
};
constexpr int cell_current_count = int(sizeof cell_currents / sizeof cell_currents[0]);
constexpr int IT_entry = 7;  // the currents that fill a pool
constexpr int IL_entry = 9;

// Everything the right-hand side needs, fixed for a segment of the run.
struct cell {
    const param_vector* a = nullptr;
    const model::gate_table* table = nullptr;
    model::gate_context ctx;  // temperature factors and the IH shift
    double fdrt = 0;          // 1/V
    model::current_shares shares{};
    double removal = 0;  // 1/ms, both pools
    bool linear_IT = false;
    double cap = 0;    // nF
    double Istim = 0;  // nA, the stimulus of the present segment
    bool on[cell_current_count]{};
    // The live state elements, in the order of CVODE's vector.
    int live[state_size]{};
    int n = 0;
    // The full state with the elements that are not live at their fixed
    // values (gates of currents that are off 0, a pool without its current
    // at the floor); the right-hand side fills in the live ones.
    double base[state_size]{};
    // Scratch of the right-hand side: the full state and its derivatives
    // (elements that are not live keep their values and derivative 0).
    double s[state_size]{};
    double ds[state_size]{};
};

// The concentration a pool acts with: never below the floor.
double floored(double c) { return c < double(model::cc_calcium_floor) ? double(model::cc_calcium_floor) : c; }

// The driving force of a current at potential V with the pools' effective
// concentrations Ca and CaT: V - E, or the constant-field term, or for a
// linear IT V - ECa_T.
double drive_of(const cell& c, model::current_id id, double V, double Ca, double CaT) {
    const double Ca_o = model::cc_Ca_o;
    switch (id) {
    case model::IT_id:
        return c.linear_IT ? V - model::ECa_T_double(Ca_o, CaT) : model::constant_field_double(V, CaT, Ca_o, c.fdrt);
    case model::ITs_id:
    case model::IL_id:
        return model::constant_field_double(V, Ca, Ca_o, c.fdrt);
    default:
        return V - double(model::reversal_potential(id, model::cc_reversal));
    }
}

// The rate of a pool at `level` fed by I: the model's rate for the floored
// concentration, and no fall below the floor.
double pool_rate(const cell& c, double level, double I) {
    const double r = model::calcium_pool_rate(floored(level), I, c.removal);
    return level <= double(model::cc_calcium_floor) && r < 0 ? 0.0 : r;
}

// Time derivatives ds of the full state s (0 for elements that are not
// live) and, when `fields` is given, the current fields and the capacitive
// current of a record at s. Returns false when a derivative is not finite.
bool derivatives(const cell& c, const double* s, double* ds, record* fields) {
    using namespace param_index;
    const param_vector& a = *c.a;
    const double V = s[0];
    const double Ca = floored(s[state_Ca]);
    const double CaT = floored(s[state_CaT]);
    const model::reversal_potentials& E = model::cc_reversal;

    double Itotal = double(a[g_Kleak]) * (V - double(E.EK)) + double(a[g_Naleak]) * (V - double(E.ENa)) - c.Istim;
    double IL = 0, IT = 0;
    for (int i = 0; i < cell_current_count; ++i) {
        if (!c.on[i]) continue;
        const current_layout& cur = cell_currents[i];
        const model::current_gates gates = model::gates_of(cur.id);
        for (int j = 0; j < gates.count; ++j) {
            const int k = gates.gate[std::size_t(j)];
            // The calcium-activated gates see the main pool.
            const model::gate_value_double g = model::evaluate_gate_double(k, V, Ca, *c.table, c.ctx);
            ds[k] = (g.inf - s[k]) / g.tau;
        }
        const double g = model::cc_conductance(cur.id, a[cur.strength], s, c.shares);  // uS
        const double I = g * drive_of(c, cur.id, V, Ca, CaT);                          // nA
        if (cur.id == model::IL_id) IL = I;
        if (cur.id == model::IT_id) IT = I;
        Itotal += I;
        if (fields) (*fields)[std::size_t(cur.field)] = float(I);
    }
    ds[0] = -Itotal / c.cap;  // mV/ms

    // The pools fill by the inward current of their channel and empty by
    // removal toward 0, held up by the floor.
    if (c.on[IL_entry]) ds[state_Ca] = pool_rate(c, s[state_Ca], IL);
    if (c.on[IT_entry]) ds[state_CaT] = pool_rate(c, s[state_CaT], IT);

    if (fields) (*fields)[field::Icap] = float(c.cap * ds[0]);
    bool finite = true;
    for (int i = 0; i < c.n; ++i) finite = finite && std::isfinite(ds[c.live[i]]);
    return finite;
}

// The Jacobian J[row][column] of the right-hand side at the full state s,
// whose derivatives are ds, over the live elements (the others are left
// untouched). A gate acts only on its own derivative, on the potential's
// and on the pool its current fills, so its column is cheap: its own entry
// is -1 / tau, the others follow from the derivative of its current's
// conductance, a polynomial in the gate taken by a central difference. The
// columns of the potential and of the pools, on which every gate's kinetics
// depend, are forward differences of the whole right-hand side.
void jacobian(const cell& c, const double* s, const double* ds, double (*J)[state_size]) {
    const param_vector& a = *c.a;
    const double V = s[0];
    const double Ca = floored(s[state_Ca]);
    const double CaT = floored(s[state_CaT]);
    double s2[state_size], ds2[state_size] = {};
    for (int i = 0; i < c.n; ++i)
        for (int j = 0; j < c.n; ++j) J[c.live[i]][c.live[j]] = 0;

    for (int j = 0; j < c.n; ++j) {
        const int col = c.live[j];
        if (col != 0 && col != state_Ca && col != state_CaT) continue;
        // The potential by the square root of the rounding unit; a pool by a
        // ten-thousandth of its level: the derivatives it enters (the
        // potential's through the constant-field terms, which are linear in
        // it) are large against their rounding errors only for such a step.
        const double h = col == 0 ? 1.5e-8 * std::max(std::fabs(s[col]), 1.0) : 1e-4 * floored(s[col]);
        std::copy(s, s + state_size, s2);
        s2[col] += h;
        derivatives(c, s2, ds2, nullptr);
        for (int i = 0; i < c.n; ++i) J[c.live[i]][col] = (ds2[c.live[i]] - ds[c.live[i]]) / h;
    }

    std::copy(s, s + state_size, s2);
    for (int i = 0; i < cell_current_count; ++i) {
        if (!c.on[i]) continue;
        const current_layout& cur = cell_currents[i];
        const double drive = drive_of(c, cur.id, V, Ca, CaT);
        const model::current_gates gates = model::gates_of(cur.id);
        for (int j = 0; j < gates.count; ++j) {
            const int k = gates.gate[std::size_t(j)];
            J[k][k] = -1.0 / model::evaluate_gate_double(k, V, Ca, *c.table, c.ctx).tau;
            const double h = 1e-6;
            s2[k] = s[k] + h;
            const double g_up = model::cc_conductance(cur.id, a[cur.strength], s2, c.shares);
            s2[k] = s[k] - h;
            const double g_down = model::cc_conductance(cur.id, a[cur.strength], s2, c.shares);
            s2[k] = s[k];
            const double dI = (g_up - g_down) / (2 * h) * drive;  // nA per unit of the gate
            J[0][k] = -dI / c.cap;
            // The pool of IL or IT, unless it sits at its floor emptying.
            const int pool = cur.id == model::IL_id ? state_Ca : cur.id == model::IT_id ? state_CaT : -1;
            if (pool >= 0 && ds[pool] != 0.0)
                J[pool][k] = -model::cc_influx_factor * dI / (double(model::cc_area) * model::cc_shell_depth);
        }
    }
}

cell make_cell(const param_vector& a, const model::gate_table& table) {
    using namespace param_index;
    cell c;
    c.a = &a;
    c.table = &table;
    c.ctx = model::current_clamp_context(a[temperature], a[H_shift], model::cc_calcium_floor);
    c.fdrt = model::fdrt_of(a[temperature]);
    c.shares = model::shares_of(table);
    c.removal = std::fabs(double(a[calcium_removal]));
    c.linear_IT = a[calcium_removal] < 0;
    c.cap = double(model::cc_area) / 100.0 / 1000.0;
    // The live elements: the potential, the gates of the currents that are
    // on, a pool whose current is on. The others keep their fixed values:
    // gates 0, pools at the floor.
    c.base[state_Ca] = c.base[state_CaT] = model::cc_calcium_floor;
    c.live[c.n++] = 0;
    for (int i = 0; i < cell_current_count; ++i) {
        c.on[i] = a[cell_currents[i].strength] != 0;
        if (!c.on[i]) continue;
        const model::current_gates gates = model::gates_of(cell_currents[i].id);
        for (int j = 0; j < gates.count; ++j) c.live[c.n++] = gates.gate[std::size_t(j)];
    }
    if (c.on[IL_entry]) c.live[c.n++] = state_Ca;
    if (c.on[IT_entry]) c.live[c.n++] = state_CaT;
    return c;
}

int rhs(sunrealtype, N_Vector y, N_Vector ydot, void* user_data) {
    cell& c = *static_cast<cell*>(user_data);
    const double* yv = N_VGetArrayPointer(y);
    for (int i = 0; i < c.n; ++i) c.s[c.live[i]] = yv[i];
    const bool finite = derivatives(c, c.s, c.ds, nullptr);
    double* dv = N_VGetArrayPointer(ydot);
    for (int i = 0; i < c.n; ++i) dv[i] = c.ds[c.live[i]];
    return finite ? 0 : 1;  // 1: recoverable, CVODE retries with a smaller step
}

int jac(sunrealtype, N_Vector y, N_Vector fy, SUNMatrix Jm, void* user_data, N_Vector, N_Vector, N_Vector) {
    cell& c = *static_cast<cell*>(user_data);
    const double* yv = N_VGetArrayPointer(y);
    const double* fv = N_VGetArrayPointer(fy);
    double s[state_size], ds[state_size] = {};
    std::copy(c.base, c.base + state_size, s);
    for (int i = 0; i < c.n; ++i) {
        s[c.live[i]] = yv[i];
        ds[c.live[i]] = fv[i];
    }
    double J[state_size][state_size];
    jacobian(c, s, ds, J);
    bool finite = true;
    for (int j = 0; j < c.n; ++j) {
        double* column = SUNDenseMatrix_Column(Jm, j);
        for (int i = 0; i < c.n; ++i) {
            column[i] = J[c.live[i]][c.live[j]];
            finite = finite && std::isfinite(column[i]);
        }
    }
    return finite ? 0 : 1;
}

void silent(int, const char*, const char*, char*, void*) {}

const char* cause_of(int flag) {
    switch (flag) {
    case CV_TOO_MUCH_WORK:
        return "too much work";
    case CV_TOO_MUCH_ACC:
        return "tolerance below double precision";
    case CV_ERR_FAILURE:
        return "repeated error test failures";
    case CV_CONV_FAILURE:
    case CV_NLS_FAIL:
        return "repeated Newton convergence failures";
    case CV_LSETUP_FAIL:
    case CV_LSOLVE_FAIL:
        return "linear solver failed";
    case CV_RHSFUNC_FAIL:
    case CV_FIRST_RHSFUNC_ERR:
    case CV_REPTD_RHSFUNC_ERR:
    case CV_UNREC_RHSFUNC_ERR:
        return "right-hand side not a number";
    default:
        return "solver error";
    }
}

// The CVODE objects of one run, released in reverse order.
struct solver {
    SUNContext ctx = nullptr;
    N_Vector y = nullptr, dky = nullptr;
    SUNMatrix J = nullptr;
    SUNLinearSolver LS = nullptr;
    void* mem = nullptr;
    ~solver() {
        if (mem) CVodeFree(&mem);
        if (LS) SUNLinSolFree(LS);
        if (J) SUNMatDestroy(J);
        if (dky) N_VDestroy(dky);
        if (y) N_VDestroy(y);
        if (ctx) SUNContext_Free(&ctx);
    }
};

// CVODE's interpolating polynomial of the last step, evaluated at most once
// per time asked for; the step's end is the solution itself.
struct dense_output {
    void* mem;
    N_Vector dky;
    const cell* c;
    double t_end = 0;
    const double* y_end = nullptr;
    double t_held = -1;  // the time dky holds
    void reset(double t, const double* y) {
        t_end = t;
        y_end = y;
        t_held = -1;
    }
    const double* at(double t) {
        if (t == t_end) return y_end;
        if (t != t_held) {
            CVodeGetDky(mem, t, 0, dky);
            t_held = t;
        }
        return N_VGetArrayPointer(dky);
    }
    double V(double t) { return at(t)[0]; }
    // The full state at t.
    void state(double t, double* st) {
        const double* d = at(t);
        std::copy(c->base, c->base + state_size, st);
        for (int i = 0; i < c->n; ++i) st[c->live[i]] = d[i];
    }
};

}  // namespace

cell_state cell_derivatives(const param_vector& a, const model::gate_table& table, const cell_state& s, double Istim,
                            record* fields) {
    cell c = make_cell(a, table);
    c.Istim = Istim;
    cell_state ds{};
    derivatives(c, s.data(), ds.data(), fields);
    return ds;
}

cell_matrix cell_jacobian(const param_vector& a, const model::gate_table& table, const cell_state& s, double Istim) {
    cell c = make_cell(a, table);
    c.Istim = Istim;
    cell_state ds{};
    derivatives(c, s.data(), ds.data(), nullptr);
    cell_matrix J{};
    double Jr[state_size][state_size] = {};
    jacobian(c, s.data(), ds.data(), Jr);
    for (int i = 0; i < state_size; ++i)
        for (int j = 0; j < state_size; ++j) J[std::size_t(i)][std::size_t(j)] = Jr[i][j];
    return J;
}

run_outcome integrate_cvode(const param_vector& a, const model::gate_table& table, cvode_sink& sink,
                            const cvode_tolerances& tol, const cvode_limits& limits, cvode_statistics* statistics) {
    using namespace param_index;
    run_outcome out;
    const double duration = a[param_index::duration];
    if (!(duration >= 0)) return out;  // the other methods take no step either

    cell c = make_cell(a, table);

    // Initial state: the potential of entry 19, every gate of a current that
    // is on at its steady state there, both pools at the floor.
    const double V0 = a[initial_Vm];
    c.base[0] = V0;
    for (int i = 1; i < c.n; ++i) {
        const int k = c.live[i];
        if (k < state_Ca) c.base[k] = model::evaluate_gate_double(k, V0, model::cc_calcium_floor, table, c.ctx).inf;
    }
    std::copy(c.base, c.base + state_size, c.s);

    const double t_start = a[stim_start], t_end = a[stim_end];
    const double store_dV = a[param_index::store_dV];
    const double store_dt = a[max_store_dt];
    auto stimulus_at = [&](double t) {
        return double(t_start <= t && t <= t_end ? float(double(a[holding]) + double(a[stim_amplitude])) : a[holding]);
    };

    // Storing: the state at t (full), a record from it, the rule's memory.
    double s[state_size];
    std::copy(c.base, c.base + state_size, s);
    double oldVm = 1000.0;
    double oldtime = 0;
    double t_last = -1;  // time of the last stored point
    std::int64_t steps_since_point = 0;
    auto fail = [&](run_fault f, double t, const char* cause = "") {
        out.end = run_end::fault;
        out.fault = f;
        out.fault_time = t;
        out.cause = cause;
        return out;
    };
    // Stores the point of full state st at time t; false on a write error.
    auto store = [&](const double* st, double t) {
        record plotnums{};
        double ds[state_size] = {};
        derivatives(c, st, ds, &plotnums);
        plotnums[field::t] = float(t);
        plotnums[field::Vm] = float(st[0]);
        plotnums[field::Ca_i] = float(floored(st[state_Ca]) * 1e6);  // micromol/l
        for (int i = 0; i < state_size; ++i) {
            const double v = i == state_Ca || i == state_CaT ? floored(st[i]) : st[i];
            if (float(i) == a[gate_selector1]) plotnums[field::gate1] = float(v);
            if (float(i) == a[gate_selector2]) plotnums[field::gate2] = float(v);
            if (float(i) == a[gate_selector3]) plotnums[field::gate3] = float(v);
        }
        ++out.stored;
        if (!sink.store(plotnums, float(st[0]), t)) return false;
        oldVm = st[0];
        oldtime = t + store_dt;
        t_last = t;
        steps_since_point = 0;
        return true;
    };
    auto record_limit_reached = [&] { return out.stored >= limits.record_limit; };

    c.Istim = stimulus_at(0);
    if (0 > oldtime || std::fabs(oldVm - V0) > store_dV) {
        if (!store(s, 0)) return fail(run_fault::write_error, 0);
        if (record_limit_reached()) return fail(run_fault::too_many_points, 0);
    }

    // Segment ends: the stimulus edges inside the run, then the run end.
    std::vector<double> ends;
    const double min_length = 1e-9;  // ms; shorter segments are merged
    for (double e : {t_start, t_end})
        if (e > min_length && e < duration - min_length) ends.push_back(e);
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    if (duration > 0) ends.push_back(duration);

    solver sv;
    auto setup_failed = [&](double t) { return fail(run_fault::solver, t, "solver could not be set up"); };
    if (!ends.empty()) {
        if (SUNContext_Create(nullptr, &sv.ctx) != 0) return setup_failed(0);
        sv.y = N_VNew_Serial(c.n, sv.ctx);
        if (!sv.y) return setup_failed(0);
        N_VEnableFusedOps_Serial(sv.y, SUNTRUE);
        use_short_vector_ops(sv.y);
        // Every vector of the run, CVODE's own included, is a clone of y
        // and has its operations.
        sv.dky = N_VClone(sv.y);
        sv.J = SUNDenseMatrix(c.n, c.n, sv.ctx);
        if (!sv.dky || !sv.J) return setup_failed(0);
        sv.LS = small_dense_solver(sv.J, sv.ctx);
        sv.mem = CVodeCreate(CV_BDF, sv.ctx);
        if (!sv.LS || !sv.mem) return setup_failed(0);
    }
    N_Vector atol = nullptr;
    if (sv.ctx) {
        atol = N_VClone(sv.y);
        if (!atol) return setup_failed(0);
        double* at = N_VGetArrayPointer(atol);
        for (int i = 0; i < c.n; ++i) {
            const int e = c.live[i];
            at[i] = e == 0 ? tol.atol_V : e >= state_Ca ? tol.atol_Ca : tol.atol_gate;
        }
    }
    struct vector_guard {
        N_Vector v;
        ~vector_guard() {
            if (v) N_VDestroy(v);
        }
    } atol_guard{atol};

    double* y = sv.y ? N_VGetArrayPointer(sv.y) : nullptr;
    dense_output dense{sv.mem, sv.dky, &c};
    const bool by_dV = store_dV > 0;  // otherwise every step's end moves it enough
    // A crossing of entry 24 is located to this (ms): far below the
    // resolution of a stored 32-bit time.
    const double crossing_resolution = 1e-7;
    // The search also ends at a time where the potential has moved more
    // than entry 24 by at most a thousandth of it (and at most 0.5 uV): the
    // point is then as good as the crossing itself, and most searches end
    // after two or three evaluations of the polynomial instead of six.
    const double crossing_overshoot = std::min(1e-3 * store_dV, 5e-4);  // mV
    double V_lo = V0;                                                   // the potential at t_lo
    double t0 = 0;
    for (std::size_t seg = 0; seg < ends.size(); ++seg) {
        const double t1 = ends[seg];
        c.Istim = stimulus_at(0.5 * (t0 + t1));
        for (int i = 0; i < c.n; ++i) y[i] = s[c.live[i]];
        int flag = seg == 0 ? CVodeInit(sv.mem, rhs, t0, sv.y) : CVodeReInit(sv.mem, t0, sv.y);
        if (flag != CV_SUCCESS) return setup_failed(t0);
        if (seg == 0) {
            if (CVodeSetErrHandlerFn(sv.mem, silent, nullptr) != CV_SUCCESS ||
                CVodeSetUserData(sv.mem, &c) != CV_SUCCESS || CVodeSVtolerances(sv.mem, tol.rtol, atol) != CV_SUCCESS ||
                CVodeSetLinearSolver(sv.mem, sv.LS, sv.J) != CV_SUCCESS || CVodeSetJacFn(sv.mem, jac) != CV_SUCCESS ||
                CVodeSetMaxErrTestFails(sv.mem, limits.max_error_test_failures) != CV_SUCCESS ||
                (limits.min_step > 0 && CVodeSetMinStep(sv.mem, limits.min_step) != CV_SUCCESS))
                return setup_failed(t0);
        }
        if (CVodeSetStopTime(sv.mem, t1) != CV_SUCCESS) return setup_failed(t0);

        double t_lo = t0;  // the dense output has been searched up to here
        V_lo = s[0];
        for (;;) {
            double t = t0;
            flag = CVode(sv.mem, t1, sv.y, &t, CV_ONE_STEP);
            if (statistics) ++statistics->steps;
            if (flag < 0) {
                double tc = t;
                CVodeGetCurrentTime(sv.mem, &tc);
                return fail(run_fault::solver, tc, cause_of(flag));
            }
            if (++steps_since_point > limits.max_steps_between_points)
                return fail(run_fault::solver, t, cause_of(CV_TOO_MUCH_WORK));

            // Points due within (t_lo, t], in time order. The potential is
            // tested at the end of the step (as the other methods test it at
            // the end of each step) or at the time a point falls due inside
            // it; when it moved more than entry 24, the crossing is narrowed
            // down on the step's interpolating polynomial and the point
            // taken where the rule holds.
            dense.reset(t, y);
            for (;;) {
                // The time rule: entry 25 after the last point, or every
                // step's end when that is not later than the last point.
                double t_time = oldtime > t_last ? oldtime : t;
                if (!by_dV) t_time = std::min(t_time, t);
                const double t_hi = std::min(t_time, t);
                if (!(t_hi > t_last)) break;
                double t_store = t_time <= t ? t_time : -1;
                if (by_dV && t_hi > t_lo) {
                    auto excess = [&](double tq) { return std::fabs(dense.V(tq) - oldVm) - store_dV; };
                    double f_hi = excess(t_hi);
                    if (f_hi > 0) {
                        double lo = t_lo, hi = t_hi;
                        double f_lo = std::fabs(V_lo - oldVm) - store_dV;
                        int side = 0;             // the end kept last time (Illinois)
                        double excess_hi = f_hi;  // f_hi without the Illinois halvings
                        for (int it = 0; it < 30 && hi - lo > crossing_resolution && excess_hi > crossing_overshoot;
                             ++it) {
                            double tm = hi - f_hi * (hi - lo) / (f_hi - f_lo);
                            if (!(tm > lo && tm < hi)) tm = 0.5 * (lo + hi);
                            const double fm = excess(tm);
                            if (fm > 0) {
                                hi = tm;
                                f_hi = fm;
                                excess_hi = fm;
                                if (side == -1) f_lo *= 0.5;
                                side = -1;
                            } else {
                                lo = tm;
                                f_lo = fm;
                                if (side == 1) f_hi *= 0.5;
                                side = 1;
                            }
                        }
                        t_store = hi;
                    }
                }
                if (t_store < 0) break;
                double st[state_size];
                dense.state(t_store, st);
                if (!store(st, t_store)) return fail(run_fault::write_error, t_store);
                if (record_limit_reached()) return fail(run_fault::too_many_points, t_store);
                t_lo = t_store;
                V_lo = st[0];
            }
            t_lo = t;
            V_lo = y[0];

            if (int key = sink.poll()) {
                const run_end e = key_effect(key);
                if (e != run_end::finished) {
                    out.end = e;
                    return out;
                }
            }
            if (flag == CV_TSTOP_RETURN || t >= t1) break;
        }
        for (int i = 0; i < c.n; ++i) s[c.live[i]] = y[i];
        if (statistics) {
            long v = 0;
            CVodeGetNumRhsEvals(sv.mem, &v);
            statistics->rhs_evaluations += v;
            v = 0;
            CVodeGetNumJacEvals(sv.mem, &v);
            statistics->jacobian_evaluations += v;
            v = 0;
            CVodeGetNumErrTestFails(sv.mem, &v);
            statistics->error_test_failures += v;
            v = 0;
            CVodeGetNumNonlinSolvConvFails(sv.mem, &v);
            statistics->nonlinear_convergence_failures += v;
        }
        t0 = t1;
    }
    // The run ends with a point at its end time.
    if (duration > 0 && t_last < duration) {
        if (!store(s, duration)) return fail(run_fault::write_error, duration);
    }
    return out;
}

}  // namespace current_clamp

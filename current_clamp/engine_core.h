// The current-clamp integration engine: membrane potential, every gate and
// two calcium pools of one compartment, advanced by exponential relaxation
// steps under an adaptive time step, with the methods "Euler" (one stage),
// "2 step" (Heun) and "Runge-Kutta" (four stages).
//
// This is the inner loop of every run. Per attempt it allocates nothing,
// does no I/O and no string work and calls no virtual function; the caller's
// sink is a template parameter, so storing a point and the one keyboard test
// per attempt are direct calls.
//
// Numbers: the state, the step, the currents, conductances and their sums are
// 32-bit floats; each expression is evaluated in double from its float
// operands and rounded where it is stored; every exponential is double.
// The simulated time t and the time of the next stored point are doubles (a
// float t loses most of a small step late in a long run); t is stored as a
// float in field 0 of each record.
#pragma once
#include <cmath>
#include <cstdint>

#include "current_clamp/parameters.h"
#include "current_clamp/result_file.h"
#include "current_clamp/scheme.h"
#include "current_clamp/step_control.h"
#include "model/gate_table.h"
#include "model/kinetics.h"

namespace current_clamp {

// State elements: 0 the potential (mV), 1..21 the gates by gate number,
// 22 the main calcium pool and 23 the IT pool (mol/l).
constexpr int state_size = 24;
constexpr int state_Ca = 22;
constexpr int state_CaT = 23;

// Constants of the membrane and the calcium pools.
namespace membrane {
constexpr float EK = -105.0f;   // mV: IK, IM, IA, IC, AHP, potassium leak
constexpr float EK2 = -80.0f;   // mV: IK2
constexpr float ENa = 41.0f;    // mV: INa, INap, sodium leak
constexpr float EH = -40.0f;    // mV: IH
constexpr float Ca_o = 0.002f;  // mol/l
constexpr float zs = 2.0f;
constexpr float f = 96480.0f;   // C/mol
constexpr float R = 8.314f;     // J/(mol K)
constexpr float A = 29000.0f;   // membrane area, square micrometres
// The pools' formula writes the depth as the literal 0.1, a double.
constexpr double shell_depth = 0.1;     // micrometres
constexpr double influx_factor = 0.00518;  // 1/(2F) in nA, cubic micrometres, mol/l, ms
constexpr float calcium_floor = 5e-8f;  // mol/l, also the initial value of both pools
constexpr double slope_step = 0.5;      // mV
}  // namespace membrane


// Relaxation step from x toward x_inf with time constant tau over dt:
// x + F (x_inf - x), F = dt / tau below dtdivtau, else 1 - exp(-dt / tau).
inline float relax(float x, float x_inf, float tau, float dt) {
    double r = double(dt) / double(tau);
    double F = r < double(step_control::dtdivtau) ? r : 1.0 - std::exp(-r);
    return float(double(x) + F * (double(x_inf) - double(x)));
}

// Constant-field factor at V (mV) for internal calcium c (mol/l). At V = 0
// exactly the expression is 0/0; its limit zs f (c - Ca_o) / 1000 is used.
inline double constant_field(double V, float c, float fdrt) {
    using namespace membrane;
    double z = double(zs) * V / 1000.0 * double(fdrt);
    if (z == 0.0) return double(zs) * double(f) * (double(c) - double(Ca_o)) / 1000.0;
    double e = std::exp(-z);
    return double(zs) * z * double(f) * (double(c) - double(Ca_o) * e) / (1.0 - e) / 1000.0;
}

// Slope conductance of a constant-field current of scale g whose factor at
// Vm is phi0: (phi(Vm + 0.5) - phi0) g / 0.5.
inline float slope_conductance(float Vm, float c, float fdrt, float phi0, float g) {
    double phi1 = constant_field(double(Vm) + membrane::slope_step, c, fdrt);
    return float((phi1 - double(phi0)) * double(g) / membrane::slope_step);
}

// Why a run ended.
enum class run_end { finished, stop_R, stop_P, quit, fault };

enum class run_fault { none, zero_conductance, not_finite, step_underflow, write_error, too_many_points, solver };

struct run_outcome {
    run_end end = run_end::finished;
    run_fault fault = run_fault::none;
    double fault_time = 0;     // ms, t when the fault was found
    std::int64_t attempts = 0; // attempted steps, the steady-state pass included
    std::int64_t stored = 0;   // records stored
    const char* cause = "";    // run_fault::solver: what the solver reported (a static text)
};

// What a run needs besides the parameter vector, fixed for the whole run.
struct run_constants {
    const model::gate_table* table = nullptr;
    model::gate_context ctx;  // temperature factors, s_T 0, s_H the IH shift
    float fdrt = 0;           // 1/V
    float fracta1 = 0;        // weight of the first IA component (row 8 column F)
    float fractk2a = 0;       // weight of the first IK2 component (1 - row 7 column F)
    float removal = 0;        // |entry 22|, 1/ms
    bool linear_IT = false;   // entry 22 < 0
    float cap = 0;            // nF
    bool on[max_params]{};    // conductance entry non-zero
    bool calcium_factors = false;  // IT, ITs or IL on
};

inline run_constants make_run_constants(const param_vector& a, const model::gate_table& table) {
    using namespace param_index;
    run_constants k;
    k.table = &table;
    k.ctx = model::current_clamp_context(a[temperature], a[H_shift], membrane::calcium_floor);
    k.fdrt = float(double(membrane::f) / (double(membrane::R) * (double(a[temperature]) + 273.0)));
    k.fracta1 = table[8][model::pF];
    k.fractk2a = float(1.0 - double(table[7][model::pF]));
    k.removal = std::fabs(a[calcium_removal]);
    k.linear_IT = a[calcium_removal] < 0;
    k.cap = float(double(membrane::A) / 100.0 / 1000.0);
    for (int i = g_Na; i <= g_AHP; ++i) k.on[i] = a[i] != 0;
    k.calcium_factors = k.on[g_T] || k.on[g_Ts] || k.on[g_L];
    return k;
}

// Values one stage leaves for the step: the total conductance and current.
struct stage_sums {
    float gtotal;
    float Itotal;
};

// One stage at working point w: every active current and both pools in their
// binding order; writes the stage result yr (gates, pools, potential) and the
// current fields of plotnums. IT keeps its value from stage to stage (it is 0
// from the start of a run without IT). Returns false when the total
// conductance is zero (the potential's steady state is undefined).
inline bool evaluate_stage(const param_vector& a, const run_constants& k, const float* y0, const float* w,
                           float* yr, float dt, float Istim, record& plotnums, float& IT) {
    using namespace param_index;
    using namespace membrane;
    const model::gate_table& table = *k.table;
    model::gate_context ctx = k.ctx;
    const float Vm = w[0];
    const double V = Vm;

    auto step = [&](int gate) {
        model::gate_value g = model::evaluate_gate(gate, Vm, table, ctx);
        yr[gate] = relax(w[gate], g.inf, g.tau, dt);
    };
    float gtotal = float(double(a[g_Kleak]) + double(a[g_Naleak]));
    float Itotal =
        float(double(a[g_Kleak]) * (V - EK) + double(a[g_Naleak]) * (V - ENa) - double(Istim));
    plotnums[field::IL] = 0;
    float IL = 0;

    // Adds an ohmic current g (V - E) to the sums and to its field.
    auto ohmic = [&](double gd, float E, int fld) {
        float g = float(gd);
        float I = float(gd * (V - double(E)));  // nA
        plotnums[fld] = I;
        Itotal = float(double(Itotal) + double(I));
        gtotal = float(double(gtotal) + double(g));
    };

    if (k.on[g_Na]) {
        step(1);
        step(2);
        double m = yr[1];
        ohmic(double(a[g_Na]) * (m * m * m) * double(yr[2]), ENa, field::INa);
    }
    if (k.on[g_Nap]) {
        step(18);
        ohmic(double(a[g_Nap]) * double(yr[18]), ENa, field::INap);
    }
    if (k.on[g_K]) {
        step(3);
        double n = yr[3];
        ohmic(double(a[g_K]) * (n * n * n * n), EK, field::IK);
    }
    if (k.on[g_M]) {
        step(17);
        ohmic(double(a[g_M]) * double(yr[17]), EK, field::IM);
    }
    if (k.on[g_K2]) {
        step(4);
        step(5);
        step(6);
        step(7);
        double fa = k.fractk2a;
        ohmic(double(a[g_K2]) * (fa * double(yr[4]) * double(yr[6]) + (1.0 - fa) * double(yr[5]) * double(yr[7])),
              EK2, field::IK2);
    }
    if (k.on[g_A]) {
        step(8);
        step(9);
        step(10);
        step(11);
        double f1 = k.fracta1;
        double m1 = yr[8], m2 = yr[9];
        ohmic(double(a[g_A]) *
                  (f1 * (m1 * m1 * m1 * m1) * double(yr[10]) + (1.0 - f1) * (m2 * m2 * m2 * m2) * double(yr[11])),
              EK, field::IA);
    }
    if (k.on[g_H]) {
        step(16);  // the context carries the shift of the IH gate
        ohmic(double(a[g_H]) * double(yr[16]), EH, field::IH);
    }

    // Calcium factors, from the accepted state (not the working point). Only
    // IT, ITs and IL use them, so they are computed only when one is on.
    const float Ca_i = y0[state_Ca];
    const float Ca_iT = y0[state_CaT];
    float ECa_T = 0, permnormT = 0, permnorm = 0;
    if (k.calcium_factors) {
        ECa_T = float(30.0 * std::log10(double(Ca_o) / double(Ca_iT)));  // mV
        permnormT = float(constant_field(V, Ca_iT, k.fdrt));
        permnorm = float(constant_field(V, Ca_i, k.fdrt));
    }

    if (k.on[g_T]) {
        step(12);
        step(13);
        double m = yr[12];
        double gd = double(a[g_T]) * (m * m) * double(yr[13]);
        float g = float(gd);
        if (k.linear_IT) {
            IT = float(gd * (V - double(ECa_T)));
            gtotal = float(double(gtotal) + double(g));
        } else {
            IT = float(gd * double(permnormT));
            gtotal = float(double(gtotal) + double(slope_conductance(Vm, Ca_iT, k.fdrt, permnormT, g)));
        }
        plotnums[field::IT] = IT;
        Itotal = float(double(Itotal) + double(IT));
    }
    if (k.on[g_Ts]) {
        step(19);
        step(20);
        double m = yr[19];
        double gd = double(a[g_Ts]) * (m * m) * double(yr[20]);
        float g = float(gd);
        float I = float(gd * double(permnorm));
        plotnums[field::ITs] = I;
        Itotal = float(double(Itotal) + double(I));
        gtotal = float(double(gtotal) + double(slope_conductance(Vm, Ca_i, k.fdrt, permnorm, g)));
    }
    if (k.on[g_L]) {
        step(15);
        double m = yr[15];
        double gd = double(a[g_L]) * (m * m);
        float g = float(gd);
        IL = float(gd * double(permnorm));
        plotnums[field::IL] = IL;
        Itotal = float(double(Itotal) + double(IL));
        gtotal = float(double(gtotal) + double(slope_conductance(Vm, Ca_i, k.fdrt, permnorm, g)));
    }

    // Calcium pools: a plain Euler increment of influx and removal, floored;
    // not in the steady-state pass, where both keep their initial value.
    if (!(dt > step_control::steady_state_limit)) {
        const double volume = double(A) * shell_depth;  // cubic micrometres
        const double removal = k.removal;
        float ca = float(double(w[state_Ca]) +
                         double(dt) * (-influx_factor * double(IL) / volume - removal * double(w[state_Ca])));
        yr[state_Ca] = ca < calcium_floor ? calcium_floor : ca;
        float caT = float(double(w[state_CaT]) +
                          double(dt) * (-influx_factor * double(IT) / volume - removal * double(w[state_CaT])));
        yr[state_CaT] = caT < calcium_floor ? calcium_floor : caT;
    }

    // The calcium-activated gates see the main pool of the working point.
    ctx.Ca_i = w[state_Ca];
    if (k.on[g_C]) {
        step(14);
        ohmic(double(a[g_C]) * double(yr[14]), EK, field::IC);
    }
    if (k.on[g_AHP]) {
        step(21);
        double m = yr[21];
        ohmic(double(a[g_AHP]) * (m * m), EK, field::IAHP);
    }

    if (gtotal == 0.0f) return false;

    // The potential relaxes toward the potential of zero membrane current
    // with the membrane time constant.
    const float V_inf = float(V - double(Itotal) / double(gtotal));  // mV
    const float tau_m = float(double(k.cap) / double(gtotal));         // ms
    yr[0] = relax(w[0], V_inf, tau_m, dt);
    const float dV = float(double(yr[0]) - double(w[0]));
    plotnums[field::Icap] = float(double(dV) / double(dt) * double(k.cap));  // nA
    return true;
}

// Everything that changes from attempt to attempt of a run.
struct run_state {
    // Rows of `gates`: 0 the accepted state y0 at t, 1 to 4 the stage results
    // y1 to y4 of the attempt, 5 the working point w of the present stage and,
    // after the last stage, the proposed state.
    float gates[6][state_size] = {};
    record plotnums{};
    scheme method = scheme::steady_state;
    float dt = step_control::first_dt;  // ms
    double t = 0;                       // ms
    // An event time the present step was cut to land on, or negative.
    double landing = -1;
    float Vm = 0;    // mV, the potential in use
    float IT = 0;    // nA, kept from stage to stage (0 for a run without IT)
    float oldVm = 1000.0f;  // mV at the last stored point
    double oldtime = 0;     // ms, the next point is due after this

    float* y(int row) { return gates[row]; }
    float* w() { return gates[5]; }
};

// The working point of stage r (1..4) of an attempt: y0; then y1 (two-step)
// or the mean of y0 and y1; the mean of y0 and y2; y3.
inline void set_working_point(run_state& s, int r) {
    float* const w = s.w();
    const float* const y0 = s.y(0);
    switch (r) {
        case 1:
            for (int i = 0; i < state_size; ++i) w[i] = y0[i];
            break;
        case 2:
            if (s.method == scheme::two_step) {
                for (int i = 0; i < state_size; ++i) w[i] = s.y(1)[i];
            } else {
                const float* const y1 = s.y(1);
                for (int i = 0; i < state_size; ++i) w[i] = float((double(y0[i]) + double(y1[i])) / 2.0);
            }
            break;
        case 3: {
            const float* const y2 = s.y(2);
            for (int i = 0; i < state_size; ++i) w[i] = float((double(y0[i]) + double(y2[i])) / 2.0);
            break;
        }
        default:
            for (int i = 0; i < state_size; ++i) w[i] = s.y(3)[i];
            break;
    }
}

// Every stage of one attempt; false when a stage found the total conductance
// zero.
inline bool run_stages(const param_vector& a, const run_constants& k, run_state& s, float Istim) {
    const int stages = stage_count(s.method);
    for (int r = 1; r <= stages; ++r) {
        set_working_point(s, r);
        s.Vm = s.w()[0];
        if (!evaluate_stage(a, k, s.y(0), s.w(), s.y(r), s.dt, Istim, s.plotnums, s.IT)) return false;
    }
    return true;
}

// The proposed new state, into w, from the stage results. The Runge-Kutta
// increments are k1 = y1 - y0, k2 = y2 - (y0 + y1)/2, k3 = y3 - (y0 + y2)/2,
// k4 = y4 - y3; the two-step proposal (y0 + y2)/2 is y0 + (k1 + k2)/2. The
// scheme none proposes the working point of its one stage, the unchanged
// state.
inline void propose_state(run_state& s) {
    float* const w = s.w();
    const float* const y0 = s.y(0);
    switch (s.method) {
        case scheme::runge_kutta: {
            const float *y1 = s.y(1), *y2 = s.y(2), *y3 = s.y(3), *y4 = s.y(4);
            for (int i = 0; i < state_size; ++i) {
                double b0 = y0[i];
                double k1 = double(y1[i]) - b0;
                double k2 = double(y2[i]) - (b0 + double(y1[i])) / 2.0;
                double k3 = double(y3[i]) - (b0 + double(y2[i])) / 2.0;
                double k4 = double(y4[i]) - double(y3[i]);
                w[i] = float(b0 + (k1 + 2.0 * k2 + 2.0 * k3 + k4) / 6.0);
            }
            break;
        }
        case scheme::two_step: {
            const float* const y2 = s.y(2);
            for (int i = 0; i < state_size; ++i) w[i] = float((double(y0[i]) + double(y2[i])) / 2.0);
            break;
        }
        case scheme::steady_state:
        case scheme::euler:
            for (int i = 0; i < state_size; ++i) w[i] = s.y(1)[i];
            break;
        case scheme::none:
            break;
    }
}

// The largest change of the proposal: relative over the gates and pools whose
// accepted value is not zero, absolute (mV) for the potential.
inline float largest_change(const float* y0, const float* w) {
    float change = std::fabs(w[0] - y0[0]);  // mV
    for (int i = 1; i < state_size; ++i) {
        if (y0[i] != 0.0f) {
            float rel = float(std::fabs((double(w[i]) - double(y0[i])) / double(y0[i])));
            if (rel > change) change = rel;
        }
    }
    return change;
}

// The end of the steady-state pass: every gate at its steady state for the
// initial potential; the first real step follows with the method of entry 38.
inline void finish_steady_state_pass(const param_vector& a, run_state& s) {
    for (int i = 0; i < state_size; ++i) s.y(0)[i] = s.y(1)[i];
    s.dt = step_control::dt_after_steady_state;
    s.y(0)[0] = s.w()[0] = s.Vm = a[param_index::initial_Vm];
}

// Accepts or rejects the proposal and sets the next step (limits 1 to 4 of
// the step control). Returns the fault that ends the run, or none.
inline run_fault control_and_accept(run_state& s, const step_limits& limits) {
    float* const y0 = s.y(0);
    float* const w = s.w();
    if (!std::isfinite(w[0])) return run_fault::not_finite;
    const step_decision d = control_step(largest_change(y0, w), s.dt, stage_count(s.method), limits);
    if (d.accepted) {
        for (int i = 0; i < state_size; ++i) y0[i] = w[i];
        s.Vm = y0[0];
        s.plotnums[field::Vm] = y0[0];
        // A step cut to land on an event ends exactly there.
        s.t = s.landing >= 0 ? s.landing : s.t + double(s.dt);
    } else {
        s.Vm = y0[0];
    }
    s.landing = -1;
    s.dt = d.dt;
    return d.underflow ? run_fault::step_underflow : run_fault::none;
}

// A point is due when the time of the next one has passed or the potential
// moved more than entry 24 since the last one.
inline bool point_due(const param_vector& a, const run_state& s) {
    return s.t > s.oldtime || std::fabs(s.oldVm - s.Vm) > a[param_index::store_dV];
}

// Fills the fields of the record that come from the accepted state.
inline void fill_stored_fields(const param_vector& a, run_state& s) {
    using namespace param_index;
    const float* const y0 = s.y(0);
    for (int i = 0; i < state_size; ++i) {
        if (float(i) == a[gate_selector1]) s.plotnums[field::gate1] = y0[i];
        if (float(i) == a[gate_selector2]) s.plotnums[field::gate2] = y0[i];
        if (float(i) == a[gate_selector3]) s.plotnums[field::gate3] = y0[i];
    }
    s.plotnums[field::Ca_i] = float(double(y0[state_Ca]) * 1e6);  // micromol/l
    s.plotnums[field::t] = float(s.t);
}

// What a key does to a run: the end it causes, or finished for none.
inline run_end key_effect(int key) {
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (key == 27) key = 'R';
    if (key == 'R') return run_end::stop_R;
    if (key == 'P') return run_end::stop_P;
    if (key == 'Q') return run_end::quit;
    return run_end::finished;
}

// A sink receives the stored points and answers the keyboard test:
//   bool store(const record& plotnums, float Vm, double t)  (false: write error)
//   int poll()   (the key code of a waiting key, or 0; called once per attempt)
template <class Sink>
run_outcome integrate(const param_vector& a, const model::gate_table& table, Sink& sink,
                      std::int64_t record_limit = step_control::max_records) {
    using namespace param_index;
    const run_constants k = make_run_constants(a, table);
    run_outcome out;
    auto fail = [&](run_fault fault, double t) {
        out.end = run_end::fault;
        out.fault = fault;
        out.fault_time = t;
        return out;
    };

    run_state s;
    s.y(0)[0] = a[initial_Vm];
    s.Vm = a[initial_Vm];
    s.plotnums[field::Vm] = a[initial_Vm];
    for (int row : {0, 1, 5}) s.gates[row][state_Ca] = s.gates[row][state_CaT] = membrane::calcium_floor;

    const double duration = a[param_index::duration];
    const step_events events{a[stim_start], a[stim_end], duration};
    const step_limits limits{float(double(a[allowed_change]) / 100.0), a[max_store_dt]};

    while (s.t <= duration) {
        ++out.attempts;
        const float Istim = (events.stim_start <= s.t && s.t <= events.stim_end)
                                ? float(double(a[holding]) + double(a[stim_amplitude]))
                                : a[holding];

        if (!run_stages(a, k, s, Istim)) return fail(run_fault::zero_conductance, s.t);
        propose_state(s);

        // The first attempt, and an "Euler" attempt whose step has grown to
        // the size of the first one, is a steady-state pass: no step control,
        // then the method of entry 38.
        const bool steady_state_pass = (s.method == scheme::steady_state || s.method == scheme::euler) &&
                                       s.dt > step_control::steady_state_limit;
        if (steady_state_pass) {
            finish_steady_state_pass(a, s);
        } else {
            const run_fault fault = control_and_accept(s, limits);
            if (fault != run_fault::none) return fail(fault, s.t);
        }

        const landing_cut cut = land_on_events(s.t, s.dt, events);
        s.dt = cut.dt;
        if (cut.event >= 0) s.landing = cut.event;

        if (steady_state_pass) s.method = scheme_of_method(a[method]);

        if (point_due(a, s)) {
            fill_stored_fields(a, s);
            ++out.stored;
            if (!sink.store(s.plotnums, s.Vm, s.t)) return fail(run_fault::write_error, s.t);
            s.oldVm = s.Vm;
            s.oldtime = s.t + double(a[max_store_dt]);
            if (out.stored >= record_limit) return fail(run_fault::too_many_points, s.t);
        }

        if (int key = sink.poll()) {
            const run_end end = key_effect(key);
            if (end != run_end::finished) {
                out.end = end;
                return out;
            }
        }
    }
    return out;
}

}  // namespace current_clamp

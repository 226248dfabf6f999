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

// Constants of the step control.
namespace step_control {
constexpr float dtdivtau = 0.1f;
constexpr float speed_up_threshold = 0.8f;
constexpr float slow_down_threshold = 1.0f;  // ms
constexpr float amt_slow_down = 10.0f;
constexpr float first_dt = 1e20f;            // the steady-state pass
constexpr float steady_state_limit = 9.5e19f;
constexpr float dt_after_steady_state = 0.005f;  // ms
constexpr float least_norm_change = 0.001f;
// A rejected step that shrinks below this (ms) ends the run: no gate of the
// model is that fast, so only a parameter typed in wrongly gets there.
constexpr float least_dt = 1e-9f;
// A run that has stored this many points ends (152 MB of result file): only
// a step that cannot grow again (entry 25 at or below 0, or tiny) gets there;
// a sensible run stores some thousands.
constexpr std::int64_t max_records = 2000000;
}  // namespace step_control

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

// A sink receives the stored points and answers the keyboard test:
//   bool store(const record& plotnums, float Vm, double t)  (false: write error)
//   int poll()   (the key code of a waiting key, or 0; called once per attempt)
template <class Sink>
run_outcome integrate(const param_vector& a, const model::gate_table& table, Sink& sink,
                      std::int64_t record_limit = step_control::max_records) {
    using namespace param_index;
    using namespace step_control;
    const run_constants k = make_run_constants(a, table);
    run_outcome out;

    float gates[6][state_size] = {};
    float* const y0 = gates[0];
    float* const y1 = gates[1];
    float* const y2 = gates[2];
    float* const y3 = gates[3];
    float* const y4 = gates[4];
    float* const w = gates[5];

    record plotnums{};
    float dt = first_dt;
    float oldVm = 1000.0f;
    double oldtime = 0;
    y0[0] = a[initial_Vm];
    float Vm = a[initial_Vm];
    plotnums[field::Vm] = a[initial_Vm];
    for (float* v : {y0, y1, w}) v[state_Ca] = v[state_CaT] = membrane::calcium_floor;
    int model = 0;
    int loops = 2;
    float IT = 0;
    double t = 0;
    // An event time the present step was cut to land on, or negative.
    double landing = -1;

    const double duration = a[param_index::duration];
    const double t_start = a[stim_start], t_end = a[stim_end];
    const float allowed_base = float(double(a[allowed_change]) / 100.0);

    while (t <= duration) {
        ++out.attempts;
        const float Istim =
            (t_start <= t && t <= t_end) ? float(double(a[holding]) + double(a[stim_amplitude])) : a[holding];

        for (int r = 1; r < loops; ++r) {
            float* yr = gates[r];
            switch (r) {
                case 1:
                    for (int i = 0; i < state_size; ++i) w[i] = y0[i];
                    break;
                case 2:
                    if (model == 1) {
                        for (int i = 0; i < state_size; ++i) w[i] = y1[i];
                    } else {
                        for (int i = 0; i < state_size; ++i) w[i] = float((double(y0[i]) + double(y1[i])) / 2.0);
                    }
                    break;
                case 3:
                    for (int i = 0; i < state_size; ++i) w[i] = float((double(y0[i]) + double(y2[i])) / 2.0);
                    break;
                default:
                    for (int i = 0; i < state_size; ++i) w[i] = y3[i];
                    break;
            }
            Vm = w[0];
            if (!evaluate_stage(a, k, y0, w, yr, dt, Istim, plotnums, IT)) {
                out.end = run_end::fault;
                out.fault = run_fault::zero_conductance;
                out.fault_time = t;
                return out;
            }
        }

        // The proposed new state.
        if (model == 2) {
            for (int i = 0; i < state_size; ++i) {
                double b0 = y0[i];
                double k1 = double(y1[i]) - b0;
                double k2 = double(y2[i]) - (b0 + double(y1[i])) / 2.0;
                double k3 = double(y3[i]) - (b0 + double(y2[i])) / 2.0;
                double k4 = double(y4[i]) - double(y3[i]);
                w[i] = float(b0 + (k1 + 2.0 * k2 + 2.0 * k3 + k4) / 6.0);
            }
        } else if (model == 1) {
            for (int i = 0; i < state_size; ++i) w[i] = float((double(y0[i]) + double(y2[i])) / 2.0);
        } else if (model == 0) {
            for (int i = 0; i < state_size; ++i) w[i] = y1[i];
            if (dt > steady_state_limit) {
                for (int i = 0; i < state_size; ++i) y0[i] = y1[i];
                dt = dt_after_steady_state;
                y0[0] = w[0] = Vm = a[initial_Vm];
                model = 7;
            }
        }
        // Any other method proposes the working point of its one stage, the
        // unchanged state.

        if (model < 7) {
            if (!std::isfinite(w[0])) {
                out.end = run_end::fault;
                out.fault = run_fault::not_finite;
                out.fault_time = t;
                return out;
            }
            float maxrelchange = std::fabs(w[0] - y0[0]);  // mV
            for (int i = 1; i < state_size; ++i) {
                if (y0[i] != 0.0f) {
                    float rel = float(std::fabs((double(w[i]) - double(y0[i])) / double(y0[i])));
                    if (rel > maxrelchange) maxrelchange = rel;
                }
            }
            float allowed = allowed_base;
            if (dt > slow_down_threshold) allowed = float(double(allowed) / double(amt_slow_down));
            float norm_change = float(double(maxrelchange) / double(allowed));
            if (norm_change < least_norm_change) norm_change = least_norm_change;
            const float dtadjust =
                norm_change < 1.0f ? float(std::pow(0.8 / double(norm_change), 1.0 / double(loops + 2)))
                                   : float(0.8 / double(norm_change));
            if (norm_change < 1.0f) {
                for (int i = 0; i < state_size; ++i) y0[i] = w[i];
                Vm = y0[0];
                plotnums[field::Vm] = y0[0];
                t = landing >= 0 ? landing : t + double(dt);
                landing = -1;
                if (norm_change < speed_up_threshold && dt < a[max_store_dt]) dt = float(double(dt) * double(dtadjust));
            } else {
                dt = float(double(dt) * double(dtadjust));
                landing = -1;
                Vm = y0[0];
                if (!(dt >= least_dt)) {
                    out.end = run_end::fault;
                    out.fault = run_fault::step_underflow;
                    out.fault_time = t;
                    return out;
                }
            }
        }

        // Cut the step to land on the start and end of the stimulus and on the
        // end of the run; a step that lands sets t to the event time exactly.
        for (double event : {t_start, t_end, duration}) {
            if (t + double(dt) > event && t < event) {
                dt = float(event - t);
                landing = event;
            }
        }

        if (model == 7) {
            double m = double(a[method]) - 1.0;
            model = (m > -1.0 && m < 3.0) ? int(m) : -1;  // -1: no method
            loops = model == 1 ? 3 : model == 2 ? 5 : 2;
        }

        if (t > oldtime || std::fabs(oldVm - Vm) > a[store_dV]) {
            for (int i = 0; i < state_size; ++i) {
                if (float(i) == a[gate_selector1]) plotnums[field::gate1] = y0[i];
                if (float(i) == a[gate_selector2]) plotnums[field::gate2] = y0[i];
                if (float(i) == a[gate_selector3]) plotnums[field::gate3] = y0[i];
            }
            plotnums[field::Ca_i] = float(double(y0[state_Ca]) * 1e6);  // micromol/l
            plotnums[field::t] = float(t);
            ++out.stored;
            if (!sink.store(plotnums, Vm, t)) {
                out.end = run_end::fault;
                out.fault = run_fault::write_error;
                out.fault_time = t;
                return out;
            }
            oldVm = Vm;
            oldtime = t + double(a[max_store_dt]);
            if (out.stored >= record_limit) {
                out.end = run_end::fault;
                out.fault = run_fault::too_many_points;
                out.fault_time = t;
                return out;
            }
        }

        if (int key = sink.poll()) {
            if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
            if (key == 27) key = 'R';
            if (key == 'R') {
                out.end = run_end::stop_R;
                return out;
            }
            if (key == 'P') {
                out.end = run_end::stop_P;
                return out;
            }
            if (key == 'Q') {
                out.end = run_end::quit;
                return out;
            }
        }
    }
    return out;
}

}  // namespace current_clamp

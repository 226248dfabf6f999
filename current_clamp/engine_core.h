// The current-clamp integration engine: membrane potential, every gate and
// two calcium pools of one compartment, advanced by exponential relaxation
// steps under an adaptive time step, with the methods "Euler" (one stage),
// "2 step" (Heun) and "Runge-Kutta" (four stages).
//
// The physics (reversal potentials, calcium constants, the constant-field
// term and its slope, every current's composition, the pools) is
// model/currents.h; this engine applies it in its own binding order, with the
// parameter layout of this program, and owns the step (step_control.h).
//
// This is the inner loop of every run. Per attempt it allocates nothing,
// does no I/O and no string work and calls no virtual function; the caller's
// sink is a template parameter, so storing a point and the one keyboard test
// per attempt are direct calls.
//
// Numbers: the state, the step, the currents, conductances and their sums are
// 32-bit floats; each expression is evaluated in double from its float
// operands and rounded where it is stored; every exponential is double. Two
// rounding choices: each current is computed from its conductance in double,
// before the conductance is rounded to 32 bits for the total conductance; and
// the IK2 share fractk2a = 1 - (row 7, column F) is rounded to 32 bits (as
// the IA share, a table value, is 32-bit already).
// The simulated time t and the time of the next stored point are doubles (a
// float t loses most of a small step late in a long run); t is stored as a
// float in field 0 of each record.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "current_clamp/parameters.h"
#include "current_clamp/result_file.h"
#include "current_clamp/scheme.h"
#include "current_clamp/step_control.h"
#include "model/currents.h"
#include "model/gate_table.h"
#include "model/kinetics.h"

namespace current_clamp {

// State elements: 0 the potential (mV), 1..21 the gates by gate number,
// 22 the main calcium pool and 23 the IT pool (mol/l).
constexpr int state_size = 24;
constexpr int state_Ca = 22;
constexpr int state_CaT = 23;

// Relaxation step from x toward x_inf with time constant tau over dt:
// x + F (x_inf - x), F = dt / tau below dtdivtau, else 1 - exp(-dt / tau).
inline float relax(float x, float x_inf, float tau, float dt) {
    double r = double(dt) / double(tau);
    double F = r < double(step_control::dtdivtau) ? r : 1.0 - model::exp(-r);
    return float(double(x) + F * (double(x_inf) - double(x)));
}

// Why a run ended.
enum class run_end { finished, stop_R, stop_P, quit, fault };

enum class run_fault { none, zero_conductance, not_finite, step_underflow, write_error, too_many_points, solver };

struct run_outcome {
    run_end end = run_end::finished;
    run_fault fault = run_fault::none;
    double fault_time = 0;      // ms, t when the fault was found
    std::int64_t attempts = 0;  // attempted steps, the steady-state pass included
    std::int64_t stored = 0;    // records stored
    const char* cause = "";     // run_fault::solver: what the solver reported (a static text)
};

// What a run needs besides the parameter vector, fixed for the whole run.
struct run_constants {
    const model::gate_table* table = nullptr;
    model::gate_context ctx;         // temperature factors, s_T 0, s_H the IH shift
    float fdrt = 0;                  // 1/V
    model::current_shares shares{};  // fa = fractk2a (IK2), f1 = fracta1 (IA)
    model::kinetics_twins twins;     // gates that share kinetics with an earlier one
    float removal = 0;               // |entry 22|, 1/ms
    bool linear_IT = false;          // entry 22 < 0
    float cap = 0;                   // nF
    bool on[max_params]{};           // conductance entry non-zero
    // A pool whose current is off stays at the floor in every state vector
    // (its step from the floor with no influx lands on the floor again), so
    // it is neither stepped nor part of the live elements.
    bool main_pool_live = true;  // IL on (or a removal rate that is not a number)
    bool T_pool_live = true;     // IT on (or the same)
    // The live state elements: the potential, the gates of the currents that
    // are on and the live pools, in increasing order. Every other element is
    // the same in all six state vectors for the whole run (0 for a gate, the
    // floor for a pool), so copies, means, the proposal and the change scan
    // go over these only.
    int live[state_size]{};
    int live_count = 0;
    // The live gates (the live elements but the potential and the pools).
    int live_gates[state_size]{};
    int live_gate_count = 0;
    // The state element stored in fields 16, 17, 18 (entries 30, 31, 32), or
    // -1 when the entry names none.
    int selected[3] = {-1, -1, -1};
};

inline run_constants make_run_constants(const param_vector& a, const model::gate_table& table) {
    using namespace param_index;
    run_constants k;
    k.table = &table;
    k.ctx = model::current_clamp_context(a[temperature], a[H_shift], model::cc_calcium_floor);
    k.fdrt = model::fdrt_of(a[temperature]);
    k.shares = model::shares_of(table);
    k.twins = model::find_kinetics_twins(table);
    k.removal = std::fabs(a[calcium_removal]);
    k.linear_IT = a[calcium_removal] < 0;
    k.cap = float(double(model::cc_area) / 100.0 / 1000.0);
    for (int i = g_Na; i <= g_AHP; ++i) k.on[i] = a[i] != 0;
    k.main_pool_live = k.on[g_L] || std::isnan(k.removal);
    k.T_pool_live = k.on[g_T] || std::isnan(k.removal);

    bool live[state_size] = {};
    live[0] = true;
    // The conductance entry of each current and its id in model/.
    const struct {
        int entry;
        model::current_id id;
    } currents[] = {{g_Na, model::INa_id}, {g_Nap, model::INap_id}, {g_K, model::IK_id}, {g_K2, model::IK2_id},
                    {g_T, model::IT_id},   {g_Ts, model::ITs_id},   {g_L, model::IL_id}, {g_C, model::IC_id},
                    {g_A, model::IA_id},   {g_H, model::IH_id},     {g_M, model::IM_id}, {g_AHP, model::AHP_id}};
    for (const auto& c : currents) {
        if (!k.on[c.entry]) continue;
        const model::current_gates g = model::gates_of(c.id);
        for (int i = 0; i < g.count; ++i) live[g.gate[std::size_t(i)]] = true;
    }
    live[state_Ca] = k.main_pool_live;
    live[state_CaT] = k.T_pool_live;
    for (int i = 0; i < state_size; ++i)
        if (live[i]) k.live[k.live_count++] = i;
    for (int i = 1; i < state_Ca; ++i)
        if (live[i]) k.live_gates[k.live_gate_count++] = i;

    const int selectors[3] = {gate_selector1, gate_selector2, gate_selector3};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < state_size; ++i)
            if (float(i) == a[selectors[j]]) k.selected[j] = i;
    return k;
}

// The kinetics (steady state and time constant) of every gate at the first
// stage of the last attempt, with the potential and main-pool calcium they
// were evaluated at. A later stage at exactly that potential and calcium (the
// third Runge-Kutta stage often is, when the potential barely moves), and
// the first stage after a rejected attempt, take them from here instead of
// evaluating the gates again: the same values, without the exponentials.
struct stage_memo {
    std::uint32_t V_bits = 0;
    std::uint32_t Ca_bits = 0;
    bool valid = false;
    model::gate_value value[state_size];
};

// Gate number g as a type, so that each gate's kinetics are compiled for it.
template <int g>
inline constexpr std::integral_constant<int, g> gate_no{};

// One stage at working point w: the kinetics of every live gate, then their
// relaxation steps, then every active current and both pools in their binding
// order; writes the stage result yr (gates, pools, potential) and the current
// fields of plotnums. IT keeps its value from stage to stage (it is 0 from the
// start of a run without IT). Returns false when the total conductance is
// zero (the potential's steady state is undefined).
//
// The gates depend only on the working point, not on each other's results or
// on the currents, so they come first and together: a run of independent
// exponentials and divisions that the processor overlaps, instead of one
// gate's chain of them at a time between the currents. Each value is the same
// expression as in binding order, so the results are the same.
//
// Vm is the working potential (w[0]); the stage's potential (yr[0]) is also
// returned in V_next, so that the next stage can start from it directly.
inline bool evaluate_stage(const param_vector& a, const run_constants& k, const float* y0, const float* w, float* yr,
                           float dt, float Istim, record& plotnums, float& IT, stage_memo& memo, bool first_stage,
                           float Vm, float& V_next) {
    using namespace param_index;
    using model::cc_reversal;
    using model::current_id;
    const model::gate_table& table = *k.table;
    model::gate_context ctx = k.ctx;
    const double V = Vm;

    const std::uint32_t V_bits = std::bit_cast<std::uint32_t>(Vm);
    const std::uint32_t Ca_bits = std::bit_cast<std::uint32_t>(w[state_Ca]);
    const bool reuse = memo.valid && memo.V_bits == V_bits && memo.Ca_bits == Ca_bits;
    const bool keep = first_stage && !reuse;
    // This stage's kinetics of each gate evaluated so far.
    model::gate_value now[state_size];
    // The kinetics of a gate at Vm (from the memo when they were evaluated
    // at this potential and calcium), into now.
    auto kinetics = [&](auto gate_number) {
        constexpr int gate = decltype(gate_number)::value;
        model::gate_value g;
        if (reuse) {
            g = memo.value[gate];
        } else {
            if constexpr (gate == model::g_mK2B || gate == model::g_hK2B || gate == model::g_mA2 ||
                          gate == model::g_hA2 || gate == model::g_hTs) {
                // The second gate of a pair takes what it shares with the
                // first, evaluated just before at this potential.
                const int inf_twin = k.twins.inf_of[gate], tau_twin = k.twins.tau_of[gate];
                g.inf = inf_twin ? now[inf_twin].inf : model::separate_inf(gate, Vm, table);
                if constexpr (gate == model::g_hK2B)
                    g.tau = model::hK2B_tau(Vm, table[gate], now[model::g_hK2].tau, ctx.temp_comp);
                else
                    g.tau = tau_twin ? now[tau_twin].tau : model::separate_tau(gate, Vm, table, ctx);
            } else {
                g = model::gate_kinetics(gate, Vm, table, ctx);
            }
            if (keep) memo.value[gate] = g;
        }
        now[gate] = g;
    };
    if (k.on[g_Na]) {
        kinetics(gate_no<1>);
        kinetics(gate_no<2>);
    }
    if (k.on[g_Nap]) kinetics(gate_no<18>);
    if (k.on[g_K]) kinetics(gate_no<3>);
    if (k.on[g_M]) kinetics(gate_no<17>);
    if (k.on[g_K2]) {
        kinetics(gate_no<4>);
        kinetics(gate_no<5>);
        kinetics(gate_no<6>);
        kinetics(gate_no<7>);
    }
    if (k.on[g_A]) {
        kinetics(gate_no<8>);
        kinetics(gate_no<9>);
        kinetics(gate_no<10>);
        kinetics(gate_no<11>);
    }
    if (k.on[g_H]) kinetics(gate_no<16>);  // the context carries the shift of the IH gate
    if (k.on[g_T]) {
        kinetics(gate_no<12>);
        kinetics(gate_no<13>);
    }
    if (k.on[g_Ts]) {
        kinetics(gate_no<19>);
        kinetics(gate_no<20>);
    }
    if (k.on[g_L]) kinetics(gate_no<15>);
    // The calcium-activated gates see the main pool of the working point.
    ctx.Ca_i = w[state_Ca];
    if (k.on[g_C]) kinetics(gate_no<14>);
    if (k.on[g_AHP]) kinetics(gate_no<21>);
    // The relaxation step of every live gate.
    for (int j = 0; j < k.live_gate_count; ++j) {
        const int g = k.live_gates[j];
        yr[g] = relax(w[g], now[g].inf, now[g].tau, dt);
    }
    // The conductance of current c from the stage results of its gates,
    // in double (the current is computed from it before it is rounded).
    auto conductance = [&](current_id c, int entry) { return model::cc_conductance(c, a[entry], yr, k.shares); };
    float gtotal = float(double(a[g_Kleak]) + double(a[g_Naleak]));
    float Itotal = float(double(a[g_Kleak]) * model::driving_force(Vm, cc_reversal.EK) +
                         double(a[g_Naleak]) * model::driving_force(Vm, cc_reversal.ENa) - double(Istim));
    plotnums[field::IL] = 0;
    float IL = 0;

    // Adds an ohmic current to the sums and to its field.
    auto ohmic = [&](current_id c, int entry, int fld) {
        const double gd = conductance(c, entry);
        float I = float(gd * model::ohmic_driving_force(c, Vm, cc_reversal));  // nA
        plotnums[fld] = I;
        Itotal = float(double(Itotal) + double(I));
        gtotal = float(double(gtotal) + double(float(gd)));
    };
    // Adds a constant-field current of term phi (32-bit), whose term half a
    // millivolt above is phi1, to the sums and its slope conductance to the
    // total conductance; returns the current.
    auto constant_field = [&](current_id c, int entry, float phi, double phi1, int fld) {
        const double gd = conductance(c, entry);
        const float I = float(gd * double(phi));  // nA
        plotnums[fld] = I;
        Itotal = float(double(Itotal) + double(I));
        gtotal = float(double(gtotal) + double(model::slope_conductance_of(phi1, phi, float(gd))));
        return I;
    };

    if (k.on[g_Na]) ohmic(model::INa_id, g_Na, field::INa);
    if (k.on[g_Nap]) ohmic(model::INap_id, g_Nap, field::INap);
    if (k.on[g_K]) ohmic(model::IK_id, g_K, field::IK);
    if (k.on[g_M]) ohmic(model::IM_id, g_M, field::IM);
    if (k.on[g_K2]) ohmic(model::IK2_id, g_K2, field::IK2);
    if (k.on[g_A]) ohmic(model::IA_id, g_A, field::IA);
    if (k.on[g_H]) ohmic(model::IH_id, g_H, field::IH);

    // Calcium factors, from the accepted state (not the working point), each
    // computed only for a current that is on and uses it.
    const float Ca_i = y0[state_Ca];
    const float Ca_iT = y0[state_CaT];
    // The constant-field terms at Vm and half a millivolt above, of the
    // pools of the currents that are on; where both pools have a
    // constant-field current, their terms share the exponentials.
    const bool T_field = k.on[g_T] && !k.linear_IT, main_field = k.on[g_Ts] || k.on[g_L];
    float ECa_T = 0, permnormT = 0, permnorm = 0;
    double permnormT_above = 0, permnorm_above = 0;
    if (k.on[g_T] && k.linear_IT) ECa_T = model::ECa_T(model::cc_Ca_o, Ca_iT);  // mV
    if (T_field && main_field) {
        const model::constant_field_terms at_V = model::constant_field_at(V, model::cc_Ca_o, k.fdrt);
        const model::constant_field_terms above_V = model::constant_field_at(V + model::slope_step, model::cc_Ca_o,
                                                                             k.fdrt);
        permnormT = float(model::constant_field(at_V, Ca_iT));
        permnormT_above = model::constant_field(above_V, Ca_iT);
        permnorm = float(model::constant_field(at_V, Ca_i));
        permnorm_above = model::constant_field(above_V, Ca_i);
    } else if (T_field || main_field) {
        const float Ca = T_field ? Ca_iT : Ca_i;
        const float phi = float(model::constant_field(V, Ca, model::cc_Ca_o, k.fdrt));
        const double phi_above = model::constant_field(V + model::slope_step, Ca, model::cc_Ca_o, k.fdrt);
        (T_field ? permnormT : permnorm) = phi;
        (T_field ? permnormT_above : permnorm_above) = phi_above;
    }

    if (k.on[g_T]) {
        if (k.linear_IT) {
            const double gd = conductance(model::IT_id, g_T);
            IT = float(gd * model::driving_force(Vm, ECa_T));
            plotnums[field::IT] = IT;
            Itotal = float(double(Itotal) + double(IT));
            gtotal = float(double(gtotal) + double(float(gd)));
        } else {
            IT = constant_field(model::IT_id, g_T, permnormT, permnormT_above, field::IT);
        }
    }
    if (k.on[g_Ts]) constant_field(model::ITs_id, g_Ts, permnorm, permnorm_above, field::ITs);
    if (k.on[g_L]) IL = constant_field(model::IL_id, g_L, permnorm, permnorm_above, field::IL);

    // Calcium pools: not in the steady-state pass, where both keep their
    // initial value.
    if (!(dt > step_control::steady_state_limit)) {
        if (k.main_pool_live) yr[state_Ca] = model::calcium_pool_step(w[state_Ca], dt, IL, k.removal);
        if (k.T_pool_live) yr[state_CaT] = model::calcium_pool_step(w[state_CaT], dt, IT, k.removal);
    }

    // The calcium-activated currents.
    if (k.on[g_C]) ohmic(model::IC_id, g_C, field::IC);
    if (k.on[g_AHP]) ohmic(model::AHP_id, g_AHP, field::IAHP);

    if (keep) {
        memo.V_bits = V_bits;
        memo.Ca_bits = Ca_bits;
        memo.valid = true;
    }
    if (gtotal == 0.0f) return false;

    // The potential relaxes toward the potential of zero membrane current
    // with the membrane time constant.
    const float V_inf = float(V - double(Itotal) / double(gtotal));  // mV
    const float tau_m = float(double(k.cap) / double(gtotal));       // ms
    V_next = yr[0] = relax(Vm, V_inf, tau_m, dt);
    const float dV = float(double(V_next) - V);
    plotnums[field::Icap] = float(double(dV) / double(dt) * double(k.cap));  // nA
    return true;
}

// The same, at the working potential w[0].
inline bool evaluate_stage(const param_vector& a, const run_constants& k, const float* y0, const float* w, float* yr,
                           float dt, float Istim, record& plotnums, float& IT, stage_memo& memo, bool first_stage) {
    float V_next;
    return evaluate_stage(a, k, y0, w, yr, dt, Istim, plotnums, IT, memo, first_stage, w[0], V_next);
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
    float Vm = 0;           // mV, the potential in use
    float IT = 0;           // nA, kept from stage to stage (0 for a run without IT)
    float oldVm = 1000.0f;  // mV at the last stored point
    double oldtime = 0;     // ms, the next point is due after this
    stage_memo memo;
    growth_memo growth;

    float* y(int row) { return gates[row]; }
    float* w() { return gates[5]; }
};

// An element of the working point of stage r (1..4) of an attempt, from its
// accepted value v0 and its result p of stage r - 1: v0; then p (two-step) or
// the mean of v0 and p; the mean of v0 and p; p. (So the working points are
// y0; y1 or the mean of y0 and y1; the mean of y0 and y2; y3.)
inline float working_value(scheme method, int r, float v0, float p) {
    if (r == 1) return v0;
    if (r == 4 || (r == 2 && method == scheme::two_step)) return p;
    return float((double(v0) + double(p)) / 2.0);
}

// The working point of stage r but its potential (which the stage takes as
// an argument) into w. Only the live elements change (the others are the
// same in every state vector); the potential is live element 0.
inline void set_working_point(const run_constants& k, run_state& s, int r) {
    float* const w = s.w();
    const float* const y0 = s.y(0);
    const float* const p = s.y(r - 1);
    for (int j = 1; j < k.live_count; ++j) {
        const int i = k.live[j];
        w[i] = working_value(s.method, r, y0[i], p[i]);
    }
}

// Every stage of one attempt; false when a stage found the total conductance
// zero.
inline bool run_stages(const param_vector& a, const run_constants& k, run_state& s, float Istim) {
    const int stages = stage_count(s.method);
    float V_last = 0;  // mV, the potential of the last stage
    for (int r = 1; r <= stages; ++r) {
        set_working_point(k, s, r);
        // The working potential from the last stage's potential held here,
        // rather than stored and read back, which would lengthen the chain
        // of dependent operations from stage to stage.
        const float Vw = working_value(s.method, r, s.y(0)[0], V_last);
        s.w()[0] = Vw;
        s.Vm = Vw;
        float V_new;
        if (!evaluate_stage(a, k, s.y(0), s.w(), s.y(r), s.dt, Istim, s.plotnums, s.IT, s.memo, r == 1, Vw, V_new))
            return false;
        V_last = V_new;
    }
    return true;
}

// The proposed new state, into w, from the stage results. The Runge-Kutta
// increments are k1 = y1 - y0, k2 = y2 - (y0 + y1)/2, k3 = y3 - (y0 + y2)/2,
// k4 = y4 - y3; the two-step proposal (y0 + y2)/2 is y0 + (k1 + k2)/2. The
// scheme none proposes the working point of its one stage, the unchanged
// state.
inline void propose_state(const run_constants& k, run_state& s) {
    float* const w = s.w();
    const float* const y0 = s.y(0);
    const int* const live = k.live;
    const int n = k.live_count;
    switch (s.method) {
    case scheme::runge_kutta: {
        const float *y1 = s.y(1), *y2 = s.y(2), *y3 = s.y(3), *y4 = s.y(4);
        for (int j = 0; j < n; ++j) {
            const int i = live[j];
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
        for (int j = 0; j < n; ++j) {
            const int i = live[j];
            w[i] = float((double(y0[i]) + double(y2[i])) / 2.0);
        }
        break;
    }
    case scheme::steady_state:
    case scheme::euler: {
        const float* const y1 = s.y(1);
        for (int j = 0; j < n; ++j) w[live[j]] = y1[live[j]];
        break;
    }
    case scheme::none:
        break;
    }
}

// The largest change of the proposal: relative over the gates and pools whose
// accepted value is a normal float (not zero, not subnormal), absolute (mV)
// for the potential. Element 0 is
// the first live element; the others change by 0.
inline float largest_change(const run_constants& k, const float* y0, const float* w) {
    float change = std::fabs(w[0] - y0[0]);  // mV
    for (int j = 1; j < k.live_count; ++j) {
        const int i = k.live[j];
        // Zero and subnormal values take no part (step_control.h, limit 2).
        if (std::fabs(y0[i]) >= step_control::least_controlled_value) {
            float rel = float(std::fabs((double(w[i]) - double(y0[i])) / double(y0[i])));
            if (rel > change) change = rel;
        }
    }
    return change;
}

// The end of the steady-state pass: every gate at its steady state for the
// initial potential; the first real step follows with the method of entry 38.
inline void finish_steady_state_pass(const param_vector& a, const run_constants& k, run_state& s) {
    for (int j = 0; j < k.live_count; ++j) s.y(0)[k.live[j]] = s.y(1)[k.live[j]];
    s.dt = step_control::dt_after_steady_state;
    s.y(0)[0] = s.w()[0] = s.Vm = a[param_index::initial_Vm];
}

// Accepts or rejects the proposal and sets the next step (limits 1 to 4 of
// the step control). Returns the fault that ends the run, or none.
inline run_fault control_and_accept(const run_constants& k, run_state& s, const step_limits& limits) {
    float* const y0 = s.y(0);
    float* const w = s.w();
    if (!std::isfinite(w[0])) return run_fault::not_finite;
    const step_decision d = control_step(largest_change(k, y0, w), s.dt, stage_count(s.method), limits,
                                         [&s](float norm, int stages) { return s.growth.factor(norm, stages); });
    if (d.accepted) {
        for (int j = 0; j < k.live_count; ++j) y0[k.live[j]] = w[k.live[j]];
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
inline void fill_stored_fields(const run_constants& k, run_state& s) {
    const float* const y0 = s.y(0);
    const int fields[3] = {field::gate1, field::gate2, field::gate3};
    for (int j = 0; j < 3; ++j)
        if (k.selected[j] >= 0) s.plotnums[fields[j]] = y0[k.selected[j]];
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
    // Both pools start at the floor. In y2 to y4 the value is seen only when a
    // pool is not live (a live pool is written by every stage before it is
    // read), and there it is the floor the pool keeps.
    for (float* v : s.gates) v[state_Ca] = v[state_CaT] = model::cc_calcium_floor;

    const double duration = a[param_index::duration];
    const step_events events{a[stim_start], a[stim_end], duration};
    const step_limits limits{float(double(a[allowed_change]) / 100.0), a[max_store_dt]};

    while (s.t <= duration) {
        ++out.attempts;
        const float Istim = (events.stim_start <= s.t && s.t <= events.stim_end)
                                ? float(double(a[holding]) + double(a[stim_amplitude]))
                                : a[holding];

        if (!run_stages(a, k, s, Istim)) return fail(run_fault::zero_conductance, s.t);
        propose_state(k, s);

        // The first attempt, and an "Euler" attempt whose step has grown to
        // the size of the first one, is a steady-state pass: no step control,
        // then the method of entry 38.
        const bool steady_state_pass = (s.method == scheme::steady_state || s.method == scheme::euler) &&
                                       s.dt > step_control::steady_state_limit;
        if (steady_state_pass) {
            finish_steady_state_pass(a, k, s);
        } else {
            const run_fault fault = control_and_accept(k, s, limits);
            if (fault != run_fault::none) return fail(fault, s.t);
        }

        const landing_cut cut = land_on_events(s.t, s.dt, events);
        s.dt = cut.dt;
        if (cut.event >= 0) s.landing = cut.event;

        if (steady_state_pass) s.method = scheme_of_method(a[method]);

        if (point_due(a, s)) {
            fill_stored_fields(k, s);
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

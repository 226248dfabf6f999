#include "voltage_clamp/engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "model/currents.h"
#include "model/exponential.h"
#include "model/gate_table.h"
#include "tui/format.h"
#include "tui/leave.h"
#include "voltage_clamp/currents.h"
#include "voltage_clamp/engine_lanes.h"

namespace voltage_clamp {

run_state run_data;

namespace {

model::gate_context ctx;
float fdrt = 0;
float Ca_i = model::vc_Ca_i;
float Ca_o = model::vc_Ca_o;
model::current_shares shares{1.0f, 1.0f};
std::size_t sample_count = 0;

// The gated currents in the order the engine evaluates them.
constexpr model::current_id evaluation_order[] = {model::INa_id, model::INap_id, model::IA_id, model::IK2_id,
                                                  model::IT_id,  model::ITs_id,  model::IK_id, model::IM_id,
                                                  model::IH_id,  model::IL_id,   model::IC_id};

bool has_activation_exponent(model::current_id c) {
    return c == model::INa_id || c == model::IA_id || c == model::IT_id || c == model::ITs_id || c == model::IK_id ||
           c == model::IL_id;
}

// The gated currents in the order of the sum (total_current).
constexpr model::current_id sum_order[] = {model::INa_id, model::INap_id, model::IK_id, model::IK2_id,
                                           model::IA_id,  model::IM_id,   model::IC_id, model::IT_id,
                                           model::ITs_id, model::IL_id,   model::IH_id};

// A current that is on in this run, resolved once at the run start: which
// current, its gates and its lane (its place among the currents on in the
// order of the sum).
struct active_current {
    model::current_id id;
    model::current_gates gates;
    int lane;
};
std::array<active_current, std::size(evaluation_order)> active{};
std::size_t active_count = 0;
lanes::lane_plan plan;                            // the currents on, in the order of the sum
float IKleak_strength = 0, INaleak_strength = 0;  // uS
bool linear_IT = false;                           // IT with the driving force V - ECa

void resolve_currents() {
    std::array<int, model::current_count> lane_of{};
    std::array<model::current_id, std::size(sum_order)> ids{};
    std::array<float, std::size(sum_order)> strengths{};
    int lane_count = 0;
    for (model::current_id c : sum_order) {
        const float strength = parameters.array[vc_strength_index(c)];
        if (strength == 0.0f) continue;  // off: never evaluated, stays 0
        ids[lane_count] = c;
        strengths[lane_count++] = strength;
    }
    std::array<int, std::size(sum_order)> lanes_of_ids{};
    plan.assign(ids.data(), strengths.data(), lane_count, shares, lanes_of_ids.data());
    for (int k = 0; k < lane_count; ++k) lane_of[ids[k]] = lanes_of_ids[k];
    active_count = 0;
    for (model::current_id c : evaluation_order)
        if (parameters.array[vc_strength_index(c)] != 0.0f)
            active[active_count++] = {c, model::gates_of(c), lane_of[c]};
    IKleak_strength = parameters.array[param_index::g_Kleak];
    INaleak_strength = parameters.array[param_index::g_Naleak];
    linear_IT = parameters.array[param_index::marker1] < 0.0f;  // marker 1 time negative
}

// What a step needs of the values that change only with the potential.
// A sweep keeps them in a variable of its own that nothing else sees, so
// that the samples its step loop stores cannot change them and they need
// not be read again after each store.
struct step_values {
    // The currents that are on in lanes (steady states, relaxation factors,
    // strengths, driving forces) and their gates.
    lanes::lane_plan plan;
    lanes::gate_state x{};
    // Added to every sum: +0 when a current is off (the sum of all thirteen
    // then holds a +0, which makes a zero sum +0), else -0 (adds nothing).
    float zero = 0.0f;
};

// Itotal in the order of total_current from the gated currents of a step
// (lanes::advance). The currents that are on are added in that order
// starting from -0, which added to any value gives that value; a current
// that is off would add +0, which changes nothing but the sign of a zero
// sum, which zero restores.
template <int n_groups>
[[gnu::always_inline]] inline float step_total(const step_values& s, const lanes::floats* I, float IKleak,
                                               float INaleak) {
    float Itotal = lanes::sum_of<n_groups>(I);
    Itotal += IKleak;
    Itotal += INaleak;
    return Itotal + s.zero;
}

// The peak of the chosen epoch so far: the sample beyond the one before in
// the chosen direction (polarity -1 inward, +1 outward), starting from 0.
struct peak_search {
    float Imin = 0, Vmin = 0, timemin = 0, timemin1 = 0;
    [[gnu::always_inline]] void take(float Itotal, float Vm, float tme, float epoch_start, float polarity) {
        if (Itotal * polarity > Imin * polarity) {
            Imin = Itotal;
            Vmin = Vm;
            timemin1 = tme;
            timemin = tme - epoch_start;
        }
    }
};

// The most steps computed before their samples are handed to the hooks.
constexpr std::size_t block_length = 256;

// Samples V[0..n), I[0..n), the first at time tme, to the hooks as the
// engine hands out each sample: n when the sweep goes on, k < n when poll
// asked to end it after sample k.
std::size_t hand_out(const sweep_hooks& hooks, const float* V, const float* I, std::size_t n, float tme, float deltat) {
    if (hooks.samples) return hooks.samples(V, I, n, tme, deltat, hooks.poll);
    if (!hooks.sample && !hooks.poll) return n;
    for (std::size_t k = 0; k < n; ++k) {
        if (hooks.sample) hooks.sample(V[k], I[k], tme);
        if (hooks.poll && hooks.poll() != 0) return k;
        tme = tme + deltat;
    }
    return n;
}

}  // namespace

std::string run_refusal(const protocol_vector& stim) {
    using namespace param_index;
    if (parameters.protocol_size < 5) return "No parameter file loaded: read one with F4 before a run";
    for (int i = 0; i < max_params; ++i)
        if (!std::isfinite(parameters.array[i])) return "Parameter " + std::to_string(i) + " is not a finite number";
    if (!(parameters.array[steps] >= 1.0f)) return "Parameter 0 (steps per sweep) must be at least 1";
    if (!(parameters.array[full_scale_current] > 0.0f)) return "Parameter 1 (full-scale current) must be above 0";
    if (!(parameters.array[full_scale_voltage] > 0.0f)) return "Parameter 3 (full-scale potential) must be above 0";
    int n = sweeps_to_run(stim, parameters.protocol_size);
    if (n < 1) return "The protocol has no sweeps (N must be above 0)";
    if (n > max_sweeps) return "At most 60 sweeps per run (the protocol asks for " + std::to_string(n) + ")";
    if (!(sweep_duration(stim, parameters.protocol_size) > 0.0f))
        return "The sweep duration is 0: give an epoch a duration";
    return "";
}

void prepare_run(const protocol_vector& stim) {
    using namespace param_index;
    run_data.swp_dur = sweep_duration(stim, parameters.protocol_size);
    run_data.deltat = run_data.swp_dur / parameters.array[steps];  // ms
    Ca_i = model::vc_Ca_i;
    Ca_o = model::vc_Ca_o;
    double wanted = std::floor(static_cast<double>(parameters.array[steps]) + 1.0);
    if (!(wanted >= 1.0) || wanted > 2.0e8) tui::leave("Not enough memory for plotting array. Specify fewer steps!", 1);
    sample_count = static_cast<std::size_t>(wanted);
    try {
        run_data.V1.assign(sample_count, 0.0f);
        run_data.I.assign(sample_count, 0.0f);
    } catch (const std::bad_alloc&) {
        tui::leave("Not enough memory for plotting array. Specify fewer steps!", 1);
    }
    run_data.mpower = 1.0f;
    run_data.vv.fill(0.0f);
    run_data.infv.fill(0.0f);
    run_data.tauv.fill(0.0f);
    ctx = model::voltage_clamp_context(parameters.array[temperature]);
    fdrt = model::fdrt_of(parameters.array[temperature]);
    shares = model::shares_of(model::vmodels);
    resolve_currents();
}

std::size_t samples_per_sweep() { return sample_count; }

namespace {

// run_sweep's work; inline so that the build that run_sweep picks holds all
// of it.
[[gnu::always_inline]] inline sweep_result sweep(const protocol_vector& stim, int j, const sweep_hooks& hooks) {
    using namespace param_index;
    sweep_result r;
    if (j < max_sweeps) run_data.tauv[j] = run_data.infv[j] = run_data.vv[j] = 0.0f;

    step_values s;
    s.plan = plan;
    s.x = plan.start;
    s.zero = active_count < std::size(evaluation_order) ? 0.0f : -0.0f;
    model::gate_values inf{}, tau{};
    float IKleak = 0, INaleak = 0;  // nA
    const float ECa = model::ECa(fdrt, Ca_i, Ca_o);
    const int selected_gate = tui::whole(parameters.array[curve_gate]);
    const float marker1_time = parameters.array[marker1], marker2_time = parameters.array[marker2];
    const float peak_epoch_number = parameters.array[peak_epoch], polarity = parameters.array[peak_polarity];
    const float deltat = run_data.deltat;
    float* const V1_out = run_data.V1.data();
    float* const I_out = run_data.I.data();

    epoch_sequencer ep;
    start_epochs(ep, stim, parameters.protocol_size, j, run_data.swp_dur);
    int deltaV = -1;
    bool lm1 = false, lm2 = false;
    peak_search peak;

    // Steps i = 0 .. N, N + 1 samples (sample_count is the integer part of
    // N + 1). tme is the running 32-bit sum of deltat, so it may end a
    // rounding above or below swp_dur; counting steps instead of comparing
    // tme with swp_dur keeps the end sample whichever way the sum rounds.
    //
    // The steps are taken in blocks: a block starts at a step where the
    // epoch may change or a marker is due and runs on while neither is, up
    // to block_length steps. Its samples are computed first, in a loop that
    // calls nothing, and then handed to the hooks in order, as each would
    // have been at its own step.
    float tme = 0.0f;
    float Vm = 0.0f;
    std::size_t i = 0;
    while (i < sample_count) {
        if (tme > ep.latency && advance_epochs(ep, stim, parameters.protocol_size, j, run_data.swp_dur, tme))
            deltaV = 1;

        // Everything that depends on the potential alone, only when it
        // changes: steady states, time constants, relaxation factors,
        // driving forces and the leaks.
        if (deltaV != 0) {
            Vm = ep.Vm;
            if (Vm == 0.0f) Vm = 1e-5f;  // the constant-field term is 0/0 at 0 mV
            for (std::size_t k = 0; k < active_count; ++k) {
                const active_current& c = active[k];
                model::evaluate_current_gates(c.id, Vm, model::vmodels, ctx, inf, tau);
                if (has_activation_exponent(c.id))
                    run_data.mpower = static_cast<float>(model::activation_exponent(c.id));
                for (int n = 0; n < c.gates.count; ++n) {
                    const int gate = c.gates.gate[n];
                    s.plan.set_gate(gate, inf[gate],
                                    model::exp(-static_cast<double>(deltat) / static_cast<double>(tau[gate])));
                    if (gate == selected_gate && j < max_sweeps) {
                        run_data.vv[j] = Vm;
                        run_data.infv[j] = inf[gate];
                        run_data.tauv[j] = tau[gate];
                    }
                    if (deltaV == -1) lanes::set_gate_value(s.plan, s.x, gate, inf[gate]);
                }
                double drive;  // the calcium terms are 32-bit values, V - E a double
                if (c.id == model::IT_id)
                    drive = linear_IT ? Vm - ECa : model::permnorm(Vm, fdrt, Ca_i, Ca_o);
                else if (c.id == model::ITs_id || c.id == model::IL_id)
                    drive = model::permnorm(Vm, fdrt, Ca_i, Ca_o);
                else
                    drive = model::ohmic_driving_force(c.id, Vm, model::vc_reversal);
                s.plan.set_drive(c.lane, drive);
            }
            IKleak = static_cast<float>(static_cast<double>(IKleak_strength) *
                                        (static_cast<double>(Vm) - model::vc_reversal.EK));  // nA
            INaleak = static_cast<float>(static_cast<double>(INaleak_strength) *
                                         (static_cast<double>(Vm) - model::vc_reversal.ENa));  // nA
            deltaV = 0;
        }

        const std::size_t first = i;
        const float first_tme = tme;
        const peak_search peak_before = peak;
        const bool in_peak_epoch = static_cast<float>(ep.epoch + 1) == peak_epoch_number;

        // The block's steps, for the number of lane groups in use.
        auto steps = [&](auto groups, auto second) __attribute__((always_inline)) {
            constexpr int n_groups = decltype(groups)::value;
            constexpr unsigned second_terms = decltype(second)::value;
            lanes::gate_state x = s.x;  // a copy of its own through the block, which only the steps use
            // The gated currents of each step of the block.
            lanes::floats currents[block_length][std::max(n_groups, 1)];
            // The block's first step, where a marker may be due.
            lanes::advance<n_groups, second_terms>(s.plan, x, currents[0]);
            const float Itotal = step_total<n_groups>(s, currents[0], IKleak, INaleak);
            if (!lm1 && marker1_time > 0.0f && tme >= marker1_time) {
                lm1 = true;
                if (hooks.marker) hooks.marker(Itotal, Vm, tme);
            }
            if (!lm2 && marker2_time > 0.0f && tme >= marker2_time) {
                lm2 = true;
                if (hooks.marker) hooks.marker(Itotal, Vm, tme);
            }
            // The steps that follow, while no epoch change (tme > ep.latency)
            // and no marker (tme >= its time, i.e. tme > the float below it)
            // is due: up to stop_time. First their gates and currents (the
            // gates carry from step to step), then their sums (which do not).
            float stop_time = ep.latency;
            for (const float m : {lm1 ? 0.0f : marker1_time, lm2 ? 0.0f : marker2_time})
                if (m > 0.0f)
                    stop_time = std::min(stop_time, std::nextafter(m, -std::numeric_limits<float>::infinity()));
            const std::size_t room = std::min(sample_count, first + block_length) - first;
            std::size_t n = 1;
            float next_tme = tme + deltat;
            for (; n < room && !(next_tme > stop_time); next_tme = next_tme + deltat)
                lanes::advance<n_groups, second_terms>(s.plan, x, currents[n++]);
            s.x = x;
            // The sums, four steps at a time, then the rest one by one.
            std::size_t k = 0;
            const lanes::floats Vm_4 = lanes::floats{} + Vm;
            const lanes::floats IKleak_4 = lanes::floats{} + IKleak, INaleak_4 = lanes::floats{} + INaleak;
            const lanes::floats zero_4 = lanes::floats{} + s.zero;
            for (; k + 4 <= n; k += 4) {
                lanes::floats sums;
                lanes::sums_of_four<n_groups>(sums, currents + k);
                sums += IKleak_4;
                sums += INaleak_4;
                sums += zero_4;
                std::memcpy(I_out + i + k, &sums, sizeof sums);
                std::memcpy(V1_out + i + k, &Vm_4, sizeof Vm_4);
            }
            for (; k < n; ++k) {
                I_out[i + k] = step_total<n_groups>(s, currents[k], IKleak, INaleak);
                V1_out[i + k] = Vm;
            }
            if (in_peak_epoch)
                for (k = 0; k < n; ++k, tme = tme + deltat)
                    peak.take(I_out[i + k], Vm, tme, ep.previous_latency, polarity);
            i += n;
            tme = next_tme;
        };
        // The groups that have second terms: the currents with two (IK2 and
        // IA, the fourth and fifth in the order of the sum) sit in the upper
        // half of a group, IK2 always in the first; IA is in the second only
        // after IK2, and four groups are needed only then. Any superset is
        // right too (it only adds terms of -0).
        using std::integral_constant;
        static_assert(lanes::max_groups == 4);
        const unsigned second = (s.plan.second_terms & 2u) != 0 ? 3u : s.plan.second_terms;
        switch (s.plan.groups * 4 + static_cast<int>(second)) {
        case 0:
            steps(integral_constant<int, 0>{}, integral_constant<unsigned, 0>{});
            break;
        case 4:
            steps(integral_constant<int, 1>{}, integral_constant<unsigned, 0>{});
            break;
        case 5:
            steps(integral_constant<int, 1>{}, integral_constant<unsigned, 1>{});
            break;
        case 8:
            steps(integral_constant<int, 2>{}, integral_constant<unsigned, 0>{});
            break;
        case 9:
            steps(integral_constant<int, 2>{}, integral_constant<unsigned, 1>{});
            break;
        case 11:
            steps(integral_constant<int, 2>{}, integral_constant<unsigned, 3>{});
            break;
        case 12:
            steps(integral_constant<int, 3>{}, integral_constant<unsigned, 0>{});
            break;
        case 13:
            steps(integral_constant<int, 3>{}, integral_constant<unsigned, 1>{});
            break;
        case 15:
            steps(integral_constant<int, 3>{}, integral_constant<unsigned, 3>{});
            break;
        default:
            steps(integral_constant<int, 4>{}, integral_constant<unsigned, 3>{});
        }

        // The block's samples to the hooks.
        const std::size_t last_taken = hand_out(hooks, V1_out + first, I_out + first, i - first, first_tme, deltat);
        if (last_taken < i - first) {
            // The sweep ends after that sample: the peak of the samples up
            // to that one only.
            i = first + last_taken + 1;
            peak = peak_before;
            if (in_peak_epoch) {
                float t = first_tme;
                for (std::size_t k = first; k < i; ++k, t = t + deltat)
                    peak.take(I_out[k], Vm, t, ep.previous_latency, polarity);
            }
            r.ended_early = true;
            break;
        }
    }
    r.samples = i;
    r.Imin = peak.Imin;
    r.Vmin = peak.Vmin;
    r.timemin = peak.timemin;
    r.timemin1 = peak.timemin1;
    return r;
}

}  // namespace

sweep_result run_sweep(const protocol_vector& stim, int j, const sweep_hooks& hooks) {
    // Where the processor has them, the step loop compiled for its wider
    // instructions: the same operations, the same results.
    return model::with_fastest_exp([&] { return sweep(stim, j, hooks); });
}

sweep_result run_sweep_as_compiled(const protocol_vector& stim, int j, const sweep_hooks& hooks) {
    return sweep(stim, j, hooks);
}

bool peak_reported(const sweep_result& r) {
    using namespace param_index;
    return parameters.array[peak_epoch] > 0.0f &&
           r.Imin * parameters.array[peak_polarity] > parameters.array[full_scale_current] / 1000.0f;
}

}  // namespace voltage_clamp

// The step-size control of the current-clamp engine, as pure functions: after
// each attempt, whether the proposed state is accepted and how long the next
// step is; and the cut that makes a step land on an event time.
//
// The limits, in the order they apply to one attempt:
//  1. Tolerance. The allowed change per step is entry 26 / 100 (a fraction for
//     the gates and pools, millivolts for the potential); when the step just
//     tried is longer than slow_down_threshold (1 ms) it is divided by
//     amt_slow_down (10).
//  2. Normalised change. The largest change of the attempt over the allowed
//     change, raised to least_norm_change (0.001) when smaller, which bounds
//     the growth of 3. A gate or pool counts only while its value is a
//     normal float (at least least_controlled_value): below that a float has
//     fewer digits, its last one alone is a relative change of percents, and
//     a value that has all but reached zero would hold the step near 1e-5 ms
//     for ever (a cell held far beyond any physiological potential).
//  3. Acceptance and growth. Below 1 the step is accepted. It then grows by
//     (safety_factor / norm) ^ (1 / (stages + 3)) (exponent 1/4, 1/5 and 1/7
//     for one, two and four stages; at most 800^(1/4), 800^(1/5), 800^(1/7),
//     about 5.32, 3.81, 2.60), but only while the normalised change is below
//     speed_up_threshold (0.8) and the step shorter than the storing step
//     (entry 25); one growth may carry it past entry 25, it is not cut back.
//  4. Shrinking. At 1 or above the step is rejected and shrinks by
//     safety_factor / norm (at most 0.8). A rejected step shorter than
//     least_dt ends the run.
//  5. Landing. A step that would pass the start of the stimulus, its end or
//     the end of the run (checked in that order, each against the step cut
//     so far) is cut to end exactly there.
// The steady-state pass (the first attempt, step first_dt) takes no part in
// 1 to 4; the step after it is dt_after_steady_state, then cut by 5.
//
// Numbers: every limit is a 32-bit float except the safety factor; each
// expression is evaluated in double from its float operands and rounded to
// float where it is stored.
#pragma once
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace current_clamp {

namespace step_control {
constexpr float dtdivtau = 0.1f;  // below this ratio of step to time constant the relaxation factor is the ratio
// The target of the normalised change in the step factor. A double: the
// factor is computed from the literal 0.8, not from a 32-bit 0.8.
constexpr double safety_factor = 0.8;
constexpr float speed_up_threshold = 0.8f;   // the step grows only below this normalised change
constexpr float slow_down_threshold = 1.0f;  // ms
constexpr float amt_slow_down = 10.0f;
constexpr float least_norm_change = 0.001f;
// The smallest gate or pool value whose relative change is controlled: the
// smallest normal float. Below it the spacing of floats is fixed (1.4e-45),
// so one step of rounding is a relative change of 1.4e-45 / value.
constexpr float least_controlled_value = FLT_MIN;
// The growth exponent is 1 / (stages + growth_exponent_offset).
constexpr int growth_exponent_offset = 3;
constexpr float first_dt = 1e20f;                // ms, the steady-state pass
constexpr float steady_state_limit = 9.5e19f;    // a step above this is the steady-state pass
constexpr float dt_after_steady_state = 0.005f;  // ms
// A rejected step that shrinks below this (ms) ends the run: no gate of the
// model is that fast, so only a parameter typed in wrongly gets there.
constexpr float least_dt = 1e-9f;
// A run that has stored this many points ends (152 MB of result file): only
// a step that cannot grow again (entry 25 at or below 0, or tiny) gets there;
// a sensible run stores some thousands.
constexpr std::int64_t max_records = 2000000;
}  // namespace step_control

// What the control needs from the parameter set, fixed for a run.
struct step_limits {
    float allowed_change;  // entry 26 / 100
    float growth_limit;    // entry 25, ms: the step grows only while shorter
};

struct step_decision {
    bool accepted;
    float dt;        // ms, the step of the next attempt
    bool underflow;  // rejected and shorter than least_dt: the run cannot go on
};

// The growth factor of limit 3 at normalised change `norm` (32-bit).
inline float growth_factor(float norm, int stages) {
    return float(std::pow(step_control::safety_factor / double(norm),
                          1.0 / double(stages + step_control::growth_exponent_offset)));
}

// The growth factors computed so far in a run, by normalised change. Under
// the control the normalised change settles just below speed_up_threshold,
// and the same 32-bit values come back again and again (a few thousand
// distinct ones in a run of a hundred thousand growths), so most growths find
// their factor here instead of taking the power again. Direct-mapped; an
// entry holds the stage count with the change, so one memo serves a run
// whose method changes.
class growth_memo {
public:
    float factor(float norm, int stages) {
        const std::uint64_t key = std::uint64_t(std::uint32_t(stages)) << 32 | std::bit_cast<std::uint32_t>(norm);
        const std::size_t slot = std::size_t((std::bit_cast<std::uint32_t>(norm) * 2654435761u) >> (32 - slot_bits));
        if (key_[slot] != key) {  // key 0 (no stages) is never asked for: the slot is empty
            key_[slot] = key;
            value_[slot] = growth_factor(norm, stages);
        }
        return value_[slot];
    }

private:
    static constexpr int slot_bits = 9;
    std::uint64_t key_[1 << slot_bits] = {};
    float value_[1 << slot_bits] = {};
};

// Limits 1 to 4 for an attempt of `stages` stages over `dt` whose largest
// change (relative for the gates and pools, absolute in mV for the potential)
// was `largest_change`; `grow(norm, stages)` gives the growth factor
// (growth_factor, or a growth_memo's factor: the same values).
template <class Growth>
inline step_decision control_step(float largest_change, float dt, int stages, const step_limits& limits,
                                  Growth&& grow) {
    using namespace step_control;
    float allowed = limits.allowed_change;
    if (dt > slow_down_threshold) allowed = float(double(allowed) / double(amt_slow_down));
    float norm_change = float(double(largest_change) / double(allowed));
    if (norm_change < least_norm_change) norm_change = least_norm_change;
    step_decision d{norm_change < 1.0f, dt, false};
    if (d.accepted) {
        // The factor is a power; it is computed only when the step grows.
        if (norm_change < speed_up_threshold && dt < limits.growth_limit)
            d.dt = float(double(dt) * double(grow(norm_change, stages)));
    } else {
        const float shrink = float(safety_factor / double(norm_change));
        d.dt = float(double(dt) * double(shrink));
        d.underflow = !(d.dt >= least_dt);
    }
    return d;
}
inline step_decision control_step(float largest_change, float dt, int stages, const step_limits& limits) {
    return control_step(largest_change, dt, stages, limits, growth_factor);
}

// The event times a step lands on, in the order they are checked (ms).
struct step_events {
    double stim_start;
    double stim_end;
    double end;
};

struct landing_cut {
    float dt;      // ms
    double event;  // the event time the step now ends on, or -1 when not cut
};

// Limit 5 at time t for a step dt.
inline landing_cut land_on_events(double t, float dt, const step_events& e) {
    landing_cut c{dt, -1.0};
    for (double event : {e.stim_start, e.stim_end, e.end}) {
        if (t + double(c.dt) > event && t < event) {
            c.dt = float(event - t);
            c.event = event;
        }
    }
    return c;
}

}  // namespace current_clamp

// The gated currents of a voltage-clamp step side by side in vector lanes.
//
// The currents that are on sit in lanes, four to a group, in the order in
// which the sum adds them. Every lane does the operations of its current
// alone, in the same order (each gate relaxed exactly over deltat, the gate
// factor as model::form_of writes it, strength and driving force, the value
// rounded to 32 bits), and the lanes' values are added one by one in lane
// order, so the sum is the one of the currents taken one at a time, bit for
// bit. Vector arithmetic in IEEE double and float is lane by lane the scalar
// arithmetic with the same rounding.
//
// The types are GCC vector types: in a build for the wider instructions
// (model::with_fastest_exp) four lanes are one register, in the build for
// any processor the compiler splits them into what that processor has; the
// values are the same either way. The gate relaxation works on two lanes
// at a time in both (the conversions of two lanes are in every x86-64).
//
// A lane without a current, and a slot without a gate, holds values chosen
// so that it can be computed like the others and changes nothing: a missing
// gate keeps the value 0 (an activation) or 1 (an inactivation) forever
// (steady state that value, relaxation factor 0), a missing term or an empty
// lane has the coefficient -0, so that its term is -0, which added to any
// value gives that value; an empty lane's strength and driving force are 1,
// so its current is -0 too and leaves the sum as it is.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/currents.h"
#include "model/gate_table.h"

namespace voltage_clamp::lanes {

constexpr int width = 4;       // currents per group
constexpr int max_groups = 4;  // room for all eleven gated currents and the lanes left empty

using doubles = double __attribute__((vector_size(width * sizeof(double))));
using floats = float __attribute__((vector_size(width * sizeof(float))));
using lane_mask = std::int64_t __attribute__((vector_size(width * sizeof(std::int64_t))));
// Half a group's lanes: the gates are relaxed two lanes at a time (see relax).
using half = double __attribute__((vector_size(width / 2 * sizeof(double))));
using halves = std::array<half, 2>;  // lanes 0 and 1, lanes 2 and 3

// The gate slots of a lane: the activation and the inactivation gate of the
// current's first term, then of its second.
enum slot : int { m1, h1, m2, h2, slot_count };

struct group {
    // Per slot: the steady state (a 32-bit value) and exp(-deltat / tau).
    std::array<halves, slot_count> inf{}, decay{};
    // Per term: its coefficient, and whether m^power has a second, a third,
    // a fourth factor m (all bits set) or a factor 1 (0) instead.
    std::array<doubles, 2> coefficient{};
    std::array<std::array<lane_mask, 3>, 2> more{};
    doubles strength{}, drive{};
};

// The gates, per group and slot, as the doubles of their 32-bit values.
using gate_state = std::array<std::array<halves, slot_count>, max_groups>;

// Where a gate sits.
struct place {
    int group = 0, slot = 0, lane = 0;
};

struct lane_plan {
    int groups = 0;
    unsigned second_terms = 0;  // bit k: a current of group k has two terms
    std::array<group, max_groups> group_of{};
    // The gates at a sweep start, before the first potential sets those in use.
    gate_state start{};
    std::array<place, model::table_rows> place_of{};  // by gate number, gates of the currents on

    // Lanes for the currents ids[0 .. n) of the given strengths, in that
    // order; lane_of[k] is the lane of current k, counted over all groups
    // (group = lane / width). A current of two terms takes
    // lane 2 or 3 of its group (lanes before it are left empty where
    // needed), so that second terms need only the upper half of a group.
    void assign(const model::current_id* ids, const float* strengths, int n, const model::current_shares& shares,
                int* lane_of) {
        *this = lane_plan{};
        const halves ones{half{} + 1.0, half{} + 1.0};
        for (group& g : group_of) {
            for (int t = 0; t < 2; ++t) g.coefficient[t] = doubles{} - 0.0;  // no term
            g.inf[h1] = g.inf[h2] = ones;                                    // no inactivation gate
            g.strength = g.drive = doubles{} + 1.0;
        }
        for (gate_state::value_type& slots : start) slots[h1] = slots[h2] = ones;
        int next = 0;
        for (int k = 0; k < n; ++k) {
            const model::current_id c = ids[k];
            const model::current_form form = model::form_of(c);
            if (form.terms == 2 && next % width < width / 2) next += width / 2 - next % width;
            const int index = next++, lane = index % width, group_index = index / width;
            lane_of[k] = index;
            group& g = group_of[group_index];
            const std::array<double, 2> coefficients = model::term_coefficients(c, shares);
            for (int t = 0; t < form.terms; ++t) {
                const model::gate_term& term = form.term[t];
                g.coefficient[t][lane] = coefficients[t];
                for (int f = 0; f < 3; ++f) g.more[t][f][lane] = term.power >= f + 2 ? -1 : 0;
                place_of[term.activation] = {group_index, 2 * t, lane};
                if (term.inactivation != 0) place_of[term.inactivation] = {group_index, 2 * t + 1, lane};
            }
            if (form.terms == 2) second_terms |= 1u << group_index;
            g.strength[lane] = strengths[k];
        }
        groups = (next + width - 1) / width;
    }
    // The steady state and relaxation factor of a gate in use.
    void set_gate(int gate, double inf, double decay) {
        const place& p = place_of[gate];
        group_of[p.group].inf[p.slot][p.lane / 2][p.lane % 2] = inf;
        group_of[p.group].decay[p.slot][p.lane / 2][p.lane % 2] = decay;
    }
    // The driving force of the current in lane k (assign's lane_of).
    void set_drive(int k, double drive) { group_of[k / width].drive[k % width] = drive; }
};

// A gate set to a value (at a sweep start, its steady state).
inline void set_gate_value(const lane_plan& plan, gate_state& x, int gate, float value) {
    const place& p = plan.place_of[gate];
    x[p.group][p.slot][p.lane / 2][p.lane % 2] = value;
}

// Two lanes' gates relaxed exactly over deltat:
// x = float(inf - (inf - x) * decay), kept as the double of that float.
// The steps wait on this chain from one step to the next, and on two lanes
// it is shorter than on four (the conversions of four lanes cross the
// register's halves): about 15 against 19 cycles here. (Not written as
// double(float(y[i])) lane by lane: GCC 12 drops that rounding.)
[[gnu::always_inline]] inline void relax(half& x, const half& inf, const half& decay) {
    const half y = inf - (inf - x) * decay;
#if defined(__SSE2__)
    x = half(_mm_cvtps_pd(_mm_cvtpd_ps(__m128d(y))));
#else
    using two_floats = float __attribute__((vector_size(2 * sizeof(float))));
    x = __builtin_convertvector(__builtin_convertvector(y, two_floats), half);
#endif
}
// A slot's four lanes in one vector.
[[gnu::always_inline]] inline void join(doubles& all, const halves& x) {
    all = doubles{x[0][0], x[0][1], x[1][0], x[1][1]};
}

// (coefficient * m^power) * h of term t, m^power by repeated
// multiplication. (Written to a reference: the vectors pass between
// functions the same way in both builds.)
[[gnu::always_inline]] inline void term_value(doubles& value, const group& g, int t, const doubles& m,
                                              const doubles& h) {
    const doubles one = doubles{} + 1.0;
    doubles power = m;
    for (int f = 0; f < 3; ++f) power = power * (g.more[t][f] ? m : one);
    value = g.coefficient[t] * power * h;
}

// One step of the gated currents of the first n_groups groups: each gate
// advanced, each current's value into I[k] for group k. Second terms are
// formed for the groups in second_terms (bit k for group k), which must hold
// those of the plan's second_terms (more do no harm: they add -0).
template <int n_groups, unsigned second_terms>
[[gnu::always_inline]] inline void advance(const lane_plan& plan, gate_state& x, floats* I) {
#pragma GCC unroll 4
    for (int k = 0; k < n_groups; ++k) {
        const group& g = plan.group_of[k];
        std::array<halves, slot_count>& gx = x[k];
        for (int slot : {m1, h1})
            for (int h = 0; h < 2; ++h) relax(gx[slot][h], g.inf[slot][h], g.decay[slot][h]);
        doubles m, h;
        join(m, gx[m1]);
        join(h, gx[h1]);
        doubles factor;
        term_value(factor, g, 0, m, h);
        if (second_terms & (1u << k)) {
            // Second terms are in lanes 2 and 3 only.
            relax(gx[m2][1], g.inf[m2][1], g.decay[m2][1]);
            relax(gx[h2][1], g.inf[h2][1], g.decay[h2][1]);
            join(m, gx[m2]);
            join(h, gx[h2]);
            doubles second;
            term_value(second, g, 1, m, h);
            factor = factor + second;
        }
        I[k] = __builtin_convertvector(g.strength * factor * g.drive, floats);
    }
}

// The currents of advance added in lane order, from -0.
template <int n_groups>
[[gnu::always_inline]] inline float sum_of(const floats* I) {
    float sum = -0.0f;
#pragma GCC unroll 4
    for (int k = 0; k < n_groups; ++k)
#pragma GCC unroll 4
        for (int l = 0; l < width; ++l) sum += I[k][l];
    return sum;
}

// The sums of sum_of for four consecutive steps' currents I[0 .. 4), one
// step per lane: the currents of the four steps turned so that each vector
// holds one current of every step, then added in lane order, so each step's
// sum takes the same additions in the same order as sum_of.
template <int n_groups>
[[gnu::always_inline]] inline void sums_of_four(floats& sums, const floats (*I)[std::max(n_groups, 1)]) {
    sums = floats{} - 0.0f;
#pragma GCC unroll 4
    for (int k = 0; k < n_groups; ++k) {
        const floats low01 = __builtin_shufflevector(I[0][k], I[1][k], 0, 4, 1, 5);
        const floats high01 = __builtin_shufflevector(I[0][k], I[1][k], 2, 6, 3, 7);
        const floats low23 = __builtin_shufflevector(I[2][k], I[3][k], 0, 4, 1, 5);
        const floats high23 = __builtin_shufflevector(I[2][k], I[3][k], 2, 6, 3, 7);
        sums += __builtin_shufflevector(low01, low23, 0, 1, 4, 5);    // lane 0 of each step
        sums += __builtin_shufflevector(low01, low23, 2, 3, 6, 7);    // lane 1
        sums += __builtin_shufflevector(high01, high23, 0, 1, 4, 5);  // lane 2
        sums += __builtin_shufflevector(high01, high23, 2, 3, 6, 7);  // lane 3
    }
}

}  // namespace voltage_clamp::lanes

// The currents of the voltage-clamp parameter set: which parameter holds the
// strength of each current, and the thirteen currents with their total at one
// potential, from the shared physics of model/currents.h.
#pragma once
#include <array>

#include "model/currents.h"
#include "model/gate_table.h"
#include "model/kinetics.h"

namespace voltage_clamp {

// Strength parameter index of a current (INa 5 ... IH 15, param_index);
// -1 for the AHP current, which this program lacks.
int vc_strength_index(model::current_id c);

// The thirteen currents of the set and their sum (nA).
struct vc_currents {
    float INa = 0, INap = 0, IK = 0, IK2 = 0, IT = 0, ITs = 0, IL = 0, IC = 0, IA = 0, IM = 0, IH = 0;
    float IKleak = 0, INaleak = 0;
    float Itotal = 0;
};
// Itotal = INa + INap + IK + IK2 + IA + IM + IC + IT + ITs + IL + IH + IKleak
// + INaleak, summed in this order in 32-bit floats. Inline: formed at every
// step of a run.
inline float total_current(const vc_currents& I) {
    float sum = I.INa;
    sum += I.INap;
    sum += I.IK;
    sum += I.IK2;
    sum += I.IA;
    sum += I.IM;
    sum += I.IC;
    sum += I.IT;
    sum += I.ITs;
    sum += I.IL;
    sum += I.IH;
    sum += I.IKleak;
    sum += I.INaleak;
    return sum;
}

using parameter_vector = std::array<float, 48>;

// The currents at V from gate variables x and the parameter vector
// (strengths 5..17, parameter 27 negative for the linear IT driving force);
// leaks and Itotal included. Currents whose strength is 0 stay 0.
vc_currents compute_vc_currents(float V, const parameter_vector& params, const model::gate_values& x,
                                const model::gate_table& table, float fdrt);

// The steady-state current set at V: for every current that is on, evaluate
// its gates (model::evaluate_current_gates) and set them to their steady
// state in x (inf and tau are stored too); then compute_vc_currents. Gates of
// currents that are off are neither evaluated nor changed.
vc_currents vc_steady_state_currents(float V, const parameter_vector& params, const model::gate_table& table,
                                     const model::gate_context& ctx, float fdrt, model::gate_values& x,
                                     model::gate_values& inf, model::gate_values& tau);

}  // namespace voltage_clamp

// The voltage-clamp simulation engine: every sweep of the protocol as equal
// time steps at the clamped potential, with exact exponential relaxation of
// every gate, the currents and their sum, two time markers and the peak of a
// chosen epoch.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "model/kinetics.h"
#include "voltage_clamp/parameters.h"
#include "voltage_clamp/protocol.h"

namespace voltage_clamp {

// The voltage-clamp run state: run-wide values set by prepare_run, the
// samples of the current sweep and the gate-curve store.
struct run_state {
    float swp_dur = 0;      // ms
    float deltat = 0;       // ms
    std::vector<float> V1;  // mV, one entry per sample of the current sweep
    std::vector<float> I;   // nA
    float mpower = 1.0f;    // activation exponent handed to the gate-curve plot
    // Gate-curve store: per sweep the potential, steady state and time
    // constant of the selected gate (parameter 26).
    std::array<float, max_sweeps> vv{}, infv{}, tauv{};
};
extern run_state run_data;

// Why a run cannot start, or empty when it can: no protocol, fewer than one
// step, a full scale that is not positive, a sweep duration of 0, no sweeps,
// more than 60 sweeps, a value that is not finite.
std::string run_refusal(const protocol_vector& stim);

// Sweep duration, time step, sample vectors, temperature factors and
// constants for a run on the current parameter set. The gate model table
// must be loaded. Ends the program through leave when the sample vectors
// cannot be allocated.
void prepare_run(const protocol_vector& stim);
std::size_t samples_per_sweep();

// What the engine hands out during a sweep.
struct sweep_hooks {
    // Every stored sample (the screen trace).
    void (*sample)(float Vm, float Itotal, float tme) = nullptr;
    // A marker measurement.
    void (*marker)(float Itotal, float Vm, float tme) = nullptr;
    // Called after every step: 0 go on, non-zero end the sweep at once.
    int (*poll)() = nullptr;
    // When set, takes the place of sample for consecutive samples: V[k],
    // I[k] for k = 0 .. n - 1, the first at time tme, each further one
    // deltat later (the running sum tme + deltat); poll (when not nullptr)
    // to be called after each sample. Returns n when the sweep goes on, or
    // k < n when poll asked to end it after sample k. The potential is the
    // same at every sample of one call (a call ends before the potential
    // changes).
    std::size_t (*samples)(const float* V, const float* I, std::size_t n, float tme, float deltat,
                           int (*poll)()) = nullptr;
};

struct sweep_result {
    std::size_t samples = 0;   // samples stored in V1 and I
    bool ended_early = false;  // poll asked to end the sweep
    // The peak of the chosen epoch: current (nA), potential (mV), time from
    // the start of its epoch and from the sweep start (ms). Imin 0 when no
    // sample beat 0 in the chosen direction.
    float Imin = 0, Vmin = 0, timemin = 0, timemin1 = 0;
};

// One sweep j (from 0): gates start in the steady state of the first
// epoch's potential; every step advances them exactly over deltat.
// Where the processor has them, run in a build for its wider instructions
// (model::with_fastest_exp); run_sweep_as_compiled is the same sweep in the
// build for any processor, for comparison: both give the same samples.
sweep_result run_sweep(const protocol_vector& stim, int j, const sweep_hooks& hooks);
sweep_result run_sweep_as_compiled(const protocol_vector& stim, int j, const sweep_hooks& hooks);

// Is the peak worth a mark: a peak epoch is chosen and the peak in the
// chosen direction is beyond a thousandth of the full-scale current.
bool peak_reported(const sweep_result& r);

}  // namespace voltage_clamp

// The voltage protocol: a table of epochs whose durations and potentials
// change by fixed increments from sweep to sweep.
//
// stim[4k] duration of epoch k in the first sweep (ms), stim[4k+1] its
// increment per sweep (ms), stim[4k+2] potential in the first sweep (mV),
// stim[4k+3] its increment (mV); the last value stim[4E] is the number of
// sweeps. protocol_size = 4E + 1, E = 1 .. 8.
#pragma once
#include "voltage_clamp/parameters.h"

namespace voltage_clamp {

constexpr int max_sweeps = 60;

int epoch_count(int size);                                         // E
float sweep_count(const protocol_vector& stim, int size);          // N, as stored
int sweeps_to_run(const protocol_vector& stim, int size);          // j = 0, 1 .. while j < N
float epoch_duration(const protocol_vector& stim, int k, int j);   // D(k, j), ms
float epoch_potential(const protocol_vector& stim, int k, int j);  // P(k, j), mV
// The largest sum of epoch durations over the sweeps, at least 0 (ms).
float sweep_duration(const protocol_vector& stim, int size);

// Gate-curve mode: at least two epochs and the second epoch's base duration
// is exactly 0, so each sweep holds one potential.
bool one_potential_per_sweep(const protocol_vector& stim, int size);

// The epoch sequence of one sweep.
struct epoch_sequencer {
    int epoch = 0;
    float Vm = 0;                // clamp potential, mV
    float latency = 0;           // end of the current epoch, ms
    float previous_latency = 0;  // start of the current epoch, ms
};

// At the sweep start: epoch 0 at P(0, j), lasting D(0, j) (a one-epoch
// protocol lasts to the end of the sweep).
void start_epochs(epoch_sequencer& s, const protocol_vector& stim, int size, int j, float swp_dur);
// At each time step: when tme is past the end of the epoch, enter the next
// one; the last epoch, or one followed by an epoch of base duration 0, lasts
// to the end of the sweep; an epoch that starts at or after swp_dur is never
// entered. true when the epoch changed.
bool advance_epochs(epoch_sequencer& s, const protocol_vector& stim, int size, int j, float swp_dur, float tme);

}  // namespace voltage_clamp

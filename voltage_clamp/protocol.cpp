#include "voltage_clamp/protocol.h"

#include <cmath>

namespace voltage_clamp {

int epoch_count(int size) { return size >= 5 ? (size - 1) / 4 : 0; }

float sweep_count(const protocol_vector& stim, int size) {
    return size >= 5 && size <= max_protocol_size ? stim[size - 1] : 0.0f;
}

int sweeps_to_run(const protocol_vector& stim, int size) {
    float n = sweep_count(stim, size);
    if (!(n > 0)) return 0;
    if (n > 1e6f) return 1000000;
    int count = 0;
    while (static_cast<float>(count) < n) ++count;
    return count;
}

float epoch_duration(const protocol_vector& stim, int k, int j) {
    return static_cast<float>(static_cast<double>(stim[4 * k]) + j * static_cast<double>(stim[4 * k + 1]));  // ms
}

float epoch_potential(const protocol_vector& stim, int k, int j) {
    return static_cast<float>(static_cast<double>(stim[4 * k + 2]) + j * static_cast<double>(stim[4 * k + 3]));  // mV
}

float sweep_duration(const protocol_vector& stim, int size) {
    int e = epoch_count(size);
    int n = sweeps_to_run(stim, size);
    float longest = 0.0f;
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int k = 0; k < e; ++k) sum += epoch_duration(stim, k, j);
        if (static_cast<float>(sum) > longest) longest = static_cast<float>(sum);  // ms
    }
    return longest;
}

bool one_potential_per_sweep(const protocol_vector& stim, int size) {
    return epoch_count(size) >= 2 && stim[4] == 0.0f;
}

void start_epochs(epoch_sequencer& s, const protocol_vector& stim, int size, int j, float swp_dur) {
    s.epoch = 0;
    s.Vm = epoch_potential(stim, 0, j);
    s.latency = epoch_duration(stim, 0, j);
    s.previous_latency = 0.0f;
    if (epoch_count(size) <= 1) s.latency = static_cast<float>(1.05 * swp_dur);
}

bool advance_epochs(epoch_sequencer& s, const protocol_vector& stim, int size, int j, float swp_dur, float tme) {
    int e = epoch_count(size);
    // An epoch that would start at or after the sweep's end holds no time of
    // the sweep: the end sample, whose 32-bit time may lie a rounding past
    // swp_dur, stays in the epoch that ends there.
    if (!(tme > s.latency) || s.epoch + 1 >= e || !(s.latency < swp_dur)) return false;
    s.previous_latency = s.latency;
    s.epoch += 1;
    s.Vm = epoch_potential(stim, s.epoch, j);
    s.latency = s.latency + epoch_duration(stim, s.epoch, j);
    if (s.epoch == e - 1 || stim[4 * (s.epoch + 1)] == 0.0f) s.latency = static_cast<float>(1.05 * swp_dur);
    return true;
}

}  // namespace voltage_clamp

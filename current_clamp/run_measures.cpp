#include "current_clamp/run_measures.h"

#include <algorithm>

namespace current_clamp {

run_measures measure_run(const std::vector<record>& records, double stim_start, double stim_end) {
    run_measures m;
    if (records.empty()) return m;
    m.Vm_min = m.Vm_max = records[0][field::Vm];
    m.Ca_i_peak = records[0][field::Ca_i];
    int in_window = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const double V = records[k][field::Vm];
        m.Vm_min = std::min(m.Vm_min, V);
        m.Vm_max = std::max(m.Vm_max, V);
        m.Ca_i_peak = std::max(m.Ca_i_peak, static_cast<double>(records[k][field::Ca_i]));
        if (k == 0) continue;
        const double V0 = records[k - 1][field::Vm];
        if (!(V0 < spike_threshold && V >= spike_threshold)) continue;
        const double t0 = records[k - 1][field::t], t1 = records[k][field::t];
        const double t = t0 + (t1 - t0) * (spike_threshold - V0) / (V - V0);
        ++m.spikes;
        if (t >= stim_start && t <= stim_end) {
            ++in_window;
            if (!m.first_latency) m.first_latency = t - stim_start;
        }
    }
    const double window = stim_end - stim_start;
    m.mean_rate = window > 0 ? in_window / window * 1000.0 : 0;
    return m;
}

}  // namespace current_clamp

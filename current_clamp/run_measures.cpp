#include "current_clamp/run_measures.h"

#include <algorithm>

namespace current_clamp {

void run_measurer::add(const record* records, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const record& r = records[k];
        const double V = r[field::Vm];
        if (records_++ == 0) {
            m_.Vm_min = m_.Vm_max = V;
            m_.Ca_i_peak = r[field::Ca_i];
        } else {
            m_.Vm_min = std::min(m_.Vm_min, V);
            m_.Vm_max = std::max(m_.Vm_max, V);
            m_.Ca_i_peak = std::max(m_.Ca_i_peak, static_cast<double>(r[field::Ca_i]));
            const double V0 = last_V_;
            if (V0 < spike_threshold && V >= spike_threshold) {
                const double t0 = last_t_, t1 = r[field::t];
                const double t = t0 + (t1 - t0) * (spike_threshold - V0) / (V - V0);
                ++m_.spikes;
                if (t >= stim_start_ && t <= stim_end_) {
                    ++in_window_;
                    if (!m_.first_latency) m_.first_latency = t - stim_start_;
                }
            }
        }
        last_t_ = r[field::t];
        last_V_ = r[field::Vm];
    }
}

run_measures run_measurer::result() const {
    run_measures m = m_;
    const double window = stim_end_ - stim_start_;
    m.mean_rate = window > 0 ? in_window_ / window * 1000.0 : 0;
    return m;
}

run_measures measure_run(const std::vector<record>& records, double stim_start, double stim_end) {
    run_measurer measurer(stim_start, stim_end);
    measurer.add(records.data(), records.size());
    return measurer.result();
}

}  // namespace current_clamp

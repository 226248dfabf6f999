// The measures of a current-clamp run that a sweep summary reports, taken
// from the stored points of the result file.
#pragma once
#include <optional>
#include <vector>

#include "current_clamp/result_file.h"

namespace current_clamp {

// A spike is an upward crossing of this potential; the next one counts only
// after the potential has fallen below it again.
constexpr float spike_threshold = 0;  // mV

struct run_measures {
    int spikes = 0;                       // over the whole run
    std::optional<double> first_latency;  // ms from the stimulus start to the first spike in the window
    double mean_rate = 0;                 // Hz: spikes in the stimulus window over its length
    double Vm_min = 0, Vm_max = 0;        // mV
    double Ca_i_peak = 0;                 // umol/l, main pool
};

// The measures taken record by record, so that a run's records need not all
// be in memory at once. The crossing time is interpolated linearly between
// the stored points that straddle the threshold. The stimulus window is
// [stim_start, stim_end]; a window of no length has a rate of 0.
class run_measurer {
public:
    run_measurer(double stim_start, double stim_end) : stim_start_(stim_start), stim_end_(stim_end) {}
    void add(const record* records, std::size_t count);
    run_measures result() const;
    std::size_t records() const { return records_; }

private:
    double stim_start_, stim_end_;
    run_measures m_;
    int in_window_ = 0;
    std::size_t records_ = 0;
    float last_t_ = 0, last_V_ = 0;  // the record before the next one
};

run_measures measure_run(const std::vector<record>& records, double stim_start, double stim_end);

}  // namespace current_clamp

#include "voltage_clamp/batch.h"

#include <cstdio>
#include <map>

#include "model/gate_table.h"
#include "platform/figure.h"
#include "platform/textfile.h"
#include "research/batch_main.h"
#include "research/gate_table_check.h"
#include "research/output_folder.h"
#include "research/summary.h"
#include "tui/format.h"
#include "voltage_clamp/engine.h"
#include "voltage_clamp/output_files.h"
#include "voltage_clamp/protocol.h"
#include "voltage_clamp/run_control.h"

namespace voltage_clamp {

namespace {

constexpr const char* program_name = "zeltro";

struct sweep_measures {
    sweep_result result;
    std::map<int, std::pair<float, float>> markers;  // marker -> (current nA, potential mV)
};

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

research::table measures_table(const research::request& r, const protocol_vector& stim,
                               const std::vector<sweep_measures>& sweeps) {
    using namespace param_index;
    research::table t;
    std::vector<std::string> lead;
    for (const research::assignment& s : r.sets) {
        t.header.push_back(parameters.prmpts[static_cast<std::size_t>(s.index)] + " [" + std::to_string(s.index) + "]");
        lead.push_back(number(parameters.array[static_cast<std::size_t>(s.index)]));
    }
    const int epochs = epoch_count(parameters.protocol_size);
    t.header.push_back("sweep");
    for (int k = 0; k < epochs; ++k) t.header.push_back("epoch " + std::to_string(k + 1) + " potential (mV)");
    t.header.insert(t.header.end(), {"peak current (nA)", "peak potential (mV)", "peak time (ms)",
                                     "peak time in epoch (ms)", "marker 1 current (nA)", "marker 1 potential (mV)",
                                     "marker 2 current (nA)", "marker 2 potential (mV)"});
    for (std::size_t j = 0; j < sweeps.size(); ++j) {
        std::vector<std::string> row = lead;
        row.push_back(std::to_string(j + 1));
        for (int k = 0; k < epochs; ++k) row.push_back(number(epoch_potential(stim, k, static_cast<int>(j))));
        const sweep_result& s = sweeps[j].result;
        if (peak_reported(s)) {
            row.insert(row.end(), {number(s.Imin), number(s.Vmin), number(s.timemin1), number(s.timemin)});
        } else {
            row.insert(row.end(), 4, "");
        }
        for (int m = 1; m <= 2; ++m) {
            auto it = sweeps[j].markers.find(m);
            if (it == sweeps[j].markers.end()) {
                row.insert(row.end(), 2, "");
            } else {
                row.push_back(number(it->second.first));
                row.push_back(number(it->second.second));
            }
        }
        t.rows.push_back(row);
    }
    return t;
}

}  // namespace

int run_one_batch(const research::request& r) {
    using research::fault;
    parameter_file file;
    std::string error, comment;
    bool missing = false;
    if (!load_parameter_file(r.base + ".vc", file, error, missing))
        return fault(program_name, missing ? "cannot read " + r.base + ".vc (" + error + ")" : error);
    protocol_vector stim{};
    apply_parameter_file(file, comment, stim);
    for (const research::assignment& s : r.sets) {
        if (s.index < 0 || s.index >= parameters.num_params)
            return fault(program_name, "--set " + std::to_string(s.index) + "=" + s.text + ": " + r.base +
                                           ".vc has entries 0 to " + std::to_string(parameters.num_params - 1));
        parameters.array[static_cast<std::size_t>(s.index)] = finite_float(s.value);
    }
    const std::string gate_table = research::gate_table_for(r.base);
    if (!research::gate_table_loads(gate_table, error)) return fault(program_name, error);
    const std::string refusal = run_refusal(stim);
    if (!refusal.empty()) return fault(program_name, r.base + ".vc: " + refusal);

    research::output_folder::remove_staging_on_signals();
    research::output_folder out;
    if (!out.open(r.out_dir, {gate_table, serial_file_name}, {serial_file_name}, error))
        return fault(program_name, error);
    // The printer port's output stays in the output folder as LPT1.prn.
    platform::set_printer_command("");

    std::vector<sweep_measures> sweeps;
    batch_observer observer;
    observer.marker = [&](int sweep, int marker, float Itotal, float Vm, float) {
        if (sweep < 0) return;
        if (sweeps.size() <= static_cast<std::size_t>(sweep)) sweeps.resize(static_cast<std::size_t>(sweep) + 1);
        sweeps[static_cast<std::size_t>(sweep)].markers[marker] = {Itotal, Vm};
    };
    observer.sweep_end = [&](int sweep, const sweep_result& result) {
        if (sweeps.size() <= static_cast<std::size_t>(sweep)) sweeps.resize(static_cast<std::size_t>(sweep) + 1);
        sweeps[static_cast<std::size_t>(sweep)].result = result;
    };
    observer.final_screen = [&](const std::string& screen, std::string& figure_error) {
        if (r.figure.empty()) return true;
        return platform::write_figure(screen == "run" ? r.figure : r.figure + "-" + screen, r.figure_style,
                                      figure_error);
    };
    if (!run_batch(comment, stim, observer, error)) {
        out.discard();
        return fault(program_name, error);
    }
    if (!research::write_table(research::measures_file, measures_table(r, stim, sweeps), error)) {
        out.discard();
        return fault(program_name, error);
    }
    std::vector<std::string> written;
    if (!out.publish(written, error)) return fault(program_name, error);
    std::string files;
    for (const std::string& w : written) files += (files.empty() ? "" : " ") + w;
    std::printf("%s: %s: %zu sweeps; wrote into %s: %s\n", program_name, r.base.c_str(), sweeps.size(),
                out.dir().c_str(), files.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int zeltro_entry(int argc, char** argv) {
    research::request r;
    std::vector<std::string> rest;
    std::string error;
    if (!research::parse_request(argc, argv, r, rest, error)) {
        std::fprintf(stderr, "%s: %s (see --help)\n", program_name, error.c_str());
        return 2;
    }
    if (!r.batch()) return zeltro_main(argc, argv);
    if (!rest.empty()) {
        std::fprintf(stderr, "%s: unexpected argument %s with --run (see --help)\n", program_name, rest[0].c_str());
        return 2;
    }
    research::program_batch program;
    program.name = program_name;
    program.run_one = run_one_batch;
    program.plot = {"peak potential (mV)", "peak current (nA)", "Potential (mV)", "Peak current (nA)"};
    return research::batch_main(r, program);
}

}  // namespace voltage_clamp

#include "current_clamp/batch.h"

#include <cstdio>
#include <filesystem>

#include "current_clamp/engine.h"
#include "current_clamp/parameters.h"
#include "current_clamp/plotter_output.h"
#include "current_clamp/result_file.h"
#include "current_clamp/run_control.h"
#include "current_clamp/run_measures.h"
#include "current_clamp/trace_plot.h"
#include "platform/figure.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/textfile.h"
#include "research/batch_main.h"
#include "research/gate_table_check.h"
#include "research/output_folder.h"
#include "research/summary.h"

namespace current_clamp {

namespace {

constexpr const char* program_name = "mirvan";
// Entries the engine reads: 0 .. method.
constexpr int entries_needed = param_index::method + 1;

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

research::table measures_table(const research::request& r, const param_vector& array, const run_measures& m) {
    research::table t;
    std::vector<std::string> row;
    for (const research::assignment& s : r.sets) {
        t.header.push_back(parameters.prmpts[static_cast<std::size_t>(s.index)] + " [" + std::to_string(s.index) + "]");
        row.push_back(number(array[static_cast<std::size_t>(s.index)]));
    }
    t.header.insert(t.header.end(), {"spikes", "first spike latency (ms)", "mean rate (Hz)", "Vm min (mV)",
                                     "Vm max (mV)", "peak Ca_i (umol/l)"});
    row.insert(row.end(), {std::to_string(m.spikes), m.first_latency ? number(*m.first_latency) : "",
                           number(m.mean_rate), number(m.Vm_min), number(m.Vm_max), number(m.Ca_i_peak)});
    t.rows.push_back(row);
    return t;
}

}  // namespace

int run_one_batch(const research::request& r) {
    using research::fault;
    using namespace param_index;
    const std::string file_name = r.base + ".cc";
    std::string error, comments;
    const platform::file_contents text = platform::read_file(platform::host_path(file_name));
    if (!text.ok()) return fault(program_name, "cannot read " + file_name + ": " + text.reason);
    const cc_file file = parse_cc_file(text.text);
    if (file.count < entries_needed)
        return fault(program_name, file_name + ": " + std::to_string(file.count) + " parameters read, line " +
                                       std::to_string(file.count + 2) + " is not one; a run needs entries 0 to " +
                                       std::to_string(entries_needed - 1));
    param_vector array{};
    apply_cc_file(file, array, comments);
    for (const research::assignment& s : r.sets) {
        if (s.index < 0 || s.index >= parameters.num_params)
            return fault(program_name, "--set " + std::to_string(s.index) + "=" + s.text + ": " + file_name +
                                           " has entries 0 to " + std::to_string(parameters.num_params - 1));
        array[static_cast<std::size_t>(s.index)] = static_cast<float>(s.value);
    }
    const std::string gate_table = research::gate_table_for(r.base);
    if (!research::gate_table_loads(gate_table, error)) return fault(program_name, error);
    // The plotter annotation reads the parameter file again, from the
    // staging folder's point of view.
    std::error_code ec;
    const std::string in_file_name = std::filesystem::absolute(r.base, ec).string();

    research::output_folder::remove_staging_on_signals();
    research::output_folder out;
    if (!out.open(r.out_dir, {gate_table}, {}, error)) return fault(program_name, error);
    platform::set_printer_command("");

    int replot_flag = 0;
    run_report report = run_simulation(array, comments, "cc.plt", replot_flag);
    if (!report.message.empty() || !report.draw_final_plot) {
        close_plot_file();
        out.discard();
        return fault(program_name,
                     file_name + ": " + (report.message.empty() ? "the run did not end" : report.message));
    }
    finish_plot_mirvan(array, in_file_name, 0, comments);
    close_plot_file();
    if (!r.figure.empty() && !platform::write_figure(r.figure, r.figure_style, error)) {
        out.discard();
        return fault(program_name, error);
    }
    platform::closegraph();
    // The measures are taken block by block: the run's records are never
    // all in memory at once.
    run_measurer measurer(array[stim_start], array[stim_end]);
    if (!read_records(
            result_file_name, [&](const record* r, std::size_t n) { measurer.add(r, n); }, error)) {
        out.discard();
        return fault(program_name, error);
    }
    const run_measures m = measurer.result();
    if (!research::write_table(research::measures_file, measures_table(r, array, m), error)) {
        out.discard();
        return fault(program_name, error);
    }
    std::vector<std::string> written;
    if (!out.publish(written, error)) return fault(program_name, error);
    std::string files;
    for (const std::string& w : written) files += (files.empty() ? "" : " ") + w;
    std::printf("%s: %s: %zu points to %g ms, %d spikes; wrote into %s: %s\n", program_name, r.base.c_str(),
                measurer.records(), static_cast<double>(array[duration]), m.spikes, out.dir().c_str(), files.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int mirvan_entry(int argc, char** argv) {
    research::request r;
    std::vector<std::string> rest;
    std::string error;
    if (!research::parse_request(argc, argv, r, rest, error)) {
        std::fprintf(stderr, "%s: %s (see --help)\n", program_name, error.c_str());
        return 2;
    }
    if (!r.batch()) {
        run_mirvan(argc, argv);
        return 0;
    }
    if (!rest.empty()) {
        std::fprintf(stderr, "%s: unexpected argument %s with --run (see --help)\n", program_name, rest[0].c_str());
        return 2;
    }
    research::program_batch program;
    program.name = program_name;
    program.run_one = run_one_batch;
    program.plot = {"", "mean rate (Hz)", "", "Mean firing rate (Hz)"};
    return research::batch_main(r, program);
}

}  // namespace current_clamp

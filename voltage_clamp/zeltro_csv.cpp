// zeltro-csv [--parameters BASE.vc | --markers T1,T2] FILE...: a run's trace files, or its
// measurement table, as long-format CSV on standard output.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "voltage_clamp/parameters.h"
#include "voltage_clamp/tidy_tables.h"

namespace {

std::string csv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::string& f = fields[k];
        line += k ? "," : "";
        if (f.find_first_of(",\"\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
    }
    return line + "\n";
}

int usage(std::FILE* to, int status) {
    std::fprintf(to, "usage: zeltro-csv [--parameters BASE.vc | --markers T1,T2] FILE...\n"
                     "Writes the trace files (runNNNA.prn, ...) or the measurement table (runNNN.prn) of a run\n"
                     "as long-format CSV to standard output: one row per sample, or per measurement.\n"
                     "With the run's parameter file, or its marker times (entries 27 and 28, ms), the\n"
                     "measurements are named marker 1, marker 2 and peak; else measurement 1, 2, ...\n");
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace voltage_clamp;
    std::vector<std::string> files;
    marker_times markers;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return usage(stdout, 0);
        if (a == "--parameters") {
            if (i + 1 >= argc) return usage(stderr, 2);
            parameter_file p;
            std::string error;
            bool missing = false;
            if (!load_parameter_file(argv[++i], p, error, missing)) {
                std::fprintf(stderr, "zeltro-csv: %s: %s\n", argv[i], error.c_str());
                return 1;
            }
            markers.known = true;
            markers.marker1 = p.count > param_index::marker1 ? p.values[param_index::marker1] : 0;
            markers.marker2 = p.count > param_index::marker2 ? p.values[param_index::marker2] : 0;
        } else if (a == "--markers") {
            // The marker times (entries 27 and 28) as the run had them.
            float t1 = 0, t2 = 0;
            if (i + 1 >= argc || std::sscanf(argv[++i], "%f,%f", &t1, &t2) != 2) return usage(stderr, 2);
            markers = {true, t1, t2};
        } else if (a.rfind("--", 0) == 0) {
            return usage(stderr, 2);
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return usage(stderr, 2);
    std::vector<csv_row> rows;
    run_file_kind kind = run_file_kind::other;
    for (const std::string& f : files) {
        const platform::file_contents text = platform::read_file(f);
        if (!text.ok()) {
            std::fprintf(stderr, "zeltro-csv: cannot read %s: %s\n", f.c_str(), text.reason.c_str());
            return 1;
        }
        const run_file_kind k = classify_run_file(text.text);
        if (k == run_file_kind::other) {
            std::fprintf(stderr, "zeltro-csv: %s is neither a trace file nor a measurement table\n", f.c_str());
            return 1;
        }
        if (kind != run_file_kind::other && k != kind) {
            std::fprintf(stderr, "zeltro-csv: %s: trace files and measurement tables go into separate tables\n",
                         f.c_str());
            return 1;
        }
        kind = k;
        std::string error;
        const bool ok = k == run_file_kind::trace ? trace_rows(f, text.text, rows, error)
                                                  : measurement_rows(f, text.text, markers, rows, error);
        if (!ok) {
            std::fprintf(stderr, "zeltro-csv: %s\n", error.c_str());
            return 1;
        }
    }
    std::string out = csv_line(kind == run_file_kind::trace ? trace_header() : measurement_header());
    for (const csv_row& r : rows) out += csv_line(r);
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zeltro-csv: error writing standard output\n");
        return 1;
    }
    return 0;
}

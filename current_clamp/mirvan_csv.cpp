// mirvan-csv [--parameters BASE.cc | --gates G1,G2,G3] [FILE]: the records of
// a result array file ("ccresult.arr" by default) as CSV on standard output,
// one row per record, with a header row naming each field and its unit. The
// three gate fields are named by the state elements the run stored in them
// (entries 30 to 32 of its parameter file), for example "mNa (1)".
#include <cstdio>
#include <string>
#include <vector>

#include "current_clamp/parameters.h"
#include "current_clamp/result_file.h"
#include "platform/file_io.h"

namespace {

int usage(std::FILE* to, int status) {
    std::fprintf(to,
                 "usage: mirvan-csv [--parameters BASE.cc | --gates G1,G2,G3] [FILE]\n"
                 "Writes the result array file FILE (default %s) as CSV to standard output.\n"
                 "The gate columns are named by the state elements the run stored (entries 30 to 32\n"
                 "of the parameter file, or G1,G2,G3), else gate1, gate2, gate3.\n",
                 current_clamp::result_file_name);
    return status;
}

// The name and unit of the field that holds state element g: a gate is a
// fraction; element 22, the main calcium pool, is a concentration.
std::string gate_column(int g, int slot) {
    if (g == 22) return "Ca_i (mol/l)";
    const std::string name = current_clamp::get_gatename(g);
    return (name.empty() ? "gate" + std::to_string(slot) : name) + " (1)";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace current_clamp;
    std::string path = result_file_name;
    int gates[3] = {0, 0, 0};
    bool have_path = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return usage(stdout, 0);
        if (a == "--gates") {
            if (i + 1 >= argc || std::sscanf(argv[++i], "%d,%d,%d", &gates[0], &gates[1], &gates[2]) != 3)
                return usage(stderr, 2);
        } else if (a == "--parameters") {
            if (i + 1 >= argc) return usage(stderr, 2);
            const platform::file_contents text = platform::read_file(argv[++i]);
            if (!text.ok()) {
                std::fprintf(stderr, "mirvan-csv: cannot read %s: %s\n", argv[i], text.reason.c_str());
                return 1;
            }
            const cc_file file = parse_cc_file(text.text);
            for (int k = 0; k < 3; ++k)
                if (file.count > param_index::gate_selector1 + k)
                    gates[k] = static_cast<int>(file.values[static_cast<std::size_t>(param_index::gate_selector1 + k)]);
        } else if (a.rfind("--", 0) == 0 || have_path) {
            return usage(stderr, 2);
        } else {
            path = a;
            have_path = true;
        }
    }
    std::vector<record> records;
    std::string error;
    if (!read_records(path, records, error)) {
        std::fprintf(stderr, "mirvan-csv: %s\n", error.c_str());
        return 1;
    }
    for (int i = 0; i < record_fields; ++i) {
        std::printf("%s", i ? "," : "");
        if (i >= field::gate1 && gates[i - field::gate1] > 0)
            std::printf("%s", gate_column(gates[i - field::gate1], i - field::gate1 + 1).c_str());
        else
            std::printf("%s (%s)", field_descriptions[i].name, field_descriptions[i].unit);
    }
    std::printf("\n");
    for (const record& r : records) {
        for (int i = 0; i < record_fields; ++i) std::printf("%s%.9g", i ? "," : "", double(r[i]));
        std::printf("\n");
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "mirvan-csv: error writing standard output\n");
        return 1;
    }
    return 0;
}

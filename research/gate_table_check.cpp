#include "research/gate_table_check.h"

#include <cstdio>

#include "model/gate_table.h"

namespace research {

bool gate_table_loads(std::string& error) {
    std::FILE* f = std::fopen(model::vmodels_file, "rb");
    if (!f) {
        error = std::string("cannot read the gate table ") + model::vmodels_file;
        return false;
    }
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    model::gate_records records;
    return model::parse_gate_table(text, model::vmodels_file, records, error);
}

}  // namespace research

#include "research/gate_table_check.h"

#include "model/gate_table.h"
#include "platform/file_io.h"

namespace research {

bool gate_table_loads(std::string& error) {
    const platform::file_contents file = platform::read_file(model::vmodels_file);
    if (!file.ok()) {
        error = std::string("cannot read the gate table ") + model::vmodels_file + ": " + file.reason;
        return false;
    }
    model::gate_records records;
    return model::parse_gate_table(file.text, model::vmodels_file, records, error);
}

}  // namespace research

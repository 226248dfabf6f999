// The shipped gate table, loaded for the tests.
#pragma once
#include <string>

#include "model/gate_table.h"
#include "tests/support/files.h"

namespace test_support {

inline std::string shipped_table_path() { return std::string(MODEL_DATA_DIR) + "/vmodels.val"; }

inline model::gate_records shipped_records() {
    model::gate_records r;
    std::string error;
    if (!model::parse_gate_table(read_file(shipped_table_path()), "vmodels.val", r, error)) throw error;
    return r;
}

inline model::gate_table table_of(const model::gate_records& records) {
    model::gate_table t{};
    for (int i = 0; i < model::gate_count; ++i)
        t[static_cast<std::size_t>(i) + 1] = records[static_cast<std::size_t>(i)].values;
    return t;
}

}  // namespace test_support

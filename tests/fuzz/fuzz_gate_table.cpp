// The gate table reader: any bytes give a table or a message; a table that
// was read is written and read back to the same table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "model/gate_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    model::gate_records records;
    std::string error;
    if (!model::parse_gate_table(text, "vmodels.val", records, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    const std::string written = model::format_gate_table(records);
    model::gate_records again;
    FUZZ_CHECK(model::parse_gate_table(written, "vmodels.val", again, error));
    FUZZ_CHECK(model::format_gate_table(again) == written);
    return 0;
}

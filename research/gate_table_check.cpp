#include "research/gate_table_check.h"

#include <filesystem>

#include "model/gate_table.h"
#include "platform/file_io.h"

namespace research {

std::string gate_table_for(const std::string& base) {
    std::error_code ec;
    if (std::filesystem::exists(model::vmodels_file, ec)) return model::vmodels_file;
    const std::filesystem::path beside = std::filesystem::path(base).parent_path() / model::vmodels_file;
    return std::filesystem::exists(beside, ec) ? beside.string() : model::vmodels_file;
}

bool gate_table_loads(const std::string& path, std::string& error) {
    const platform::file_contents file = platform::read_file(path);
    if (!file.ok()) {
        error = "cannot read the gate table " + path + ": " + file.reason;
        return false;
    }
    model::gate_records records;
    return model::parse_gate_table(file.text, path, records, error);
}

}  // namespace research

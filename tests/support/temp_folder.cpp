#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <stdexcept>

#include "tests/support/files.h"

namespace test_support {

temp_folder::temp_folder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
    path_ = pattern;
}

temp_folder::~temp_folder() {
    if (keep_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string temp_folder::read(const std::string& name) const { return read_file(path_ / name); }

void temp_folder::write(const std::string& name, const std::string& text) const { write_file(path_ / name, text); }

bool temp_folder::exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

void temp_folder::copy_in(const std::filesystem::path& source, const std::string& as) const {
    std::filesystem::copy_file(source, path_ / (as.empty() ? source.filename().string() : as),
                               std::filesystem::copy_options::overwrite_existing);
}

inside_temp_folder::inside_temp_folder(const std::string& prefix)
    : temp_folder(prefix), old_(std::filesystem::current_path()) {
    std::filesystem::current_path(path());
}

inside_temp_folder::~inside_temp_folder() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

}  // namespace test_support

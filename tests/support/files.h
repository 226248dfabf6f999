// Reading and writing whole files in tests, byte for byte.
#pragma once
#include <filesystem>
#include <string>

namespace test_support {

// Every byte of the file; "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// Write text as it is, creating the folders on the way.
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace test_support

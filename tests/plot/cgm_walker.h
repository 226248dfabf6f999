// A strict reader of binary CGM files for the tests, written from the
// encoding rules alone (not from the writer): it splits a file into elements
// and checks every header, length, long form, partition, padding and the
// order of the delimiter and descriptor elements.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plot_test {

struct cgm_element {
    std::size_t offset = 0;      // of the header word
    std::uint16_t header = 0;    // the first header word as written
    int clss = 0, id = 0;
    int length = 0;              // parameter bytes, all partitions together
    bool long_form = false;
    int partitions = 0;          // 0 for the short form
    std::vector<std::uint8_t> params;

    int word(std::size_t i) const {  // signed 16-bit parameter i
        return static_cast<std::int16_t>((params.at(2 * i) << 8) | params.at(2 * i + 1));
    }
};

// Splits bytes into elements; on the first violation returns what was read
// so far and describes the violation in error (empty when none).
std::vector<cgm_element> cgm_walk(const std::vector<std::uint8_t>& bytes, std::string& error);

// Checks the parameter list of every element against its type and the order
// of the whole metafile; returns the first violation, or empty.
std::string cgm_check(const std::vector<cgm_element>& elements);

std::vector<std::uint8_t> read_file(const std::string& path);

}  // namespace plot_test

// A strict reader of binary CGM files for the tests, written from the
// encoding rules alone (not from the writer).
//
// cgm_walk splits a file into elements and checks the framing: command
// header words, short form up to 30 bytes, long form with its length words
// and partition flags, the zero pad byte after an odd parameter list (not
// counted in the length), nothing after the last element.
//
// cgm_check then decodes every parameter list with the precisions the
// metafile declares (INTEGER, INDEX, COLOUR, COLOUR INDEX and REAL PRECISION,
// VDC TYPE, VDC INTEGER PRECISION, COLOUR SELECTION MODE and the modes that
// make line, marker and edge widths absolute or scaled, each from its default
// until declared) and requires it to be consumed exactly; it checks enumerated values, string counts (with the
// 255 long form), that every class and identifier is an element of version 1
// of the metafile standard, that it is declared in the METAFILE ELEMENT LIST,
// and the order BEGIN METAFILE, METAFILE VERSION, metafile descriptor,
// (BEGIN PICTURE, picture descriptor, BEGIN PICTURE BODY, body, END PICTURE)
// for each picture, END METAFILE.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plot_test {

struct cgm_element {
    std::size_t offset = 0;    // of the header word
    std::uint16_t header = 0;  // the first header word as written
    int clss = 0, id = 0;
    int length = 0;  // parameter bytes, all partitions together
    bool long_form = false;
    int partitions = 0;  // 0 for the short form
    std::vector<std::uint8_t> params;

    int word(std::size_t i) const {  // signed 16-bit parameter i
        return static_cast<std::int16_t>((params.at(2 * i) << 8) | params.at(2 * i + 1));
    }
};

// Splits bytes into elements; on the first violation returns what was read
// so far and describes the violation in error (empty when none).
std::vector<cgm_element> cgm_walk(const std::vector<std::uint8_t>& bytes, std::string& error);

// Decodes and checks every element and the order of the whole metafile;
// returns the first violation, or empty.
std::string cgm_check(const std::vector<cgm_element>& elements);

// Walk and check a whole file; empty when it is a valid metafile.
std::string cgm_check_file(const std::string& path);

// The decoded TEXT elements of a metafile: point and string.
struct cgm_text {
    int x = 0, y = 0;
    std::string text;
};
std::vector<cgm_text> cgm_texts(const std::vector<cgm_element>& elements);

std::vector<std::uint8_t> read_file(const std::string& path);

}  // namespace plot_test

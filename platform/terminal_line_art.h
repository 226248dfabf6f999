// The graphics screen as terminal cells of Braille dots, keeping every pixel
// that differs from a cell's paper: each cell stands for a block of pixels
// split into 2 x 4 sub-blocks, and a dot is set when any pixel of its
// sub-block is ink. Text the program drew is written as characters over the
// dots, in the nearest cells, and its own pixels are left out of the dots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal_graphics.h"

namespace platform {

// A horizontal run of characters on the graphics screen: the top left corner
// of its first character, the size of each character in pixels, and the
// palette index of its ink. glyph_rows is 8 for the graphics text font
// (scaled by char_width / 8) and 14 for the character cells of the video
// BIOS.
struct screen_text {
    int left = 0, top = 0;
    int char_width = 8, char_height = 8;
    int glyph_rows = 8;
    int colour = 15;
    std::string chars;  // CP437
};

// Whether the glyph of code, drawn as the characters of t are, sets the
// pixel (dx, dy) of its box (0 <= dx < char_width, 0 <= dy < char_height).
bool glyph_pixel(const screen_text& t, std::uint8_t code, int dx, int dy);

// The characters the video BIOS wrote into the 80 x 25 cells of the graphics
// screen (cells: the character last written to each cell) that still show:
// every pixel of the glyph holds one colour other than the background. Runs
// of one colour along a row (single blanks included) make one text each.
std::vector<screen_text> bios_texts(const std::uint8_t* pixels, int width, const std::uint8_t* cells);

// pixels: width x height palette indices, palette: the PC colour (0..15)
// each index shows; index 0 is the screen's background. Returns columns x
// rows cells, row by row. A cell's paper is the background where any of its
// pixels shows it, else its commonest colour; its ink colour is its commonest
// colour other than the paper.
std::vector<symbol_cell> line_art_cells(const std::uint8_t* pixels, int width, int height,
                                        const std::uint8_t palette[16], int columns, int rows,
                                        const std::vector<screen_text>& texts);

// The first Braille code point; bit k of (cell - braille_blank) is dot k+1.
constexpr char32_t braille_blank = 0x2800;

}  // namespace platform

// The graphics screen as terminal cells of Braille dots, keeping every pixel
// that differs from a cell's paper: each cell stands for a block of pixels
// split into 2 x 4 sub-blocks, and a dot is set when any pixel of its
// sub-block is ink. Text the program drew is written as characters over the
// dots, in the nearest cells, and its glyphs' pixels are left out of the dots.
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

// The horizontal texts of the current picture (its display list) that can be
// shown as characters: graphics text of size 1 and 2, and the video BIOS's
// characters (not those combined by exclusive or: they have no colour of
// their own to check).
std::vector<screen_text> texts_of_picture();

// Whether the glyph of code, drawn as the characters of t are, sets the
// pixel (dx, dy) of its box (0 <= dx < char_width, 0 <= dy < char_height).
bool glyph_pixel(const screen_text& t, std::uint8_t code, int dx, int dy);

// pixels: width x height palette indices, palette: the PC colour (0..15)
// each index shows; index 0 is the screen's background. Returns columns x
// rows cells, row by row. A cell's paper is the background where any of its
// pixels shows it, else its commonest colour; its ink colour is its commonest
// colour other than the paper. A character of the texts counts as shown
// when every pixel of its glyph still holds the text's colour: those are
// written as characters, the others (drawn over since) stay dots.
//
// With a cache (kept by the caller from frame to frame), cells whose pixels
// and colours are as they were last time, and that hold no text pixels now
// or then, are taken from it instead of being worked out again: the result
// is the same.
struct line_art_cache {
    int width = 0, height = 0, columns = 0, rows = 0;
    std::uint8_t palette[16] = {};
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> text_cells;  // per cell: 1 where text pixels may have been left out of its dots
    std::vector<symbol_cell> dots;         // the cells before the texts are written over them

    // Whether the last frame worked out had these pixels (width x height
    // palette indices) and this palette: the cells would be the same again.
    bool holds(const std::uint8_t* frame, std::size_t count, const std::uint8_t frame_palette[16]) const;
};
std::vector<symbol_cell> line_art_cells(const std::uint8_t* pixels, int width, int height,
                                        const std::uint8_t palette[16], int columns, int rows,
                                        const std::vector<screen_text>& texts, line_art_cache* cache = nullptr);

// The first Braille code point; bit k of (cell - braille_blank) is dot k+1.
constexpr char32_t braille_blank = 0x2800;

}  // namespace platform

// The text screen drawn with the 8 x 16 font, for every picture of it: the
// window's and the saved PNG's.
#pragma once
#include <cstdint>

#include "platform/fonts.h"
#include "platform/palette.h"
#include "platform/video.h"

namespace platform {

constexpr int text_cell_width = 8;
constexpr int text_cell_height = 16;
constexpr int text_picture_width = text_columns * text_cell_width;  // 640
constexpr int text_picture_height = text_rows * text_cell_height;   // 400

// Foreground, background and underline of a cell as the adapter shows its
// attribute byte. mono: as the monochrome adapter shows it (reverse,
// underline, bright, hidden); else the colour adapter's 16 colours.
struct text_cell_look {
    int fg, bg;
    bool underline;
};
text_cell_look look_of_attribute(std::uint8_t attr, bool mono);

// One text cell (CP437 character, attribute byte) at column x, row y of a
// text_picture_width x text_picture_height image; colour(c) gives the pixel
// of PC colour c.
template <class Pixel, class Colour>
void draw_text_cell(Pixel* image, int x, int y, std::uint8_t character, std::uint8_t attr, bool mono, Colour colour) {
    const text_cell_look look = look_of_attribute(attr, mono);
    const Pixel fg = colour(look.fg), bg = colour(look.bg);
    const std::uint8_t* glyph = font_8x16[character];
    Pixel* row = image + (y * text_cell_height) * text_picture_width + x * text_cell_width;
    for (int line = 0; line < text_cell_height; ++line, row += text_picture_width) {
        std::uint8_t bits = glyph[line];
        if (look.underline && line == text_cell_height - 2) bits = 0xFF;
        for (int b = 0; b < text_cell_width; ++b) row[b] = (bits & (0x80 >> b)) ? fg : bg;
    }
}

}  // namespace platform

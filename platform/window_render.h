// Drawing the video state into pixels for the window: the text screen with
// the 8 x 16 font, the graphics screen with the palette, and where the 4:3
// picture goes in a window of any size.
#pragma once
#include <cstdint>

#include "platform/text_render.h"

namespace platform {

constexpr int window_text_width = text_picture_width;    // 80 cells of 8 pixels
constexpr int window_text_height = text_picture_height;  // 25 cells of 16 pixels
constexpr int window_cell_height = text_cell_height;

// ARGB8888 of a PC colour (0..15).
std::uint32_t window_argb(int pc_colour);

// One text cell (CP437 character, attribute byte) at column x, row y of a
// 640 x 400 ARGB image. mono: the attribute as the monochrome adapter shows
// it (reverse, underline, bright, hidden).
void draw_text_cell(std::uint32_t* image, int x, int y, std::uint8_t character, std::uint8_t attr, bool mono);

// The scan lines (0..15 of a 16-line cell) the cursor covers for the BIOS
// shape start..end; false when the shape hides the cursor. Shapes up to
// line 8 are meant for an 8-line cell and are doubled.
bool cursor_scan_lines(int start, int end, int& first, int& last);

// The cursor over cell (x, y) of the 640 x 400 image, in the cell's
// foreground colour.
void draw_text_cursor(std::uint32_t* image, int x, int y, std::uint8_t attr, bool mono, int first, int last);

// 640 x 350 palette indices to ARGB through palette (index -> PC colour).
void draw_graphics(std::uint32_t* image, const std::uint8_t* pixels, const std::uint8_t palette[16]);

// The largest 4:3 rectangle centred in a window of w x h pixels.
struct window_rect {
    int x, y, w, h;
};
window_rect picture_rect(int w, int h);

}  // namespace platform

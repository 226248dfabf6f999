#include "platform/window_render.h"

#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/text_render.h"

namespace platform {

std::uint32_t window_argb(int pc_colour) {
    const rgb& c = pc_colours[pc_colour & 15];
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

void draw_text_cell(std::uint32_t* image, int x, int y, std::uint8_t character, std::uint8_t attr, bool mono) {
    draw_text_cell(image, x, y, character, attr, mono, window_argb);
}

bool cursor_scan_lines(int start, int end, int& first, int& last) {
    if (start > end) return false;
    if (end <= 8) {
        first = start * 2;
        last = end >= 8 ? 15 : end * 2 + 1;
    } else {
        first = start;
        last = end;
    }
    return true;
}

void draw_text_cursor(std::uint32_t* image, int x, int y, std::uint8_t attr, bool mono, int first, int last) {
    if (x < 0 || x >= 80 || y < 0 || y >= 25) return;
    // The cursor takes the cell's foreground colour; grey where that would
    // not show.
    const text_cell_look look = look_of_attribute(attr, mono);
    const std::uint32_t fg = window_argb(look.fg == look.bg ? 7 : look.fg);
    for (int line = first; line <= last && line < window_cell_height; ++line) {
        std::uint32_t* row = image + (y * window_cell_height + line) * window_text_width + x * 8;
        for (int b = 0; b < 8; ++b) row[b] = fg;
    }
}

void draw_graphics(std::uint32_t* image, const std::uint8_t* pixels, const std::uint8_t palette[16]) {
    std::uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = window_argb(palette[i]);
    for (int i = 0; i < graphics_width * graphics_height; ++i) image[i] = colours[pixels[i] & 15];
}

window_rect picture_rect(int w, int h) {
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
    // Widths and heights in the ratio 4:3, as large as fits.
    if (static_cast<long>(w) * 3 <= static_cast<long>(h) * 4) {
        const int ph = static_cast<int>(static_cast<long>(w) * 3 / 4);
        return {0, (h - ph) / 2, w, ph};
    }
    const int pw = static_cast<int>(static_cast<long>(h) * 4 / 3);
    return {(w - pw) / 2, 0, pw, h};
}

}  // namespace platform

// State and pixel helpers shared by the graphics translation units.
#pragma once
#include <cstdint>

#include "platform/graphics.h"

namespace platform::gfx {

// Every drawing attribute of the BGI-style interface.
struct attributes {
    int colour = 15;
    int line_style = SOLID_LINE;
    std::uint16_t line_pattern = 0xFFFF;  // bit 15 is the first pixel of a line
    int thickness = NORM_WIDTH;
    int write_mode = COPY_PUT;
    int fill_pattern = SOLID_FILL;
    int fill_colour = 15;
    int text_direction = HORIZ_DIR;
    int text_size = 1;
    int text_horizontal = LEFT_TEXT;
    int text_vertical = TOP_TEXT;
    long long x = 0, y = 0;  // current position
};

// The current attributes. Inline: every line reads them several times.
inline attributes g_attributes;
inline attributes& attr() { return g_attributes; }
void set_result(int code);

// The screen's pixel values, row by row.
inline std::uint8_t screen_pixels[graphics_width * graphics_height];
inline std::uint8_t* pixels() { return screen_pixels; }

inline bool on_screen(long long x, long long y) {
    return x >= 0 && x < graphics_width && y >= 0 && y < graphics_height;
}

// pixel_writes (graphics.h): every operation that writes screen pixels adds
// to it, at least once per operation, so that a repeated line can tell
// whether anything but the lines it knows of wrote to the screen since it was
// last drawn.

// Set one pixel, clipped, in the given write mode (COPY_PUT or XOR_PUT),
// without counting it: for operations that count themselves once.
inline void set_pixel(long long x, long long y, int colour, int write_mode) {
    if (!on_screen(x, y)) return;
    std::uint8_t& p = pixels()[y * graphics_width + x];
    p = write_mode == XOR_PUT ? static_cast<std::uint8_t>((p ^ colour) & 15) : static_cast<std::uint8_t>(colour & 15);
}

// Set one pixel, clipped, and count the write.
inline void plot(long long x, long long y, int colour, int write_mode) {
    ++pixel_writes;
    set_pixel(x, y, colour, write_mode);
}

// A horizontal run of pixels in row y from x1 to x2 inclusive (any order),
// clipped, copy mode.
void span(long long x1, long long x2, long long y, int colour);

// The pixel value a fill style paints, and the current one's.
inline int fill_value_of(const attributes& a) { return a.fill_pattern == EMPTY_FILL ? 0 : a.fill_colour; }
int fill_value();

// A line of the current style, thickness and write mode, counted as one
// pixel write. skip_first and skip_last leave out the end points, so that
// joined segments in XOR mode do not cancel at their shared vertex.
void styled_line(long long x1, long long y1, long long x2, long long y2, bool skip_first = false,
                 bool skip_last = false);

// The n - 1 segments of drawpoly in the current style, not recorded.
void outline_poly(int n, const int* points);

}  // namespace platform::gfx

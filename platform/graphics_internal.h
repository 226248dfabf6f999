// State and pixel helpers shared by the graphics translation units.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/graphics.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::gfx {

// Every drawing attribute of the graphics interface.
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

// Columns of draw_trace_columns whose ends all lie on the screen, as the
// display list keeps them: in one word where a column continues the one
// before it in the usual way (it starts where that one led, the step goes
// one column to the right, and the potential's lines stay on the row that
// one ended on), which is nearly every column of a run; else in two words.
// A run keeps hundreds of thousands of them, written once and read, if
// ever, long after: their size is what they cost.
//   one word:  1 | held << 1 | i_lo << 2 | i_hi << 11 | i_end << 20 | i_next << 29
//   two words: held << 1 | x << 2 | x_next << 12 | v_lo << 22 | v_hi << 31 | i_lo << 40 | i_hi << 49,
//              v_end | i_end << 9 | v_next << 18 | i_next << 27
// (x in ten bits, y in nine; the runs are 0 when not held).
struct column_packer {
    bool first = true;  // no column before
    int x_next = 0, v_next = 0;
    // Writes the column at `out`; returns the words written.
    std::size_t pack(const trace_column& c, std::uint64_t* out) {
        const auto u = [](int v) { return static_cast<std::uint64_t>(static_cast<unsigned>(v)); };
        const std::uint64_t held = c.held ? 1 : 0;
        const int i_lo = c.held ? c.i_lo : 0, i_hi = c.held ? c.i_hi : 0;
        const bool usual = !first && c.x == x_next && c.x_next == c.x + 1 && c.v_end == v_next && c.v_next == v_next &&
                           (!c.held || (c.v_lo == v_next && c.v_hi == v_next));
        first = false;
        x_next = c.x_next;
        if (usual) {
            out[0] = 1 | held << 1 | u(i_lo) << 2 | u(i_hi) << 11 | u(c.i_end) << 20 | u(c.i_next) << 29;
            return 1;
        }
        v_next = c.v_next;
        const int v_lo = c.held ? c.v_lo : 0, v_hi = c.held ? c.v_hi : 0;
        out[0] = held << 1 | u(c.x) << 2 | u(c.x_next) << 12 | u(v_lo) << 22 | u(v_hi) << 31 | u(i_lo) << 40 |
                 u(i_hi) << 49;
        out[1] = u(c.v_end) | u(c.i_end) << 9 | u(c.v_next) << 18 | u(c.i_next) << 27;
        return 2;
    }
};
// The lines of a column as draw_lines is given them, in its colours;
// returns how many.
inline std::size_t column_lines(const trace_column& c, int v_colour, int i_colour, coloured_line* out) {
    std::size_t n = 0;
    if (c.held) {
        out[n++] = {c.x, c.v_lo, c.x, c.v_hi, v_colour};
        out[n++] = {c.x, c.i_lo, c.x, c.i_hi, i_colour};
    }
    out[n++] = {c.x, c.v_end, c.x_next, c.v_next, v_colour};
    out[n++] = {c.x, c.i_end, c.x_next, c.i_next, i_colour};
    return n;
}

// The packed columns back, one at a time, in order.
struct column_unpacker {
    int x_next = 0, v_next = 0;
    // The column at `at`; `words` receives the words it takes.
    trace_column unpack(const std::uint64_t* at, std::size_t& words) {
        const auto bits = [](std::uint64_t w, unsigned from, unsigned width) {
            return static_cast<int>(w >> from & ((1u << width) - 1));
        };
        const std::uint64_t w = at[0];
        trace_column c{};
        c.held = (w >> 1 & 1) != 0;
        if (w & 1) {
            words = 1;
            c.x = x_next;
            c.x_next = x_next = c.x + 1;
            c.v_lo = c.v_hi = c.v_end = c.v_next = v_next;
            c.i_lo = bits(w, 2, 9), c.i_hi = bits(w, 11, 9), c.i_end = bits(w, 20, 9), c.i_next = bits(w, 29, 9);
        } else {
            words = 2;
            c.x = bits(w, 2, 10), c.x_next = x_next = bits(w, 12, 10);
            c.v_lo = bits(w, 22, 9), c.v_hi = bits(w, 31, 9), c.i_lo = bits(w, 40, 9), c.i_hi = bits(w, 49, 9);
            c.v_end = bits(at[1], 0, 9), c.i_end = bits(at[1], 9, 9), c.v_next = v_next = bits(at[1], 18, 9);
            c.i_next = bits(at[1], 27, 9);
        }
        return c;
    }
};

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

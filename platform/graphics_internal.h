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

// A column of draw_trace_columns whose ends all lie on the screen, as the
// display list keeps it, in three words: the first eight coordinates (x to
// x_next) as 16-bit numbers, then v_next, i_next, whether it is held, and
// the two colours.
inline constexpr std::size_t packed_column_words = 3;
inline void pack_column(const trace_column& c, unsigned v_colour, unsigned i_colour, std::uint64_t* out) {
    static_assert(offsetof(trace_column, x_next) == 7 * sizeof(int));
#if defined(__SSE2__)
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c.x));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&c.i_hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(first, second));
#else
    const int v[8] = {c.x, c.v_lo, c.v_hi, c.i_lo, c.i_hi, c.v_end, c.i_end, c.x_next};
    for (int half = 0; half < 2; ++half) {
        std::uint64_t w = 0;
        for (int j = 0; j < 4; ++j)
            w |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(v[4 * half + j])) << 16 * j;
        out[half] = w;
    }
#endif
    out[2] = static_cast<std::uint64_t>(static_cast<unsigned>(c.v_next)) |
             static_cast<std::uint64_t>(static_cast<unsigned>(c.i_next)) << 16 |
             static_cast<std::uint64_t>(c.held) << 32 | static_cast<std::uint64_t>(v_colour) << 33 |
             static_cast<std::uint64_t>(i_colour) << 37;
}
// The lines of a packed column in order (draw_trace_columns); returns how
// many.
inline std::size_t packed_column_lines(const std::uint64_t* p, coloured_line* out) {
    const auto field = [p](unsigned k) { return static_cast<int>(p[k / 4] >> 16 * (k % 4) & 0xFFFF); };
    const int x = field(0), v_lo = field(1), v_hi = field(2), i_lo = field(3), i_hi = field(4), v_end = field(5),
              i_end = field(6), x_next = field(7);
    const int v_next = static_cast<int>(p[2] & 0xFFFF), i_next = static_cast<int>(p[2] >> 16 & 0xFFFF);
    const int vc = static_cast<int>(p[2] >> 33 & 15), ic = static_cast<int>(p[2] >> 37 & 15);
    std::size_t n = 0;
    if (p[2] >> 32 & 1) {
        out[n++] = {x, v_lo, x, v_hi, vc};
        out[n++] = {x, i_lo, x, i_hi, ic};
    }
    out[n++] = {x, v_end, x_next, v_next, vc};
    out[n++] = {x, i_end, x_next, i_next, ic};
    return n;
}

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

// Text in the default 8 x 8 font, scaled and optionally rotated a quarter
// turn counter-clockwise.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/core.h"
#include "platform/display_list.h"
#include "platform/fonts.h"
#include "platform/graphics_internal.h"

namespace platform {

namespace {

// For each row of eight glyph bits (the leftmost pixel in bit 7), the bytes
// of the eight pixels it sets in memory order, each 0xFF or 0.
constexpr std::array<std::uint64_t, 256> glyph_row_masks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        std::array<std::uint8_t, 8> bytes{};
        for (unsigned c = 0; c < 8; ++c) bytes[c] = (bits >> (7 - c)) & 1u ? 0xFF : 0;
        masks[bits] = std::bit_cast<std::uint64_t>(bytes);
    }
    return masks;
}();

// The pixels a row of eight glyph bits sets (a table: the processors this
// is built for need not count bits in one instruction).
constexpr std::array<std::uint8_t, 256> glyph_row_pixels = [] {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned bits = 0; bits < 256; ++bits) counts[bits] = static_cast<std::uint8_t>(std::popcount(bits));
    return counts;
}();

// One glyph scaled by s. Horizontal: top left corner at (left, top).
// Vertical: the glyph's left edge (its top before rotation) at x = left, its
// bottom end (where it begins before rotation) at y = bottom.
void glyph(std::uint8_t code, long long left, long long top_or_bottom, int s, bool vertical, int colour) {
    const std::uint8_t* rows = font_8x8[code];
    if (s == 1 && !vertical && gfx::on_screen(left, top_or_bottom) && gfx::on_screen(left + 7, top_or_bottom + 7)) {
        // A glyph of the usual size wholly on the screen: its pixels stored
        // row by row, counted as plot() counts them.
        std::uint8_t* row = gfx::pixels() + top_or_bottom * graphics_width + left;
        const std::uint64_t value = 0x0101010101010101ULL * static_cast<std::uint8_t>(colour & 15);
        for (int r = 0; r < 8; ++r, row += graphics_width) {
            // The row's eight pixels at once: the glyph's bits select the
            // bytes that take the colour, the others keep their values.
            const std::uint64_t mask = glyph_row_masks[rows[r]];
            std::uint64_t pixels;
            std::memcpy(&pixels, row, sizeof pixels);
            pixels = (pixels & ~mask) | (value & mask);
            std::memcpy(row, &pixels, sizeof pixels);
            gfx::pixel_writes += glyph_row_pixels[rows[r]];
        }
        return;
    }
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            if (!(rows[r] & (0x80 >> c))) continue;
            long long x0, y0;
            if (vertical) {
                x0 = left + static_cast<long long>(r) * s;
                y0 = top_or_bottom - static_cast<long long>(c + 1) * s;
            } else {
                x0 = left + static_cast<long long>(c) * s;
                y0 = top_or_bottom + static_cast<long long>(r) * s;
            }
            for (long long y = y0; y < y0 + s; ++y)
                for (long long x = x0; x < x0 + s; ++x) gfx::plot(x, y, colour, COPY_PUT);
        }
    }
}

bool cell_visible(long long left, long long top, long long size) {
    return left + size > 0 && left < graphics_width && top + size > 0 && top < graphics_height;
}

}  // namespace

void settextstyle(int /*font*/, int direction, int charsize) {
    // Only the default font exists; any font number draws with it.
    gfx::attr().text_direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
    gfx::attr().text_size = std::clamp(charsize, 1, 10);
}

void settextjustify(int horizontal, int vertical) {
    if (horizontal < LEFT_TEXT || horizontal > RIGHT_TEXT || vertical < BOTTOM_TEXT || vertical > TOP_TEXT) {
        gfx::set_result(grError);
        return;
    }
    gfx::attr().text_horizontal = horizontal;
    gfx::attr().text_vertical = vertical;
}

int textwidth(const std::string& text) {
    // Saturates for texts too long for an int of pixels.
    const unsigned long long cell = 8ULL * static_cast<unsigned>(gfx::attr().text_size);
    const unsigned long long limit = INT_MAX;
    return text.size() > limit / cell ? INT_MAX : static_cast<int>(text.size() * cell);
}

int textheight(const std::string& /*text*/) { return 8 * gfx::attr().text_size; }

void outtextxy(int x, int y, const std::string& text) {
    display_list::add_text(x, y, text);
    const gfx::attributes& a = gfx::attr();
    const int s = a.text_size;
    const long long cell = 8LL * s;
    const long long w = static_cast<long long>(text.size()) * cell, h = cell;
    if (a.text_direction == HORIZ_DIR) {
        const long long left = x - (a.text_horizontal == CENTER_TEXT ? w / 2 : a.text_horizontal == RIGHT_TEXT ? w : 0);
        const long long top = y - (a.text_vertical == CENTER_TEXT ? h / 2 : a.text_vertical == BOTTOM_TEXT ? h : 0);
        for (std::size_t k = 0; k < text.size(); ++k) {
            const long long cx = left + static_cast<long long>(k) * cell;
            if (cell_visible(cx, top, cell)) glyph(static_cast<std::uint8_t>(text[k]), cx, top, s, false, a.colour);
        }
        core::drawn();
        return;
    }
    // Vertical text reads upwards. Across the text, left and right
    // justification both put it to the left of x and centring centres it on x;
    // callers that want it to the right of x add its height to x.
    const long long left = x - (a.text_horizontal == CENTER_TEXT ? h / 2 : h);
    const long long bottom = y + (a.text_vertical == CENTER_TEXT ? w / 2 : a.text_vertical == TOP_TEXT ? w : 0);
    for (std::size_t k = 0; k < text.size(); ++k) {
        const long long by = bottom - static_cast<long long>(k) * cell;
        if (cell_visible(left, by - cell, cell)) glyph(static_cast<std::uint8_t>(text[k]), left, by, s, true, a.colour);
    }
    core::drawn();
}

void outtext(const std::string& text) {
    gfx::attributes& a = gfx::attr();
    const long long x = std::clamp(a.x, -(1LL << 30), 1LL << 30), y = std::clamp(a.y, -(1LL << 30), 1LL << 30);
    outtextxy(static_cast<int>(x), static_cast<int>(y), text);
    // The current position advances over horizontal, left-justified text only.
    if (a.text_direction == HORIZ_DIR && a.text_horizontal == LEFT_TEXT) a.x += textwidth(text);
}

}  // namespace platform

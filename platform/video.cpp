// The video BIOS in software: mode, text screen memory, cursor, and the
// character services that work in both text and graphics modes.
#include "platform/video.h"

#include <algorithm>
#include <cstring>

#include "platform/core.h"
#include "platform/display_list.h"
#include "platform/fonts.h"
#include "platform/graphics.h"

namespace platform {

namespace {

int g_mode = mode_colour_text;
std::uint8_t g_text[text_memory_size];
int g_cursor_x = 0, g_cursor_y = 0;
int g_cursor_start = 6, g_cursor_end = 7;
// The character last written to each cell in graphics mode.
std::uint8_t g_graphics_chars[text_columns * text_rows];

constexpr int cell_height_graphics = 14;

bool is_text_mode(int mode) { return mode == mode_colour_text || mode == mode_mono_text; }

void blank_text() {
    for (int i = 0; i < text_memory_size; i += 2) {
        g_text[i] = ' ';
        g_text[i + 1] = 0x07;
    }
}

struct text_init {
    text_init() {
        blank_text();
        std::memset(g_graphics_chars, ' ', sizeof g_graphics_chars);
    }
} g_text_init;

}  // namespace

namespace core {
void reset_graphics_cells() { std::memset(g_graphics_chars, ' ', sizeof g_graphics_chars); }
const std::uint8_t* graphics_cells() { return g_graphics_chars; }
}  // namespace core

int video_mode() { return g_mode; }

void set_video_mode(int mode) {
    g_mode = mode & 0xFF;
    if (is_text_mode(g_mode)) {
        blank_text();
    } else {
        std::memset(core::pixel_buffer(), 0, graphics_width * graphics_height);
        core::reset_graphics_cells();
    }
    display_list::clear();
    g_cursor_x = g_cursor_y = 0;
}

std::uint8_t* text_memory() { return g_text; }

// The BIOS keeps row and column in a byte each. A value outside 0..255 is
// kept as 255, off the screen, so that a stray negative position neither
// shows the cursor nor lets a character write land in row or column 0.
void set_cursor_position(int x, int y) {
    g_cursor_x = x < 0 || x > 255 ? 255 : x;
    g_cursor_y = y < 0 || y > 255 ? 255 : y;
}
int cursor_x() { return g_cursor_x; }
int cursor_y() { return g_cursor_y; }

void set_cursor_shape(int start, int end) {
    g_cursor_start = start & 15;
    g_cursor_end = end & 15;
}
int cursor_shape_start() { return g_cursor_start; }
int cursor_shape_end() { return g_cursor_end; }

void bios_blank_window(int top, int left, int bottom, int right, std::uint8_t fill) {
    if (bottom < top || right < left) return;
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, text_rows - 1);
    right = std::min(right, text_columns - 1);
    if (bottom < top || right < left) return;
    if (is_text_mode(g_mode)) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                g_text[y * 160 + x * 2] = ' ';
                g_text[y * 160 + x * 2 + 1] = fill;
            }
        return;
    }
    std::uint8_t* pixels = core::pixel_buffer();
    const std::uint8_t colour = fill & 15;
    for (int py = top * cell_height_graphics; py < (bottom + 1) * cell_height_graphics; ++py)
        std::memset(pixels + py * graphics_width + left * 8, colour, (right - left + 1) * 8);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) g_graphics_chars[y * text_columns + x] = ' ';
    display_list::add_cell_blank(top, left, bottom, right, colour);
}

void bios_write_char(std::uint8_t character, std::uint8_t attr) {
    if (g_cursor_x >= text_columns || g_cursor_y >= text_rows) return;
    if (is_text_mode(g_mode)) {
        g_text[g_cursor_y * 160 + g_cursor_x * 2] = character;
        g_text[g_cursor_y * 160 + g_cursor_x * 2 + 1] = attr;
        return;
    }
    g_graphics_chars[g_cursor_y * text_columns + g_cursor_x] = character;
    std::uint8_t* pixels = core::pixel_buffer();
    const std::uint8_t colour = attr & 15;
    const bool exclusive_or = (attr & 0x80) != 0;
    const std::uint8_t* glyph = font_8x14[character];
    for (int r = 0; r < cell_height_graphics; ++r) {
        std::uint8_t* row = pixels + (g_cursor_y * cell_height_graphics + r) * graphics_width + g_cursor_x * 8;
        for (int b = 0; b < 8; ++b) {
            if (!(glyph[r] & (0x80 >> b))) continue;
            row[b] = exclusive_or ? (row[b] ^ colour) : colour;
        }
    }
    display_list::add_cell_char(g_cursor_x, g_cursor_y, character, colour, exclusive_or);
    core::drawn();
}

std::uint16_t bios_read_char() {
    if (g_cursor_x >= text_columns || g_cursor_y >= text_rows) return 0;
    if (is_text_mode(g_mode)) {
        const int at = g_cursor_y * 160 + g_cursor_x * 2;
        return static_cast<std::uint16_t>(g_text[at + 1] * 256 + g_text[at]);
    }
    return g_graphics_chars[g_cursor_y * text_columns + g_cursor_x];
}

}  // namespace platform

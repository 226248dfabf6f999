#include "platform/terminal_line_art.h"

#include <algorithm>
#include <cmath>

#include "platform/cp437.h"
#include "platform/fonts.h"
#include "platform/video.h"

namespace platform {

namespace {

constexpr int bios_cell_width = 8;
constexpr int bios_cell_height = 14;

// Bit of each dot of a Braille cell, by sub-block column and row.
constexpr std::uint8_t braille_bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// Splits n pixels into parts equal blocks, every pixel in exactly one block
// while there are at least as many pixels as blocks (else blocks repeat
// pixels so that none is empty). Block i is [first(i), last(i)).
struct blocks {
    int n, parts;
    int first(int i) const { return std::min(n - 1, static_cast<int>(static_cast<long long>(i) * n / parts)); }
    int last(int i) const { return std::max(first(i) + 1, static_cast<int>(static_cast<long long>(i + 1) * n / parts)); }
};

bool blank_code(std::uint8_t code) { return code == ' ' || code == 0 || code == 255; }

// Marks the pixels that the texts' own glyphs set, in their colour.
std::vector<std::uint8_t> text_pixels(const std::uint8_t* pixels, int width, int height,
                                      const std::vector<screen_text>& texts) {
    std::vector<std::uint8_t> mask;
    if (texts.empty()) return mask;
    mask.assign(static_cast<std::size_t>(width) * height, 0);
    for (const screen_text& t : texts) {
        for (std::size_t k = 0; k < t.chars.size(); ++k) {
            const std::uint8_t code = static_cast<std::uint8_t>(t.chars[k]);
            const int cx = t.left + static_cast<int>(k) * t.char_width;
            for (int dy = 0; dy < t.char_height; ++dy) {
                const int y = t.top + dy;
                if (y < 0 || y >= height) continue;
                for (int dx = 0; dx < t.char_width; ++dx) {
                    const int x = cx + dx;
                    if (x < 0 || x >= width) continue;
                    const std::size_t at = static_cast<std::size_t>(y) * width + x;
                    if ((pixels[at] & 15) == t.colour && glyph_pixel(t, code, dx, dy)) mask[at] = 1;
                }
            }
        }
    }
    return mask;
}

}  // namespace

bool glyph_pixel(const screen_text& t, std::uint8_t code, int dx, int dy) {
    const int column = dx * 8 / t.char_width;
    const int row = dy * t.glyph_rows / t.char_height;
    const std::uint8_t bits = t.glyph_rows == bios_cell_height ? font_8x14[code][row] : font_8x8[code][row & 7];
    return (bits & (0x80 >> column)) != 0;
}

std::vector<screen_text> bios_texts(const std::uint8_t* pixels, int width, const std::uint8_t* cells) {
    std::vector<screen_text> texts;
    for (int row = 0; row < text_rows; ++row) {
        screen_text* open = nullptr;
        int open_end = -1;  // the column after the open run's last character
        for (int column = 0; column < text_columns; ++column) {
            const std::uint8_t code = cells[row * text_columns + column];
            if (blank_code(code)) continue;
            screen_text probe;
            probe.char_width = bios_cell_width;
            probe.char_height = bios_cell_height;
            probe.glyph_rows = bios_cell_height;
            int colour = -1;
            bool shows = true;
            for (int dy = 0; dy < bios_cell_height && shows; ++dy)
                for (int dx = 0; dx < bios_cell_width && shows; ++dx) {
                    if (!glyph_pixel(probe, code, dx, dy)) continue;
                    const int v = pixels[(row * bios_cell_height + dy) * width + column * bios_cell_width + dx] & 15;
                    if (colour < 0) colour = v;
                    shows = v == colour;
                }
            if (!shows || colour <= 0) {
                open = nullptr;
                continue;
            }
            if (open && open->colour == colour && column - open_end <= 1) {
                if (column > open_end) open->chars += ' ';
            } else {
                probe.left = column * bios_cell_width;
                probe.top = row * bios_cell_height;
                probe.colour = colour;
                texts.push_back(probe);
                open = &texts.back();
            }
            open->chars += static_cast<char>(code);
            open_end = column + 1;
        }
    }
    return texts;
}

std::vector<symbol_cell> line_art_cells(const std::uint8_t* pixels, int width, int height,
                                        const std::uint8_t palette[16], int columns, int rows,
                                        const std::vector<screen_text>& texts) {
    std::vector<symbol_cell> cells(static_cast<std::size_t>(std::max(columns, 0)) * std::max(rows, 0),
                                   symbol_cell{U' ', 7, 0});
    if (columns <= 0 || rows <= 0 || width <= 0 || height <= 0) return cells;
    const std::vector<std::uint8_t> excluded = text_pixels(pixels, width, height, texts);
    const blocks across{width, columns * 2}, down{height, rows * 4};
    const int background = palette[0] & 15;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            int count[16] = {};
            for (int sy = 0; sy < 4; ++sy)
                for (int y = down.first(row * 4 + sy); y < down.last(row * 4 + sy); ++y)
                    for (int sx = 0; sx < 2; ++sx)
                        for (int x = across.first(column * 2 + sx); x < across.last(column * 2 + sx); ++x) {
                            const std::size_t at = static_cast<std::size_t>(y) * width + x;
                            if (excluded.empty() || !excluded[at]) ++count[palette[pixels[at] & 15] & 15];
                        }
            int paper = background;
            if (count[background] == 0)
                for (int c = 0; c < 16; ++c)
                    if (count[c] > count[paper]) paper = c;
            int ink = -1;
            for (int c = 0; c < 16; ++c)
                if (c != paper && count[c] > 0 && (ink < 0 || count[c] > count[ink])) ink = c;
            symbol_cell& cell = cells[static_cast<std::size_t>(row) * columns + column];
            if (ink < 0) {
                cell = {U' ', paper, paper};
                continue;
            }
            std::uint8_t dots = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 2; ++sx) {
                    bool set = false;
                    for (int y = down.first(row * 4 + sy); y < down.last(row * 4 + sy) && !set; ++y)
                        for (int x = across.first(column * 2 + sx); x < across.last(column * 2 + sx) && !set; ++x) {
                            const std::size_t at = static_cast<std::size_t>(y) * width + x;
                            set = (excluded.empty() || !excluded[at]) && (palette[pixels[at] & 15] & 15) != paper;
                        }
                    if (set) dots |= braille_bit[sy][sx];
                }
            cell = {braille_blank + dots, ink, paper};
        }
    }
    // The texts as characters, centred on where they were drawn, in the row
    // of their middle; blanks leave the dots beneath them.
    for (const screen_text& t : texts) {
        const int n = static_cast<int>(t.chars.size());
        if (n == 0) continue;
        const double middle_x = t.left + n * t.char_width / 2.0, middle_y = t.top + t.char_height / 2.0;
        const int row = static_cast<int>(std::floor(middle_y * rows / height));
        if (row < 0 || row >= rows) continue;
        int first = static_cast<int>(std::lround(middle_x * columns / width - n / 2.0));
        if (n <= columns) first = std::clamp(first, 0, columns - n);
        for (int k = 0; k < n; ++k) {
            const int column = first + k;
            const std::uint8_t code = static_cast<std::uint8_t>(t.chars[static_cast<std::size_t>(k)]);
            if (column < 0 || column >= columns || blank_code(code)) continue;
            symbol_cell& cell = cells[static_cast<std::size_t>(row) * columns + column];
            cell = {cp437_unicode[code], palette[t.colour & 15] & 15, cell.bg};
        }
    }
    return cells;
}

}  // namespace platform

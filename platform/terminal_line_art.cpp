#include "platform/terminal_line_art.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cp437.h"
#include "platform/display_list.h"
#include "platform/fonts.h"
#include "platform/graphics.h"

namespace platform {

namespace {

constexpr int bios_cell_height = 14;

// Bit of each dot of a Braille cell, by sub-block column and row.
constexpr std::uint8_t braille_bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// Splits n pixels into parts equal blocks, every pixel in exactly one block
// while there are at least as many pixels as blocks (else blocks repeat
// pixels so that none is empty). Block i is [first(i), last(i)).
struct blocks {
    int n, parts;
    int first(int i) const { return std::min(n - 1, static_cast<int>(static_cast<long long>(i) * n / parts)); }
    int last(int i) const {
        return std::max(first(i) + 1, static_cast<int>(static_cast<long long>(i + 1) * n / parts));
    }
};

bool blank_code(std::uint8_t code) { return code == ' ' || code == 0 || code == 255; }

// The font row of the glyph of code that pixel row dy of a character of t
// shows (bit 7 the leftmost column).
std::uint8_t glyph_row_bits(const screen_text& t, std::uint8_t code, int dy) {
    const int row = dy * t.glyph_rows / t.char_height;
    return t.glyph_rows == bios_cell_height ? font_8x14[code][row] : font_8x8[code][row & 7];
}

// Calls f(x, y) for each on-screen pixel the glyph of character k of t sets.
// The font row is looked up once per pixel row, and rows the glyph leaves
// empty are passed over.
template <typename F>
void for_each_glyph_pixel(const screen_text& t, std::size_t k, int width, int height, F f) {
    const std::uint8_t code = static_cast<std::uint8_t>(t.chars[k]);
    const int cx = t.left + static_cast<int>(k) * t.char_width;
    for (int dy = 0; dy < t.char_height; ++dy) {
        const int y = t.top + dy;
        if (y < 0 || y >= height) continue;
        const std::uint8_t bits = glyph_row_bits(t, code, dy);
        if (bits == 0) continue;
        for (int dx = 0; dx < t.char_width; ++dx) {
            const int x = cx + dx;
            if (x >= 0 && x < width && (bits & (0x80 >> (dx * 8 / t.char_width))) != 0) f(x, y);
        }
    }
}

// Where a text goes on the terminal: its row and the column of its first
// character; placed false when it does not go anywhere (nothing of it shows,
// or every row near it is taken by other texts) and stays dots.
struct placement {
    bool placed = false;
    int row = 0, first = 0;
    std::vector<bool> shown;  // per character: its glyph still shows
};

// Whether every pixel the glyph of character k sets still holds the text's
// colour (and there is at least one on the screen).
bool character_shows(const std::uint8_t* pixels, int width, int height, const screen_text& t, std::size_t k) {
    if (blank_code(static_cast<std::uint8_t>(t.chars[k]))) return false;
    bool all = true;
    int seen = 0;
    for_each_glyph_pixel(t, k, width, height, [&](int x, int y) {
        ++seen;
        all = all && (pixels[static_cast<std::size_t>(y) * width + x] & 15) == t.colour;
    });
    return all && seen > 0;
}

// Places the texts one after the other: centred on where they were drawn, in
// the row of their middle, or in the row above or below when that one is
// taken by an earlier text. Marks the glyph pixels of placed texts in mask.
std::vector<placement> place_texts(const std::uint8_t* pixels, int width, int height, int columns, int rows,
                                   const std::vector<screen_text>& texts, std::vector<std::uint8_t>& mask) {
    std::vector<placement> places(texts.size());
    if (texts.empty()) return places;
    mask.assign(static_cast<std::size_t>(width) * height, 0);
    std::vector<std::uint8_t> taken(static_cast<std::size_t>(columns) * rows, 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const screen_text& t = texts[i];
        placement& p = places[i];
        const int n = static_cast<int>(t.chars.size());
        int first_shown = -1, last_shown = -1;
        for (int k = 0; k < n; ++k) {
            p.shown.push_back(character_shows(pixels, width, height, t, static_cast<std::size_t>(k)));
            if (p.shown.back()) {
                if (first_shown < 0) first_shown = k;
                last_shown = k;
            }
        }
        if (first_shown < 0) continue;
        const double middle_x = t.left + n * t.char_width / 2.0, middle_y = t.top + t.char_height / 2.0;
        p.first = static_cast<int>(std::lround(middle_x * columns / width - n / 2.0));
        if (n <= columns) p.first = std::clamp(p.first, 0, columns - n);
        const int c0 = std::max(0, p.first + first_shown), c1 = std::min(columns - 1, p.first + last_shown);
        if (c0 > c1) continue;
        const double exact_row = middle_y * rows / height - 0.5;  // in rows, 0 at the first row's middle
        const int nearest = static_cast<int>(std::lround(exact_row));
        const int other = exact_row > nearest ? nearest + 1 : nearest - 1;
        for (int row : {nearest, other, 2 * nearest - other}) {
            if (row < 0 || row >= rows) continue;
            unsigned char* line = taken.data() + static_cast<std::size_t>(row) * columns;
            if (std::any_of(line + c0, line + c1 + 1, [](unsigned char c) { return c != 0; })) continue;
            std::fill(line + c0, line + c1 + 1, 1);
            p.placed = true;
            p.row = row;
            break;
        }
        if (!p.placed) continue;
        for (int k = first_shown; k <= last_shown; ++k)
            if (p.shown[static_cast<std::size_t>(k)])
                for_each_glyph_pixel(t, static_cast<std::size_t>(k), width, height,
                                     [&](int x, int y) { mask[static_cast<std::size_t>(y) * width + x] = 1; });
    }
    return places;
}

// Whether any of n pixels holds another palette entry (low four bits) than
// entry, leaving out those marked 1 in text when it is given; eight pixels
// at a time.
bool other_entries(const std::uint8_t* pixels, const std::uint8_t* text, int n, unsigned entry) {
    constexpr std::uint64_t low_bits = 0x0F0F0F0F0F0F0F0Full;
    const std::uint64_t wanted = entry * 0x0101010101010101ull;
    std::uint64_t differing = 0;
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, pixels + x, 8);
        std::uint64_t differ = (eight ^ wanted) & low_bits;
        if (text) {
            std::uint64_t marks;  // bytes of 0 or 1: times 0xFF, bytes of 0 or 0xFF
            std::memcpy(&marks, text + x, 8);
            differ &= ~(marks * 0xFF);
        }
        differing |= differ;
    }
    for (; x < n; ++x)
        if (!text || !text[x]) differing |= (pixels[x] ^ entry) & 15u;
    return differing != 0;
}

}  // namespace

std::vector<screen_text> texts_of_picture() {
    std::vector<screen_text> texts;
    for (const picture_text& text : display_texts()) {
        const draw_op& op = text.op;
        screen_text t;
        t.colour = op.colour & 15;
        t.chars = std::string(text.chars);
        const int n = static_cast<int>(t.chars.size());
        if (op.kind == draw_kind::text) {
            if (op.text_direction != HORIZ_DIR || op.text_size > 2) continue;
            const int size = 8 * op.text_size;
            t.char_width = t.char_height = size;
            t.glyph_rows = 8;
            t.left = op.x - (op.text_horizontal == CENTER_TEXT  ? n * size / 2
                             : op.text_horizontal == RIGHT_TEXT ? n * size
                                                                : 0);
            t.top = op.y - (op.text_vertical == CENTER_TEXT ? size / 2 : op.text_vertical == BOTTOM_TEXT ? size : 0);
        } else if (op.kind == draw_kind::cell_text) {
            if (op.mode == XOR_PUT) continue;
            t.char_width = 8;
            t.char_height = t.glyph_rows = 14;
            t.left = op.x * t.char_width;
            t.top = op.y * t.char_height;
        } else {
            continue;
        }
        texts.push_back(std::move(t));
    }
    return texts;
}

bool glyph_pixel(const screen_text& t, std::uint8_t code, int dx, int dy) {
    return (glyph_row_bits(t, code, dy) & (0x80 >> (dx * 8 / t.char_width))) != 0;
}

std::vector<symbol_cell> line_art_cells(const std::uint8_t* pixels, int width, int height,
                                        const std::uint8_t palette[16], int columns, int rows,
                                        const std::vector<screen_text>& texts, line_art_cache* cache) {
    std::vector<symbol_cell> cells(static_cast<std::size_t>(std::max(columns, 0)) * std::max(rows, 0),
                                   symbol_cell{U' ', 7, 0});
    if (columns <= 0 || rows <= 0 || width <= 0 || height <= 0) return cells;
    std::vector<std::uint8_t> excluded;
    const std::vector<placement> places = place_texts(pixels, width, height, columns, rows, texts, excluded);
    // The pixel ranges of the dot columns and dot rows, worked out once.
    const blocks across{width, columns * 2}, down{height, rows * 4};
    std::vector<int> x_first(static_cast<std::size_t>(columns) * 2), x_last(x_first.size());
    std::vector<int> y_first(static_cast<std::size_t>(rows) * 4), y_last(y_first.size());
    for (std::size_t i = 0; i < x_first.size(); ++i) {
        x_first[i] = across.first(static_cast<int>(i));
        x_last[i] = across.last(static_cast<int>(i));
    }
    for (std::size_t i = 0; i < y_first.size(); ++i) {
        y_first[i] = down.first(static_cast<int>(i));
        y_last[i] = down.last(static_cast<int>(i));
    }
    std::uint8_t colour_of[16];
    for (int i = 0; i < 16; ++i) colour_of[i] = static_cast<std::uint8_t>(palette[i] & 15);
    const int background = colour_of[0];
    const std::size_t pixel_count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The cache serves while the geometry, the colours and the text pixels
    // are those of its frame; then a cell whose pixels are unchanged keeps
    // its cell.
    const bool cached = cache && cache->width == width && cache->height == height && cache->columns == columns &&
                        cache->rows == rows && std::equal(colour_of, colour_of + 16, cache->palette) &&
                        cache->pixels.size() == pixel_count && cache->excluded == excluded &&
                        cache->dots.size() == cells.size();
    const auto unchanged = [&](int row, int column) {
        const int x0 = x_first[static_cast<std::size_t>(column) * 2];
        const int x1 = x_last[static_cast<std::size_t>(column) * 2 + 1];
        for (int y = y_first[static_cast<std::size_t>(row) * 4]; y < y_last[static_cast<std::size_t>(row) * 4 + 3];
             ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x0);
            if (std::memcmp(pixels + at, cache->pixels.data() + at, static_cast<std::size_t>(x1 - x0)) != 0)
                return false;
        }
        return true;
    };
    // The palette entry every pixel of the cell holds, texts' pixels aside
    // (-1 when they differ, or when the cell's first pixel is a text's). Such
    // a cell is blank in that entry's colour, as the counting pass below
    // would find, and most cells of a picture are.
    const auto uniform_entry = [&](int row, int column) {
        const int x0 = x_first[static_cast<std::size_t>(column) * 2];
        const int span = x_last[static_cast<std::size_t>(column) * 2 + 1] - x0;
        const int y0 = y_first[static_cast<std::size_t>(row) * 4];
        const std::size_t first = static_cast<std::size_t>(y0) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(x0);
        if (!excluded.empty() && excluded[first]) return -1;
        const unsigned entry = pixels[first] & 15u;
        for (int y = y0; y < y_last[static_cast<std::size_t>(row) * 4 + 3]; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x0);
            if (other_entries(pixels + at, excluded.empty() ? nullptr : excluded.data() + at, span, entry)) return -1;
        }
        return static_cast<int>(entry);
    };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                                      static_cast<std::size_t>(column);
            if (cached && unchanged(row, column)) {
                cells[index] = cache->dots[index];
                continue;
            }
            if (const int entry = uniform_entry(row, column); entry >= 0) {
                cells[index] = {U' ', colour_of[entry], colour_of[entry]};
                continue;
            }
            // One pass over the cell's pixels: how many of each colour, and
            // which colours each sub-block holds.
            int count[16] = {};
            std::uint16_t present[4][2] = {};
            for (int sy = 0; sy < 4; ++sy) {
                const std::size_t dy = static_cast<std::size_t>(row) * 4 + static_cast<std::size_t>(sy);
                for (int y = y_first[dy]; y < y_last[dy]; ++y) {
                    const std::size_t line = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                    for (int sx = 0; sx < 2; ++sx) {
                        const std::size_t dx = static_cast<std::size_t>(column) * 2 + static_cast<std::size_t>(sx);
                        std::uint16_t mask = 0;
                        for (int x = x_first[dx]; x < x_last[dx]; ++x) {
                            const std::size_t at = line + static_cast<std::size_t>(x);
                            if (!excluded.empty() && excluded[at]) continue;
                            const int c = colour_of[pixels[at] & 15];
                            ++count[c];
                            mask = static_cast<std::uint16_t>(mask | (1u << c));
                        }
                        present[sy][sx] = static_cast<std::uint16_t>(present[sy][sx] | mask);
                    }
                }
            }
            int paper = background;
            if (count[background] == 0)
                for (int c = 0; c < 16; ++c)
                    if (count[c] > count[paper]) paper = c;
            int ink = -1;
            for (int c = 0; c < 16; ++c)
                if (c != paper && count[c] > 0 && (ink < 0 || count[c] > count[ink])) ink = c;
            symbol_cell& cell = cells[index];
            if (ink < 0) {
                cell = {U' ', paper, paper};
                continue;
            }
            std::uint8_t dots = 0;
            const unsigned not_paper = ~(1u << paper);
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 2; ++sx)
                    if (present[sy][sx] & not_paper) dots |= braille_bit[sy][sx];
            cell = {braille_blank + dots, ink, paper};
        }
    }
    if (cache) {
        cache->width = width;
        cache->height = height;
        cache->columns = columns;
        cache->rows = rows;
        std::copy(colour_of, colour_of + 16, cache->palette);
        cache->pixels.assign(pixels, pixels + pixel_count);
        cache->excluded = excluded;
        cache->dots = cells;
    }
    // The texts as characters. A blank between two characters is a blank
    // cell, so that a label drawn across a line ("80 ms" on its scale bar)
    // reads as one; characters drawn over since, and blanks at the ends,
    // leave the dots beneath them.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const placement& p = places[i];
        if (!p.placed) continue;
        const screen_text& t = texts[i];
        const auto first_shown = std::find(p.shown.begin(), p.shown.end(), true) - p.shown.begin();
        const auto last_shown = p.shown.rend() - std::find(p.shown.rbegin(), p.shown.rend(), true) - 1;
        for (auto k = first_shown; k <= last_shown; ++k) {
            const int column = p.first + static_cast<int>(k);
            const std::uint8_t code = static_cast<std::uint8_t>(t.chars[static_cast<std::size_t>(k)]);
            if (column < 0 || column >= columns) continue;
            symbol_cell& cell = cells[static_cast<std::size_t>(p.row) * columns + column];
            if (p.shown[static_cast<std::size_t>(k)])
                cell = {cp437_unicode[code], palette[t.colour & 15] & 15, cell.bg};
            else if (blank_code(code))
                cell = {U' ', cell.bg, cell.bg};
        }
    }
    return cells;
}

}  // namespace platform

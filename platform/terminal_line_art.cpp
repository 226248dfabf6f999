#include "platform/terminal_line_art.h"

#include <algorithm>
#include <array>
#include <bit>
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

// Calls f(x0, x1, y) for each run of on-screen pixels x0 .. x1 - 1 of row y
// that the glyph of character k of t sets. Pixel column dx of a character
// shows font column dx * 8 / char_width, so font column c covers the pixel
// columns from ceil(c * char_width / 8) up to the next one's; the font row is
// looked up once per pixel row, and rows the glyph leaves empty are passed
// over.
template <typename F>
void for_each_glyph_run(const screen_text& t, std::size_t k, int width, int height, F f) {
    if (t.char_width <= 0) return;
    const std::uint8_t code = static_cast<std::uint8_t>(t.chars[k]);
    const int cx = t.left + static_cast<int>(k) * t.char_width;
    int column_start[9];
    for (int c = 0; c <= 8; ++c) column_start[c] = (c * t.char_width + 7) / 8;
    for (int dy = 0; dy < t.char_height; ++dy) {
        const int y = t.top + dy;
        if (y < 0 || y >= height) continue;
        unsigned bits = glyph_row_bits(t, code, dy);
        while (bits != 0) {
            const int c0 = std::countl_zero(static_cast<std::uint8_t>(bits));
            int c1 = c0 + 1;
            while (c1 < 8 && (bits & (0x80u >> c1)) != 0) ++c1;
            bits &= ~((0xFFu >> c0) & ~(0xFFu >> c1));  // font columns c0 .. c1 - 1 done
            const int x0 = std::max(0, cx + column_start[c0]), x1 = std::min(width, cx + column_start[c1]);
            if (x0 < x1) f(x0, x1, y);
        }
    }
}

// One bit per pixel of a width x height screen, each row in whole words.
class pixel_bits {
public:
    void reset(int width, int height) {
        words_per_row_ = (static_cast<std::size_t>(width) + 63) / 64;
        words_.assign(words_per_row_ * static_cast<std::size_t>(height), 0);
    }
    bool empty() const { return words_.empty(); }
    // Pixels x0 .. x1 - 1 of row y.
    void set(int x0, int x1, int y) {
        std::uint64_t* row = words_.data() + static_cast<std::size_t>(y) * words_per_row_;
        for (int x = x0; x < x1;) {
            const int bit = x & 63, n = std::min(64 - bit, x1 - x);
            const std::uint64_t run = n == 64 ? ~0ull : ((1ull << n) - 1) << bit;
            row[x >> 6] |= run;
            x += n;
        }
    }
    // Pixels x .. x + 7 of row y where bits has a bit set, bit 7 for x.
    void set_eight(int x, int y, std::uint8_t bits) {
        std::uint64_t* row = words_.data() + static_cast<std::size_t>(y) * words_per_row_;
        std::uint64_t lowest_first = 0;  // bit i for pixel x + i
        for (int i = 0; i < 8; ++i)
            if ((bits & (0x80u >> i)) != 0) lowest_first |= 1ull << i;
        const int shift = x & 63;
        row[x >> 6] |= lowest_first << shift;
        if (shift > 56) row[(x >> 6) + 1] |= lowest_first >> (64 - shift);
    }
    bool test(int x, int y) const {
        return (words_[static_cast<std::size_t>(y) * words_per_row_ + (static_cast<std::size_t>(x) >> 6)] >> (x & 63) &
                1) != 0;
    }

private:
    std::size_t words_per_row_ = 0;
    std::vector<std::uint64_t> words_;
};

// Where a text goes on the terminal: its row and the column of its first
// character; placed false when it does not go anywhere (nothing of it shows,
// or every row near it is taken by other texts) and stays dots.
struct placement {
    bool placed = false;
    int row = 0, first = 0;
    std::vector<bool> shown;  // per character: its glyph still shows
};

// A box of pixels x0 .. x1 - 1, y0 .. y1 - 1.
struct pixel_box {
    int x0, x1, y0, y1;
};

// Whether every pixel the glyph of character k sets still holds the text's
// colour (and there is at least one on the screen).
// For a glyph row's bits (bit 7 the leftmost column): eight bytes, the
// first for the leftmost pixel, 0xFF where the bit is set.
constexpr std::array<std::uint64_t, 256> glyph_byte_masks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (int i = 0; i < 8; ++i)
            if ((bits & (0x80u >> i)) != 0) masks[bits] |= 0xFFull << (8 * i);
    return masks;
}();

// Whether character k of t is eight pixels wide and wholly within the
// screen's columns: its rows are then eight pixels of one load each.
bool eight_wide_on_screen(const screen_text& t, std::size_t k, int width) {
    const long long cx = static_cast<long long>(t.left) + static_cast<long long>(k) * t.char_width;
    return t.char_width == 8 && cx >= 0 && cx + 8 <= width;
}

// Whether every pixel the glyph of character k sets still holds the text's
// colour (and there is at least one on the screen).
bool character_shows(const std::uint8_t* pixels, int width, int height, const screen_text& t, std::size_t k) {
    const std::uint8_t code = static_cast<std::uint8_t>(t.chars[k]);
    if (blank_code(code)) return false;
    bool all = true, seen = false;
    if (eight_wide_on_screen(t, k, width)) {
        const std::size_t cx = static_cast<std::size_t>(t.left) + k * 8;
        const std::uint64_t wanted = static_cast<std::uint64_t>(t.colour & 15) * 0x0101010101010101ull;
        for (int dy = 0; dy < t.char_height && all; ++dy) {
            const int y = t.top + dy;
            if (y < 0 || y >= height) continue;
            const std::uint8_t bits = glyph_row_bits(t, code, dy);
            if (bits == 0) continue;
            seen = true;
            std::uint64_t eight;
            std::memcpy(&eight, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + cx, 8);
            // A colour outside 0..15 is held by no pixel.
            all = t.colour >= 0 && t.colour < 16 &&
                  ((eight ^ wanted) & 0x0F0F0F0F0F0F0F0Full & glyph_byte_masks[bits]) == 0;
        }
        return all && seen;
    }
    for_each_glyph_run(t, k, width, height, [&](int x0, int x1, int y) {
        seen = true;
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = x0; x < x1; ++x) all = all && (row[x] & 15) == t.colour;
    });
    return all && seen;
}

// Marks the pixels the glyph of character k of t sets in mask; returns their
// box (empty when none is on the screen).
pixel_box mark_glyph(const screen_text& t, std::size_t k, int width, int height, pixel_bits& mask) {
    pixel_box box{width, 0, height, 0};
    if (eight_wide_on_screen(t, k, width)) {
        const std::uint8_t code = static_cast<std::uint8_t>(t.chars[k]);
        const int cx = t.left + static_cast<int>(k) * 8;
        for (int dy = 0; dy < t.char_height; ++dy) {
            const int y = t.top + dy;
            if (y < 0 || y >= height) continue;
            const std::uint8_t bits = glyph_row_bits(t, code, dy);
            if (bits == 0) continue;
            mask.set_eight(cx, y, bits);
            box = {std::min(box.x0, cx + std::countl_zero(bits)), std::max(box.x1, cx + 8 - std::countr_zero(bits)),
                   std::min(box.y0, y), std::max(box.y1, y + 1)};
        }
        return box;
    }
    for_each_glyph_run(t, k, width, height, [&](int x0, int x1, int y) {
        mask.set(x0, x1, y);
        box = {std::min(box.x0, x0), std::max(box.x1, x1), std::min(box.y0, y), std::max(box.y1, y + 1)};
    });
    return box;
}

// Places the texts one after the other: centred on where they were drawn, in
// the row of their middle, or in the row above or below when that one is
// taken by an earlier text. Marks the glyph pixels of placed texts in mask,
// and adds the box of each marked glyph to boxes.
std::vector<placement> place_texts(const std::uint8_t* pixels, int width, int height, int columns, int rows,
                                   const std::vector<screen_text>& texts, pixel_bits& mask,
                                   std::vector<pixel_box>& boxes) {
    std::vector<placement> places(texts.size());
    if (texts.empty()) return places;
    mask.reset(width, height);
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
        for (int k = first_shown; k <= last_shown; ++k) {
            if (!p.shown[static_cast<std::size_t>(k)]) continue;
            const pixel_box box = mark_glyph(t, static_cast<std::size_t>(k), width, height, mask);
            if (box.x0 < box.x1) boxes.push_back(box);
        }
    }
    return places;
}

// Whether any of n pixels holds another palette entry (low four bits) than
// entry; eight pixels at a time.
bool other_entries(const std::uint8_t* pixels, int n, unsigned entry) {
    constexpr std::uint64_t low_bits = 0x0F0F0F0F0F0F0F0Full;
    const std::uint64_t wanted = entry * 0x0101010101010101ull;
    std::uint64_t differing = 0;
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, pixels + x, 8);
        differing |= (eight ^ wanted) & low_bits;
    }
    for (; x < n; ++x) differing |= (pixels[x] ^ entry) & 15u;
    return differing != 0;
}

// Compares the pixels with the cache's and makes the cache's the same: per
// pixel row, a bit for each group of eight pixels (x / 8) that differed.
// Returns the words of those bits, words_per_row for each row.
std::vector<std::uint64_t> changed_groups(const std::uint8_t* pixels, std::uint8_t* kept, int width, int height,
                                          std::size_t words_per_row) {
    std::vector<std::uint64_t> changed(words_per_row * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const std::size_t line = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const std::uint8_t* now = pixels + line;
        std::uint8_t* then = kept + line;
        std::uint64_t* bits = changed.data() + static_cast<std::size_t>(y) * words_per_row;
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, now + x, 8);
            std::memcpy(&b, then + x, 8);
            if (a == b) continue;
            std::memcpy(then + x, &a, 8);
            bits[x >> 9] |= 1ull << ((x >> 3) & 63);
        }
        if (x < width && std::memcmp(now + x, then + x, static_cast<std::size_t>(width - x)) != 0) {
            std::memcpy(then + x, now + x, static_cast<std::size_t>(width - x));
            bits[x >> 9] |= 1ull << ((x >> 3) & 63);
        }
    }
    return changed;
}

// Whether any of the bits first .. last (inclusive) is set.
bool any_bit(const std::uint64_t* words, int first, int last) {
    for (int g = first; g <= last; ++g)
        if ((words[g >> 6] >> (g & 63) & 1) != 0) return true;
    return false;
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
        } else {
            if (op.mode == XOR_PUT) continue;
            t.char_width = 8;
            t.char_height = t.glyph_rows = 14;
            t.left = op.x * t.char_width;
            t.top = op.y * t.char_height;
        }
        texts.push_back(std::move(t));
    }
    return texts;
}

bool glyph_pixel(const screen_text& t, std::uint8_t code, int dx, int dy) {
    return (glyph_row_bits(t, code, dy) & (0x80 >> (dx * 8 / t.char_width))) != 0;
}

bool line_art_cache::holds(const std::uint8_t* frame, std::size_t count, const std::uint8_t frame_palette[16]) const {
    for (int i = 0; i < 16; ++i)
        if ((frame_palette[i] & 15) != palette[i]) return false;
    return pixels.size() == count && (count == 0 || std::memcmp(frame, pixels.data(), count) == 0);
}

std::vector<symbol_cell> line_art_cells(const std::uint8_t* pixels, int width, int height,
                                        const std::uint8_t palette[16], int columns, int rows,
                                        const std::vector<screen_text>& texts, line_art_cache* cache) {
    std::vector<symbol_cell> cells(static_cast<std::size_t>(std::max(columns, 0)) * std::max(rows, 0),
                                   symbol_cell{U' ', 7, 0});
    if (columns <= 0 || rows <= 0 || width <= 0 || height <= 0) return cells;
    pixel_bits excluded;
    std::vector<pixel_box> glyph_boxes;
    const std::vector<placement> places = place_texts(pixels, width, height, columns, rows, texts, excluded,
                                                      glyph_boxes);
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
    // Cell (row, column) covers the pixels from (left(column), top(row)) up
    // to (right(column), bottom(row)); all four grow with their argument.
    const auto left = [&](int column) { return x_first[static_cast<std::size_t>(column) * 2]; };
    const auto right = [&](int column) { return x_last[static_cast<std::size_t>(column) * 2 + 1]; };
    const auto top = [&](int row) { return y_first[static_cast<std::size_t>(row) * 4]; };
    const auto bottom = [&](int row) { return y_last[static_cast<std::size_t>(row) * 4 + 3]; };
    // The first of 0 .. n - 1 for which holds is true (n when none is); it
    // stays true for every later one.
    const auto first_where = [](int n, auto holds) {
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (holds(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // The cells that meet the box of a glyph whose pixels were left out of
    // the dots; no other cell holds such a pixel.
    const std::size_t cell_count = cells.size();
    std::vector<std::uint8_t> text_cells(cell_count, 0);
    for (const pixel_box& box : glyph_boxes) {
        const int c0 = first_where(columns, [&](int c) { return right(c) > box.x0; });
        const int c1 = first_where(columns, [&](int c) { return left(c) >= box.x1; });
        const int r0 = first_where(rows, [&](int r) { return bottom(r) > box.y0; });
        const int r1 = first_where(rows, [&](int r) { return top(r) >= box.y1; });
        for (int r = r0; r < r1; ++r)
            std::fill_n(text_cells.begin() + static_cast<std::ptrdiff_t>(r) * columns + c0, std::max(0, c1 - c0), 1);
    }
    std::uint8_t colour_of[16];
    for (int i = 0; i < 16; ++i) colour_of[i] = static_cast<std::uint8_t>(palette[i] & 15);
    const int background = colour_of[0];
    const std::size_t pixel_count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The cache serves while the geometry and the colours are those of its
    // frame; then a cell whose pixels are unchanged, and that holds no text
    // pixels now or in the cached frame, keeps its cell. Changes are found
    // in groups of eight pixels of a row: a cell is worked out again when a
    // group it reaches into changed in one of its rows.
    const bool cached = cache && cache->width == width && cache->height == height && cache->columns == columns &&
                        cache->rows == rows && std::equal(colour_of, colour_of + 16, cache->palette) &&
                        cache->pixels.size() == pixel_count && cache->dots.size() == cell_count &&
                        cache->text_cells.size() == cell_count;
    const std::size_t group_words = (static_cast<std::size_t>(width + 7) / 8 + 63) / 64;
    std::vector<std::uint64_t> changed;
    if (cached) changed = changed_groups(pixels, cache->pixels.data(), width, height, group_words);
    std::vector<std::uint64_t> band(group_words);  // the groups that changed in the rows of one row of cells
    for (int row = 0; row < rows; ++row) {
        if (cached) {
            std::fill(band.begin(), band.end(), 0);
            for (int y = top(row); y < bottom(row); ++y)
                for (std::size_t w = 0; w < group_words; ++w)
                    band[w] |= changed[static_cast<std::size_t>(y) * group_words + w];
        }
        for (int column = 0; column < columns; ++column) {
            const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                                      static_cast<std::size_t>(column);
            const int x0 = left(column), x1 = right(column);
            const bool text_here = text_cells[index] != 0;
            if (cached && !text_here && cache->text_cells[index] == 0 &&
                !any_bit(band.data(), x0 >> 3, (x1 - 1) >> 3)) {
                cells[index] = cache->dots[index];
                continue;
            }
            // A cell without text pixels whose pixels all hold one palette
            // entry is blank in that entry's colour, as the counting pass
            // below would find, and most cells of a picture are.
            if (!text_here) {
                const unsigned entry = pixels[static_cast<std::size_t>(top(row)) * static_cast<std::size_t>(width) +
                                              static_cast<std::size_t>(x0)] &
                                       15u;
                bool uniform = true;
                for (int y = top(row); uniform && y < bottom(row); ++y)
                    uniform = !other_entries(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                 static_cast<std::size_t>(x0),
                                             x1 - x0, entry);
                if (uniform) {
                    cells[index] = {U' ', colour_of[entry], colour_of[entry]};
                    continue;
                }
            }
            // One pass over the cell's pixels (those of texts left out): how
            // many of each colour, and which colours each sub-block holds.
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
                            if (text_here && excluded.test(x, y)) continue;
                            const int c = colour_of[pixels[line + static_cast<std::size_t>(x)] & 15];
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
        if (!cached) cache->pixels.assign(pixels, pixels + pixel_count);
        cache->text_cells = std::move(text_cells);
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

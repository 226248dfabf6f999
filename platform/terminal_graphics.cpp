#include "platform/terminal_graphics.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/cp437.h"
#include "platform/fonts.h"

namespace platform {

namespace {

constexpr int glyph_width = 8;
constexpr int glyph_height = 14;

using glyph_bits = std::array<std::uint8_t, glyph_height>;

// The characters of the 8 x 14 font by their bitmaps, so that text the
// program wrote on the graphics screen reads as text where one terminal cell
// covers exactly one character cell. Blank and solid glyphs are left to the
// symbols; of glyphs drawn alike the printable ASCII one wins.
const std::map<glyph_bits, std::uint8_t>& glyphs_by_bitmap() {
    static const std::map<glyph_bits, std::uint8_t> table = [] {
        std::map<glyph_bits, std::uint8_t> t;
        auto add = [&t](int code) {
            glyph_bits bits;
            std::memcpy(bits.data(), font_8x14[code], glyph_height);
            const bool blank = std::all_of(bits.begin(), bits.end(), [](std::uint8_t b) { return b == 0; });
            const bool solid = std::all_of(bits.begin(), bits.end(), [](std::uint8_t b) { return b == 0xFF; });
            if (!blank && !solid) t.emplace(bits, static_cast<std::uint8_t>(code));
        };
        for (int code = 33; code < 127; ++code) add(code);
        for (int code = 1; code < 256; ++code) add(code);
        return t;
    }();
    return table;
}

int colour_distance(std::uint32_t packed, const rgb& c) {
    const int r = static_cast<int>((packed >> 16) & 0xFF) - c.r;
    const int g = static_cast<int>((packed >> 8) & 0xFF) - c.g;
    const int b = static_cast<int>(packed & 0xFF) - c.b;
    return r * r + g * g + b * b;
}

ChafaSymbolMap* symbol_map() {
    ChafaSymbolMap* map = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(map, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                                                   CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_QUAD |
                                                                   CHAFA_SYMBOL_TAG_HALF));
    return map;
}

}  // namespace

bool choose_graphics_output(const std::string& requested, graphics_output& out, std::string& why) {
    if (requested == "symbols") {
        out = graphics_output::symbols;
        return true;
    }
    if (requested == "sixel") {
        out = graphics_output::sixel;
        return true;
    }
    if (requested == "kitty") {
        out = graphics_output::kitty;
        return true;
    }
    if (!requested.empty() && requested != "auto") {
        why = "unknown graphics output \"" + requested + "\" (use symbols, sixel or kitty)";
        return false;
    }
    out = graphics_output::symbols;
    const char* term = std::getenv("TERM");
    const bool multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr ||
                             (term && (std::strncmp(term, "screen", 6) == 0 || std::strncmp(term, "tmux", 4) == 0));
    if (multiplexer) return true;
    gchar** envp = g_get_environ();
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
    g_strfreev(envp);
    if (info) {
        if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
            out = graphics_output::kitty;
        else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
            out = graphics_output::sixel;
        chafa_term_info_unref(info);
    }
    return true;
}

// chafa works in our own thread: a frame's whole cost is then seen by the
// presentation pacing, and no pool of threads competes with the program's
// run for the processor between frames.
graphics_renderer::graphics_renderer() { chafa_set_n_threads(1); }
graphics_renderer::~graphics_renderer() = default;

void graphics_renderer::fill_rgba(const std::uint8_t* pixels, int width, int height,
                                  const std::uint8_t palette[16]) {
    rgba_.resize(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t* p = rgba_.data();
    for (int i = 0; i < width * height; ++i, p += 4) {
        const rgb& c = pc_colours[palette[pixels[i] & 15] & 15];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
    }
}

std::vector<symbol_cell> graphics_renderer::symbols(const std::uint8_t* pixels, int width, int height,
                                                    const std::uint8_t palette[16], int columns, int rows) {
    std::vector<symbol_cell> cells(static_cast<std::size_t>(columns) * rows, symbol_cell{U' ', 7, 0});
    if (columns <= 0 || rows <= 0) return cells;
    fill_rgba(pixels, width, height, palette);

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    ChafaSymbolMap* map = symbol_map();
    chafa_canvas_config_set_symbol_map(config, map);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), width, height, width * 4);

    const bool one_cell_per_glyph = columns * glyph_width == width && rows * glyph_height == height;
    for (int row = 0; row < rows; ++row) {
        const int y0 = row * height / rows, y1 = std::max(y0 + 1, (row + 1) * height / rows);
        for (int col = 0; col < columns; ++col) {
            const int x0 = col * width / columns, x1 = std::max(x0 + 1, (col + 1) * width / columns);
            // The two commonest pixel values of the cell: its colours, exact.
            int count[16] = {};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) ++count[pixels[y * width + x] & 15];
            int first = 0, second = -1;
            for (int i = 1; i < 16; ++i)
                if (count[i] > count[first]) first = i;
            for (int i = 0; i < 16; ++i)
                if (i != first && count[i] > 0 && (second < 0 || count[i] > count[second])) second = i;
            symbol_cell& cell = cells[static_cast<std::size_t>(row) * columns + col];
            auto colour_of = [&](int index) { return palette[index] & 15; };
            if (second < 0) {
                cell = {U' ', colour_of(first), colour_of(first)};
                continue;
            }
            if (one_cell_per_glyph && count[first] + count[second] == glyph_width * glyph_height) {
                glyph_bits ink_first{}, ink_second{};
                for (int y = 0; y < glyph_height; ++y)
                    for (int x = 0; x < glyph_width; ++x) {
                        const int v = pixels[(y0 + y) * width + x0 + x] & 15;
                        (v == first ? ink_first : ink_second)[y] |= static_cast<std::uint8_t>(0x80 >> x);
                    }
                const auto& glyphs = glyphs_by_bitmap();
                if (auto it = glyphs.find(ink_second); it != glyphs.end()) {
                    cell = {cp437_unicode[it->second], colour_of(second), colour_of(first)};
                    continue;
                }
                if (auto it = glyphs.find(ink_first); it != glyphs.end()) {
                    cell = {cp437_unicode[it->second], colour_of(first), colour_of(second)};
                    continue;
                }
            }
            // chafa's symbol, with the cell's two colours given to its ink
            // and paper in the way that fits chafa's own colours best.
            gint fg = 0, bg = 0;
            chafa_canvas_get_colors_at(canvas, col, row, &fg, &bg);
            const std::uint32_t cfg = static_cast<std::uint32_t>(fg), cbg = static_cast<std::uint32_t>(bg);
            const rgb& a = pc_colours[colour_of(first)];
            const rgb& b = pc_colours[colour_of(second)];
            const bool first_is_ink =
                colour_distance(cfg, a) + colour_distance(cbg, b) < colour_distance(cfg, b) + colour_distance(cbg, a);
            const gunichar symbol = chafa_canvas_get_char_at(canvas, col, row);
            if (first_is_ink)
                cell = {static_cast<char32_t>(symbol), colour_of(first), colour_of(second)};
            else
                cell = {static_cast<char32_t>(symbol), colour_of(second), colour_of(first)};
        }
    }
    chafa_canvas_unref(canvas);
    chafa_symbol_map_unref(map);
    chafa_canvas_config_unref(config);
    return cells;
}

std::string graphics_renderer::image(graphics_output kind, const std::uint8_t* pixels, int width, int height,
                                     const std::uint8_t palette[16], int columns, int rows, int cell_width,
                                     int cell_height) {
    if (columns <= 0 || rows <= 0) return {};
    fill_rgba(pixels, width, height, palette);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_pixel_mode(
        config, kind == graphics_output::kitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), width, height, width * 4);
    // The fallback entry knows every sequence: the protocol was chosen
    // already, by detection or by the user.
    ChafaTermInfo* info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    GString* text = chafa_canvas_print(canvas, info);
    std::string out(text->str, text->len);
    g_string_free(text, TRUE);
    chafa_term_info_unref(info);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    return out;
}

}  // namespace platform

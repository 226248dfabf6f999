// Screens as files: a 16-colour PNG of the text or graphics screen, and the
// text screen as UTF-8.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/core.h"
#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/system.h"
#include "platform/text_render.h"
#include "platform/video.h"

namespace platform {

namespace {

bool text_mode_now() { return video_mode() == mode_colour_text || video_mode() == mode_mono_text; }

// The text screen drawn with the 8 x 16 font: 640 x 400 colour numbers, in
// the colour adapter's colours.
std::vector<std::uint8_t> render_text_screen() {
    std::vector<std::uint8_t> img(static_cast<std::size_t>(text_picture_width) * text_picture_height);
    const std::uint8_t* mem = text_memory();
    for (int row = 0; row < text_rows; ++row)
        for (int col = 0; col < text_columns; ++col)
            draw_text_cell(img.data(), col, row, mem[row * 160 + col * 2], mem[row * 160 + col * 2 + 1], false,
                           [](int c) { return static_cast<std::uint8_t>(c); });
    return img;
}
bool write_png(const std::string& path, int w, int h, const std::vector<std::uint8_t>& indices,
               const png_color (&colours)[16]) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        std::remove(path.c_str());
        return false;
    }
    // Packed rows of two 4-bit pixels a byte.
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(h), std::vector<png_byte>((w + 1) / 2));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const png_byte v = indices[static_cast<std::size_t>(y) * w + x] & 15;
            rows[y][x / 2] |= (x % 2 == 0) ? static_cast<png_byte>(v << 4) : v;
        }
    std::vector<png_bytep> row_pointers(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) row_pointers[y] = rows[y].data();
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(path.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 16);
    png_set_rows(png, info, row_pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool save_png(const std::string& path) {
    png_color colours[16];
    if (text_mode_now()) {
        for (int i = 0; i < 16; ++i) colours[i] = {pc_colours[i].r, pc_colours[i].g, pc_colours[i].b};
        return write_png(path, text_picture_width, text_picture_height, render_text_screen(), colours);
    }
    // Pixel values index the palette; each PNG entry is the colour its pixel
    // value shows.
    for (int i = 0; i < 16; ++i) {
        const rgb c = pc_colours[palette_colour(i)];
        colours[i] = {c.r, c.g, c.b};
    }
    const std::uint8_t* p = graphics_pixels();
    std::vector<std::uint8_t> indices(p, p + graphics_width * graphics_height);
    return write_png(path, graphics_width, graphics_height, indices, colours);
}

std::string text_screen_utf8() {
    // In graphics modes the cells hold the characters the BIOS wrote there.
    const bool text = text_mode_now();
    const std::uint8_t* mem = text_memory();
    const std::uint8_t* cells = core::graphics_cells();
    std::string out;
    out.reserve(text_rows * (text_columns * 3 + 1));
    for (int row = 0; row < text_rows; ++row) {
        for (int col = 0; col < text_columns; ++col)
            append_utf8(out, cp437_unicode[text ? mem[row * 160 + col * 2] : cells[row * text_columns + col]]);
        out += '\n';
    }
    return out;
}

}  // namespace platform

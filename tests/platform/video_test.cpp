// The video BIOS: window blanking, character writes and reads in text and
// graphics modes, cursor state, and the screen as UTF-8 text and PNG.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/system.h"
#include "platform/video.h"
#include "tests/support/temp_folder.h"

using namespace platform;

namespace {

std::uint8_t char_at(int x, int y) { return text_memory()[y * 160 + x * 2]; }
std::uint8_t attr_at(int x, int y) { return text_memory()[y * 160 + x * 2 + 1]; }

class Video : public ::testing::Test {
protected:
    void SetUp() override {
        closegraph();
        set_video_mode(mode_colour_text);
    }
    void TearDown() override { closegraph(); }
};

TEST_F(Video, BlankWindowIsInclusiveAndClipped) {
    struct {
        int top, left, bottom, right;
        int cells;
    } cases[] = {{2, 3, 4, 10, 3 * 8}, {5, 5, 5, 5, 1},   {5, 5, 4, 9, 0},
                 {5, 9, 7, 8, 0},      {-3, -3, 0, 1, 2}, {24, 78, 40, 200, 2}};
    for (auto c : cases) {
        set_video_mode(mode_colour_text);
        bios_blank_window(c.top, c.left, c.bottom, c.right, 0x1E);
        int n = 0;
        for (int y = 0; y < text_rows; ++y)
            for (int x = 0; x < text_columns; ++x)
                if (attr_at(x, y) == 0x1E) {
                    ++n;
                    EXPECT_EQ(char_at(x, y), ' ');
                    EXPECT_TRUE(y >= c.top && y <= c.bottom && x >= c.left && x <= c.right) << x << "," << y;
                }
        EXPECT_EQ(n, c.cells) << c.top << "," << c.left << " - " << c.bottom << "," << c.right;
    }
}

TEST_F(Video, TextModeWriteAndReadAtTheCursor) {
    set_cursor_position(78, 5);
    bios_write_char('A', 0x1E);
    EXPECT_EQ(char_at(78, 5), 'A');
    EXPECT_EQ(attr_at(78, 5), 0x1E);
    EXPECT_EQ(bios_read_char(), 0x1E * 256 + 'A');
    EXPECT_EQ(cursor_x(), 78) << "the BIOS write leaves the cursor";
    set_cursor_position(0, 25);  // parked off screen: writes go nowhere
    bios_write_char('Z', 0x07);
    for (int i = 0; i < text_memory_size; i += 2) EXPECT_NE(text_memory()[i], 'Z');
    set_cursor_shape(23, 0x18);
    EXPECT_EQ(cursor_shape_start(), 7);
    EXPECT_EQ(cursor_shape_end(), 8);
}

TEST_F(Video, GraphicsCharactersReplaceOrXorTheGlyphPixels) {
    int d = DETECT, m = 0;
    initgraph(d, m, "");
    EXPECT_EQ(video_mode(), mode_ega_graphics);
    // A cell filled with colour 1, then the glyph written by XOR with 1 ^ 14:
    // the glyph shows in 14 on 1, as the toolkit's graphics text relies on.
    bios_blank_window(3, 2, 3, 2, 1);
    set_cursor_position(2, 3);
    bios_write_char('g', static_cast<std::uint8_t>((1 ^ 14) | 0x80));
    for (int r = 0; r < 14; ++r)
        for (int c = 0; c < 8; ++c) {
            const bool on = (font_8x14['g'][r] >> (7 - c)) & 1;
            EXPECT_EQ(getpixel(16 + c, 42 + r), on ? 14 : 1) << r << "," << c;
        }
    EXPECT_EQ(bios_read_char() & 0xFF, 'g');
    EXPECT_EQ(bios_read_char() >> 8, 0);
    // XOR twice restores; replace keeps the pixels between the glyph's strokes.
    std::vector<std::uint8_t> before(graphics_pixels(), graphics_pixels() + graphics_width * graphics_height);
    bios_write_char('g', static_cast<std::uint8_t>((1 ^ 14) | 0x80));
    bios_write_char('g', static_cast<std::uint8_t>((1 ^ 14) | 0x80));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), graphics_pixels()));
    bios_write_char('-', 5);
    EXPECT_EQ(getpixel(16, 42), 1);
    // Blanking a window forgets its characters.
    bios_blank_window(0, 0, 24, 79, 0);
    EXPECT_EQ(bios_read_char(), ' ');
    closegraph();
    EXPECT_EQ(video_mode(), mode_colour_text);
}

TEST_F(Video, TextScreenAsUtf8) {
    bios_blank_window(0, 0, 24, 79, 0x07);
    const std::uint8_t line[] = {0xC9, 0xCD, 0xBB, 'a', 0xE6, 0x01};
    for (int i = 0; i < 6; ++i) {
        set_cursor_position(i, 0);
        bios_write_char(line[i], 0x07);
    }
    const std::string s = text_screen_utf8();
    const std::string first = s.substr(0, s.find('\n'));
    EXPECT_EQ(first.substr(0, 15), "\u2554\u2550\u2557a\u00B5\u263A");
    std::size_t lines = 0;
    for (char c : s) lines += c == '\n';
    EXPECT_EQ(lines, 25u);
    EXPECT_EQ(first.size(), 15u + 74u);
}

// Read a PNG back as palette indices and its palette.
bool read_png(const std::string& path, int& w, int& h, std::vector<std::uint8_t>& idx, std::vector<rgb>& pal) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB_COLORMAP;
    w = img.width;
    h = img.height;
    idx.resize(PNG_IMAGE_SIZE(img));
    std::vector<png_byte> cmap(PNG_IMAGE_COLORMAP_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, idx.data(), 0, cmap.data())) return false;
    pal.clear();
    for (std::size_t i = 0; i + 2 < cmap.size(); i += 3) pal.push_back({cmap[i], cmap[i + 1], cmap[i + 2]});
    return true;
}

TEST_F(Video, PngOfTheGraphicsScreenShowsThePalette) {
    const test_support::temp_folder dir("platform_video_test");
    const std::string path = (dir / "screen.png").string();
    int d = DETECT, m = 0;
    initgraph(d, m, "");
    setbkcolor(1);
    putpixel(3, 4, 14);
    ASSERT_TRUE(save_png(path));
    int w, h;
    std::vector<std::uint8_t> idx;
    std::vector<rgb> pal;
    ASSERT_TRUE(read_png(path, w, h, idx, pal));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 350);
    const rgb bg = pal[idx[0]], yellow = pal[idx[4 * 640 + 3]];
    EXPECT_EQ(bg.b, 0xAA);
    EXPECT_EQ(bg.r, 0);
    EXPECT_EQ(yellow.r, 0xFF);
    EXPECT_EQ(yellow.b, 0x55);
    closegraph();
    bios_blank_window(0, 0, 24, 79, 0x4F);
    ASSERT_TRUE(save_png(path));
    ASSERT_TRUE(read_png(path, w, h, idx, pal));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
    EXPECT_EQ(pal[idx[0]].r, 0xAA);  // red background
    EXPECT_EQ(pal[idx[0]].g, 0);
    EXPECT_FALSE(save_png("/nonexistent-dir/x.png"));
}

}  // namespace

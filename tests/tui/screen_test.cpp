#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "headless_screen.h"
#include "platform/graphics.h"
#include "tui/pattern_lines.h"
#include "tui/screen.h"

using namespace tui_test;

namespace {

std::vector<std::uint8_t> pixels() {
    const std::uint8_t* p = platform::graphics_pixels();
    return {p, p + platform::graphics_width * platform::graphics_height};
}

int pixel(int x, int y) { return platform::getpixel(x, y); }

void start_graphics() {
    start_screen("");
    int driver = platform::DETECT, mode = 0;
    platform::initgraph(driver, mode, "");
    ASSERT_EQ(tui::get_mode(), platform::mode_ega_graphics);
}

}  // namespace

TEST(Screen, TextModeStringAttributeAndCursor) {
    start_screen("");
    tui::set_curs(3, 4);
    tui::text_anymode("AB", 78, 5, 14, 1);
    EXPECT_EQ(char_at(78, 5), 'A');
    EXPECT_EQ(char_at(79, 5), 'B');
    EXPECT_EQ(attr_at(78, 5), 0x1E);
    EXPECT_EQ(attr_at(79, 5), 0x1E);
    EXPECT_EQ(platform::cursor_x(), 3);
    EXPECT_EQ(platform::cursor_y(), 4);
    // Only 3 bits of the background reach the attribute; blink is never set.
    tui::text_anymode("C", 0, 6, 14, 9);
    EXPECT_EQ(attr_at(0, 6), 0x1E);
    // Past the last column nothing is written and nothing wraps to the next row.
    const std::string before = text_copy();
    tui::text_anymode("XYZ", 79, 7, 15, 0);
    EXPECT_EQ(char_at(79, 7), 'X');
    EXPECT_EQ(char_at(0, 8), before[8 * 160]);
}

TEST(Screen, SingleCharacterPathDoesNotMaskForeground) {
    start_screen("");
    tui::char_anymode('Q', 10, 2, 0x8E, 9);
    EXPECT_EQ(char_at(10, 2), 'Q');
    EXPECT_EQ(attr_at(10, 2), 0x9E);
    EXPECT_EQ(platform::cursor_x(), 10);
    EXPECT_EQ(platform::cursor_y(), 2);
    int ch = 0;
    EXPECT_EQ(tui::read_char(ch, 10, 2), 0x9E * 256 + 'Q');
    EXPECT_EQ(ch, 'Q');
}

TEST(Screen, ClsRowsAndBlinkBit) {
    start_screen("");
    tui::text_anymode(std::string(80, 'x'), 0, 3, 7, 0);
    tui::text_anymode(std::string(80, 'x'), 0, 4, 7, 0);
    const std::string before = text_copy();
    tui::cls(0, 4, 79, 3, 1);  // y2 < y1: nothing
    EXPECT_EQ(text_copy(), before);
    tui::cls(10, 3, 19, 3, 9);  // one row; background 9 sets the blink bit
    for (int x = 0; x < 80; ++x) {
        const bool inside = x >= 10 && x <= 19;
        EXPECT_EQ(char_at(x, 3), inside ? ' ' : 'x') << x;
        if (inside) {
            EXPECT_EQ(attr_at(x, 3), 0x90) << x;
        }
        EXPECT_EQ(char_at(x, 4), 'x') << x;
    }
}

TEST(Screen, CenterPos) {
    struct {
        std::size_t length;
        int column;
    } cases[] = {{0, 40}, {1, 39}, {2, 39}, {3, 38}, {79, 0}, {80, 0}, {120, 0}};
    for (const auto& c : cases) EXPECT_EQ(tui::center_pos(std::string(c.length, 'a')), c.column) << c.length;
    start_screen("");
    tui::center1("abc", 0, 15, 1);
    EXPECT_EQ(cells(37, 0, 5), " abc ");
}

TEST(Screen, DoubleBoxSmallestAndSides) {
    start_screen("");
    tui::double_text_box(0, 0, 2, 1, 15, 1);
    EXPECT_EQ(cells(0, 0, 4), std::string("\xC9\xCD\xBB "));
    EXPECT_EQ(cells(0, 1, 4), std::string("\xC8\xCD\xBC "));
    EXPECT_EQ(attr_at(1, 0), 0x1F);

    tui::text_anymode("inside", 11, 11, 7, 0);
    tui::double_text_box(10, 10, 20, 13, 14, 1);
    EXPECT_EQ(cells(10, 10, 11), "\xC9" + std::string(9, '\xCD') + "\xBB");
    for (int y = 11; y <= 12; ++y) {
        EXPECT_EQ(char_at(10, y), 0xBA);
        EXPECT_EQ(char_at(20, y), 0xBA);
    }
    EXPECT_EQ(cells(11, 11, 6), "inside");  // the inside is not touched
    EXPECT_EQ(cells(10, 13, 11), "\xC8" + std::string(9, '\xCD') + "\xBC");
}

TEST(Screen, SingleBoxBlanksInside) {
    start_screen("");
    tui::text_anymode("inside", 1, 1, 7, 0);
    tui::single_text_box(0, 0, 7, 2, 15, 1);
    EXPECT_EQ(cells(0, 0, 8), "\xDA" + std::string(6, '\xC4') + "\xBF");
    EXPECT_EQ(cells(0, 1, 8), "\xB3      \xB3");
    EXPECT_EQ(cells(0, 2, 8), "\xC0" + std::string(6, '\xC4') + "\xD9");
}

TEST(Screen, SaveAndRestoreSlot) {
    start_screen("");
    for (int y = 0; y < 25; ++y) tui::text_anymode(std::string(80, 'a' + y % 26), 0, y, y % 16, y % 8);
    const std::string original = text_copy();
    tui::save_bkg(5, 3, 30, 12);
    tui::cls(0, 0, 79, 24, 4);
    tui::double_text_box(5, 3, 30, 12, 14, 1);
    tui::restore_bkg(5, 3, 30, 12);
    const std::string after = text_copy();
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool inside = x / 2 >= 5 && x / 2 <= 30 && y >= 3 && y <= 12;
            const char expected = inside ? original[y * 160 + x] : (x % 2 ? 0x40 : ' ');
            ASSERT_EQ(after[y * 160 + x], expected) << x / 2 << "," << y;
        }
    // The slot was emptied: a second restore changes nothing.
    tui::cls(0, 0, 79, 24, 2);
    const std::string cleared = text_copy();
    tui::restore_bkg(5, 3, 30, 12);
    EXPECT_EQ(text_copy(), cleared);
    // A second save replaces the first.
    tui::text_anymode("first", 0, 0, 7, 0);
    tui::save_bkg(0, 0, 9, 0);
    tui::text_anymode("second", 0, 0, 7, 0);
    tui::save_bkg(0, 0, 9, 0);
    tui::cls(0, 0, 79, 0, 0);
    tui::restore_bkg(0, 0, 9, 0);
    EXPECT_EQ(cells(0, 0, 6), "second");
}

TEST(Screen, SaveAndRestoreOnMonochromeScreen) {
    start_screen("", platform::mode_mono_text);
    tui::text_anymode("mono", 2, 2, 7, 0);
    tui::save_bkg(0, 0, 10, 4);
    tui::cls(0, 0, 79, 24, 0);
    tui::restore_bkg(0, 0, 10, 4);
    EXPECT_EQ(cells(2, 2, 4), "mono");
}

TEST(Screen, GraphicsCharacterClearsItsCell) {
    start_graphics();
    platform::setcolor(12);
    platform::line(0, 0, 639, 349);
    platform::line(0, 14 * 3 + 7, 639, 14 * 3 + 7);
    tui::text_anymode("Hi", 4, 3, 14, 1);
    int glyph = 0;
    for (int x = 32; x < 48; ++x)
        for (int y = 42; y < 56; ++y) {
            const int p = pixel(x, y);
            ASSERT_TRUE(p == 14 || p == 1) << x << "," << y << " = " << p;
            glyph += p == 14;
        }
    EXPECT_GT(glyph, 10);
    EXPECT_EQ(pixel(48, 49), 12);  // the line goes on outside the cells
    EXPECT_EQ(tui::text_gmode("abc", 0, 0, 15, 0), 3);
}

TEST(Screen, GraphicsClsFillsPixels) {
    start_graphics();
    tui::cls(1, 1, 2, 1, 5);
    EXPECT_EQ(pixel(8, 14), 5);
    EXPECT_EQ(pixel(23, 27), 5);
    EXPECT_EQ(pixel(24, 14), 0);
    EXPECT_EQ(pixel(8, 28), 0);
}

TEST(Screen, SoftwareCursorTwiceRestoresPixels) {
    start_graphics();
    for (int i = 0; i < 40; ++i) {
        platform::setcolor(i % 16);
        platform::line(i * 7, 0, 639 - i * 5, 349);
    }
    const auto before = pixels();
    for (int type : {0, 1}) {
        tui::cursor(10, 5, type);
        const auto drawn = pixels();
        int changed = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            if (drawn[i] == before[i]) continue;
            ++changed;
            const int x = static_cast<int>(i % 640), y = static_cast<int>(i / 640);
            EXPECT_TRUE(x >= 80 && x < 88 && y >= 70 + (type ? 0 : 12) && y < 84) << x << "," << y;
            EXPECT_EQ(drawn[i], before[i] ^ (tui::fore_global ^ 15));
        }
        EXPECT_EQ(changed, 8 * (type ? 14 : 2));
        tui::cursor(10, 5, type);
        EXPECT_EQ(pixels(), before);
    }
}

TEST(PatternLines, Line1LeavesOutTheEndPoint) {
    start_graphics();
    tui::line1(0, 0, 3, 1, 9, platform::op_replace);
    EXPECT_EQ(pixel(0, 0), 9);
    EXPECT_EQ(pixel(1, 0), 9);
    EXPECT_EQ(pixel(2, 0), 9);
    EXPECT_EQ(pixel(3, 0), 0);
    EXPECT_EQ(pixel(3, 1), 0);
    const auto before = pixels();
    tui::line1(5, 5, 5, 5, 9, platform::op_replace);  // ends coincide: nothing
    tui::pointf(640, 0, 9, platform::op_replace);
    tui::pointf(0, 350, 9, platform::op_replace);
    tui::pointf(-1, 3, 9, platform::op_replace);
    tui::line1(-2000000000, 7, 2000000000, 7, 9, platform::op_replace);
    EXPECT_EQ(pixels(), before);
}

TEST(PatternLines, RasterOperations) {
    start_graphics();
    tui::pointf(10, 10, 12, platform::op_replace);
    tui::pointf(10, 10, 6, platform::op_and);
    EXPECT_EQ(pixel(10, 10), 4);
    tui::pointf(10, 10, 3, platform::op_or);
    EXPECT_EQ(pixel(10, 10), 7);
    tui::pointf(10, 10, 5, platform::op_xor);
    EXPECT_EQ(pixel(10, 10), 2);
    tui::line1(100, 20, 37, 91, 11, platform::op_xor);
    tui::line1(100, 20, 37, 91, 11, platform::op_xor);
    tui::horline(700, -5, 30, 3, platform::op_replace);
    EXPECT_EQ(pixel(0, 30), 3);
    EXPECT_EQ(pixel(639, 30), 3);
    tui::verline(20, 400, 340, 3, platform::op_replace);
    EXPECT_EQ(pixel(20, 349), 3);
    EXPECT_EQ(pixel(20, 339), 0);
    EXPECT_EQ(pixel(50, 50), 0);
}

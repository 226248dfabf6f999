// The graphics screen as Braille cells: no pixel unlike its cell's paper is
// lost at any terminal size, the cell colours, and the program's texts
// written as characters in the nearest cells.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/display_list.h"
#include "platform/graphics.h"
#include "platform/terminal_line_art.h"
#include "platform/video.h"

using namespace platform;

namespace {

class LineArt : public ::testing::Test {
protected:
    void SetUp() override {
        int d = DETECT, m = 0;
        initgraph(d, m, "");
    }
    void TearDown() override { closegraph(); }

    static std::vector<symbol_cell> render(int columns, int rows, bool with_texts = true) {
        std::uint8_t palette[16];
        for (int i = 0; i < 16; ++i) palette[i] = static_cast<std::uint8_t>(palette_colour(i));
        return line_art_cells(graphics_pixels(), graphics_width, graphics_height, palette, columns, rows,
                              with_texts ? texts_of_picture() : std::vector<screen_text>{});
    }
    // The row of cells as text (UTF-8).
    static std::string row_text(const std::vector<symbol_cell>& cells, int columns, int row, int first, int n) {
        std::string s;
        for (int c = first; c < first + n; ++c)
            append_utf8(s, cells[static_cast<std::size_t>(row) * columns + c].symbol);
        return s;
    }
};

bool blank(const symbol_cell& c) { return c.symbol == U' ' || c.symbol == braille_blank; }

// Every pixel of a cell of 8 x 14 pixels (80 x 25 cells) sets the dot of its
// 4 x 4 (rows 0..3 of the cell: 3 or 4 pixels tall) sub-block, and only that.
TEST_F(LineArt, EachPixelSetsTheDotOfItsSubBlock) {
    const struct {
        int dx, dy;
        std::uint8_t bit;
    } cases[] = {
        {0, 0, 0x01}, {3, 2, 0x01}, {4, 0, 0x08}, {7, 2, 0x08},  {0, 3, 0x02},  {0, 6, 0x02},  {5, 4, 0x10},
        {1, 7, 0x04}, {1, 9, 0x04}, {6, 8, 0x20}, {0, 10, 0x40}, {3, 13, 0x40}, {4, 10, 0x80}, {7, 13, 0x80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.dx << ", " << c.dy);
        cleardevice();
        putpixel(8 * 10 + c.dx, 14 * 5 + c.dy, 12);
        const std::vector<symbol_cell> cells = render(80, 25);
        for (int i = 0; i < 80 * 25; ++i) {
            if (i == 5 * 80 + 10) {
                EXPECT_EQ(cells[i].symbol, braille_blank + c.bit);
                EXPECT_EQ(cells[i].fg, 12);
                EXPECT_EQ(cells[i].bg, 0);
            } else {
                ASSERT_TRUE(blank(cells[i])) << "cell " << i;
            }
        }
    }
}

// Scattered single pixels, at sizes that divide the screen evenly and sizes
// that do not: the cell over every pixel shows a dot in the pixel's colour.
TEST_F(LineArt, NoPixelIsLostAtAnySize) {
    const struct { int columns, rows; } sizes[] = {{80, 25}, {160, 50}, {100, 31}, {81, 26}, {237, 74}, {320, 175}};
    std::mt19937 random(11);
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 60; ++i)
        points.emplace_back(static_cast<int>(random() % graphics_width), static_cast<int>(random() % graphics_height));
    for (const auto& [x, y] : points) putpixel(x, y, 14);
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.columns << " x " << s.rows);
        const std::vector<symbol_cell> cells = render(s.columns, s.rows);
        // Cell k covers pixels floor(k * pixels / cells) up to the next one's.
        auto cell_of = [](int p, int cells, int pixels) { return ((p + 1) * cells + pixels - 1) / pixels - 1; };
        for (const auto& [x, y] : points) {
            const symbol_cell& c = cells[static_cast<std::size_t>(cell_of(y, s.rows, graphics_height)) * s.columns +
                                         cell_of(x, s.columns, graphics_width)];
            EXPECT_FALSE(blank(c)) << "pixel " << x << ", " << y;
            EXPECT_EQ(c.fg, 14);
        }
    }
}

// Paper and ink: the background where a cell shows any of it, else the
// cell's commonest colour; the ink is the commonest other colour.
TEST_F(LineArt, CellColoursComeFromPaperAndCommonestInk) {
    const struct {
        const char* what;
        int bar_colour;                           // a bar over the whole cell first (0: none)
        std::vector<std::pair<int, int>> pixels;  // (pixel count, colour), in one row of the cell
        char32_t symbol;
        int fg, bg;
    } cases[] = {
        {"empty", 0, {}, U' ', 0, 0},
        {"a solid bar", 1, {}, U' ', 1, 1},
        {"a line on a bar", 1, {{8, 14}}, braille_blank + 0x09, 14, 1},
        {"one pixel on a bar", 1, {{1, 14}}, braille_blank + 0x01, 14, 1},
        {"a bar but for its first pixel", 1, {{1, 0}}, braille_blank + 0xFF, 1, 0},
        {"three red, two green", 0, {{3, 4}, {2, 2}}, braille_blank + 0x09, 4, 0},
        {"two red, three green", 0, {{2, 4}, {3, 2}}, braille_blank + 0x09, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cleardevice();
        if (c.bar_colour) {
            setfillstyle(SOLID_FILL, c.bar_colour);
            bar(80, 70, 87, 83);
        }
        int x = 80;
        for (const auto& [count, colour] : c.pixels)
            for (int i = 0; i < count; ++i) putpixel(x++, 70, colour);
        const symbol_cell cell = render(80, 25)[5 * 80 + 10];
        EXPECT_EQ(cell.symbol, c.symbol);
        if (c.symbol != U' ') {
            EXPECT_EQ(cell.fg, c.fg);
        }
        EXPECT_EQ(cell.bg, c.bg);
    }
}

// Texts of size 1 and 2 and the video BIOS's characters become characters
// in the nearest cells, in their colour, and leave no dots of their glyphs;
// vertical and larger texts stay dots.
TEST_F(LineArt, TextsBecomeCharactersInTheNearestCells) {
    const struct {
        const char* what;
        int size, direction, x, y;
        bool bios;
        int columns, rows;
        int row, first;  // where "40 mV" is expected (centred on where it was drawn), or row -1: dots
    } cases[] = {
        {"size 1 at 80 x 25", 1, HORIZ_DIR, 80, 70, false, 80, 25, 5, 10},
        {"size 1 off the grid", 1, HORIZ_DIR, 83, 74, false, 80, 25, 5, 10},
        {"size 1, the last character across a word of pixels", 1, HORIZ_DIR, 27, 70, false, 80, 25, 5, 3},
        {"size 1 partly left of the screen", 1, HORIZ_DIR, -3, 70, false, 80, 25, 5, 0},
        {"size 1 at 160 x 50", 1, HORIZ_DIR, 80, 70, false, 160, 50, 10, 23},
        {"size 2 centred", 2, HORIZ_DIR, 80, 70, false, 80, 25, 5, 13},
        {"the BIOS's cells", 1, HORIZ_DIR, 10, 5, true, 80, 25, 5, 10},
        {"the BIOS's cells at 160 x 50", 1, HORIZ_DIR, 10, 5, true, 160, 50, 11, 23},
        {"size 3", 3, HORIZ_DIR, 80, 70, false, 80, 25, -1, 0},
        {"vertical", 1, VERT_DIR, 80, 70, false, 80, 25, -1, 0},
    };
    const std::string label = "40 mV";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cleardevice();
        setcolor(14);
        if (c.bios) {
            for (std::size_t i = 0; i < label.size(); ++i) {
                set_cursor_position(c.x + static_cast<int>(i), c.y);
                bios_write_char(static_cast<std::uint8_t>(label[i]), 14);
            }
        } else {
            settextstyle(DEFAULT_FONT, c.direction, c.size);
            outtextxy(c.x, c.y, label);
        }
        const std::vector<symbol_cell> cells = render(c.columns, c.rows);
        if (c.row < 0) {
            int dots = 0;
            for (const symbol_cell& cell : cells) dots += !blank(cell);
            EXPECT_GE(dots, 3);
            continue;
        }
        for (std::size_t i = 0; i < label.size(); ++i) {
            const symbol_cell& cell = cells[static_cast<std::size_t>(c.row) * c.columns + c.first + i];
            if (label[i] == ' ') {
                EXPECT_TRUE(blank(cell));
                continue;
            }
            EXPECT_EQ(cell.symbol, static_cast<char32_t>(label[i])) << "character " << i;
            EXPECT_EQ(cell.fg, 14);
        }
        // Nothing else on the screen: the glyphs' pixels made no dots.
        int others = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) others += !blank(cells[i]);
        EXPECT_EQ(others, 4);
    }
}

// A character drawn over since it was written stays dots; a text whose row
// is taken goes to the row next to it; a blank inside a text is blank.
TEST_F(LineArt, OverdrawnCharactersStayDotsAndTextsShareNoRow) {
    setcolor(14);
    outtextxy(80, 70, "AB");
    setfillstyle(SOLID_FILL, 0);
    bar(88, 70, 95, 77);  // B erased
    setcolor(12);
    outtextxy(88, 72, "CD");  // over the erased B, in the same row of cells
    line(80, 73, 87, 73);     // a red line through A: A is no longer all yellow
    const std::vector<symbol_cell> cells = render(80, 25);
    const symbol_cell& a = cells[5 * 80 + 10];
    EXPECT_GE(a.symbol, braille_blank);  // dots
    EXPECT_EQ(cells[5 * 80 + 11].symbol, U'C');
    EXPECT_EQ(cells[5 * 80 + 12].symbol, U'D');
    EXPECT_EQ(cells[5 * 80 + 11].fg, 12);

    cleardevice();
    setcolor(15);
    outtextxy(80, 70, "first");
    outtextxy(80, 76, "second");
    const std::vector<symbol_cell> two = render(80, 25);
    std::string rows[3];
    for (int r = 0; r < 3; ++r) {
        std::string s;
        for (int c = 10; c < 16; ++c) append_utf8(s, two[static_cast<std::size_t>(4 + r) * 80 + c].symbol);
        rows[r] = s;
    }
    EXPECT_EQ(rows[1], "first ");
    EXPECT_EQ(rows[2], "second");

    // A label across a line: its blank is a blank cell, the line goes on
    // as dots beyond it.
    cleardevice();
    outtextxy(80, 140, "80 ms");
    line(80, 143, 200, 143);
    const std::vector<symbol_cell> label = render(80, 25);
    EXPECT_EQ(row_text(label, 80, 10, 10, 5), "80 ms");
    EXPECT_GT(label[10 * 80 + 16].symbol, braille_blank);
}

// Cells taken from the cache of the last frame are the cells worked out
// afresh, whatever changed in between: pixels, texts, colours, the size.
TEST_F(LineArt, CachedCellsAreTheCellsWorkedOutAfresh) {
    const struct {
        const char* what;
        void (*draw)();
        int columns, rows;
        bool with_texts = true;  // false: the same pixels, their texts not given
    } steps[] = {
        {"a line", [] { line(0, 0, 639, 349); }, 80, 25},
        {"nothing new", [] {}, 80, 25},
        {"one pixel", [] { putpixel(300, 100, 12); }, 80, 25},
        {"a text", [] { outtextxy(80, 70, "40 mV"); }, 80, 25},
        {"a bar over half the text",
         [] {
             setfillstyle(SOLID_FILL, 2);
             bar(90, 60, 200, 90);
         },
         80, 25},
        {"another background colour", [] { setbkcolor(1); }, 80, 25},
        {"a larger terminal", [] {}, 160, 50},
        {"a line there", [] { line(639, 0, 0, 349); }, 160, 50},
        {"a cleared screen", [] { cleardevice(); }, 160, 50},
        {"texts off the cells' grid", [] { outtextxy(83, 75, "-12.5 nA"); }, 80, 25},
        {"a text of size 2",
         [] {
             settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
             outtextxy(301, 203, "40 mV");
             settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
         },
         80, 25},
        {"a text half off the screen", [] { outtextxy(-20, 340, "left"); }, 80, 25},
        {"the texts not given", [] {}, 80, 25, false},
        {"given again", [] {}, 80, 25},
        {"a line through a text", [] { line(70, 78, 200, 78); }, 80, 25},
        {"the same text again", [] { outtextxy(83, 75, "-12.5 nA"); }, 80, 25},
        {"the BIOS's characters",
         [] {
             set_cursor_position(30, 20);
             bios_write_char('A', 14);
         },
         80, 25},
        {"a bar under the BIOS's characters",
         [] {
             setfillstyle(SOLID_FILL, 5);
             bar(230, 270, 260, 300);
         },
         80, 25},
        {"cells of uneven sizes", [] {}, 81, 26},
        {"a pixel at a cell's right edge", [] { putpixel(14, 100, 12); }, 81, 26},
        {"a text there", [] { outtextxy(100, 100, "x"); }, 81, 26},
        {"a pixel inside the text's cell", [] { putpixel(101, 101, 3); }, 81, 26},
        {"cells of fewer pixels than dots", [] { line(0, 349, 639, 0); }, 400, 200},
        {"a text there too", [] { outtextxy(200, 200, "dots"); }, 400, 200},
    };
    std::uint8_t palette[16];
    line_art_cache cache;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.draw();
        for (int i = 0; i < 16; ++i) palette[i] = static_cast<std::uint8_t>(palette_colour(i));
        const std::vector<screen_text> texts = step.with_texts ? texts_of_picture() : std::vector<screen_text>{};
        const std::vector<symbol_cell> fresh = line_art_cells(graphics_pixels(), graphics_width, graphics_height,
                                                              palette, step.columns, step.rows, texts);
        const std::vector<symbol_cell> kept = line_art_cells(graphics_pixels(), graphics_width, graphics_height,
                                                             palette, step.columns, step.rows, texts, &cache);
        ASSERT_EQ(kept.size(), fresh.size());
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            ASSERT_EQ(kept[i].symbol, fresh[i].symbol) << "cell " << i;
            ASSERT_EQ(kept[i].fg, fresh[i].fg) << "cell " << i;
            ASSERT_EQ(kept[i].bg, fresh[i].bg) << "cell " << i;
        }
    }
}

// The texts the terminal looks for at every frame are those of the whole
// display list, whatever was drawn since the list was last read: lines and
// graphics texts (not recorded for this), or the calls that change which
// texts there are (the video BIOS's characters, a fill of the whole screen).
TEST_F(LineArt, TextsAreThoseOfTheDisplayList) {
    const struct {
        const char* what;
        void (*draw)();
    } steps[] = {
        {"nothing", [] {}},
        {"a line and a text",
         [] {
             line(0, 0, 639, 349);
             outtextxy(80, 70, "40 mV");
         }},
        {"lines around texts",
         [] {
             for (int i = 0; i < 200; ++i) line(i, 100 + i % 7, i + 1, 100 + (i + 1) % 7);
             settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
             outtextxy(300, 200, "-12.5 nA");
             settextstyle(DEFAULT_FONT, VERT_DIR, 1);
             outtextxy(20, 200, "up");
             settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
             outtextxy(10, 10, "");
             setcolor(12);
             line(5, 5, 300, 40);
         }},
        {"shapes",
         [] {
             rectangle(10, 10, 50, 50);
             setfillstyle(SOLID_FILL, 3);
             bar(100, 100, 120, 130);
             circle(200, 200, 30);
             putpixel(3, 3, 9);
             outtextxy(400, 300, "after the shapes");
         }},
        {"the video BIOS's characters",
         [] {
             set_cursor_position(30, 20);
             bios_write_char('A', 14);
             set_cursor_position(31, 20);
             bios_write_char('B', 14);
             outtextxy(100, 320, "then a text");
         }},
        {"a fill of the whole screen",
         [] {
             outtextxy(100, 20, "covered");
             setfillstyle(SOLID_FILL, 1);
             bar(0, 0, 639, 349);
             outtextxy(100, 40, "over the fill");
         }},
        {"a line in exclusive or, twice",
         [] {
             setwritemode(XOR_PUT);
             line(0, 10, 600, 300);
             line(0, 10, 600, 300);
             setwritemode(COPY_PUT);
             outtextxy(200, 60, "last");
         }},
        {"a cleared screen",
         [] {
             outtextxy(200, 80, "gone");
             cleardevice();
             line(1, 1, 2, 2);
         }},
        {"lines up to the list's bound, then a text",
         [] {
             outtextxy(300, 100, "before");
             for (int i = 0; i < 170000; ++i) line(i % 640, i % 350, (i + 3) % 640, i % 350);
             outtextxy(300, 120, "not kept");
         }},
        {"lines near the bound of an emptier list, then a text",
         [] {
             cleardevice();
             for (int i = 0; i < 100000; ++i) line(i % 640, i % 349, (i + 5) % 640, i % 349 + 1);
             outtextxy(300, 140, "kept");
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.draw();
        // The characters are read before the list is read as a whole (which
        // records the kept calls, and with them their characters).
        const std::vector<picture_text> texts = display_texts();
        std::vector<std::string> expected, found;
        for (const picture_text& t : texts)
            found.push_back(std::string(t.chars) + " at " + std::to_string(t.op.x) + ", " + std::to_string(t.op.y) +
                            " colour " + std::to_string(t.op.colour) + " size " + std::to_string(t.op.text_size) +
                            " direction " + std::to_string(t.op.text_direction));
        for (const draw_op& op : display_ops())
            if (op.kind == draw_kind::text || op.kind == draw_kind::cell_text)
                expected.push_back(std::string(display_text(op)) + " at " + std::to_string(op.x) + ", " +
                                   std::to_string(op.y) + " colour " + std::to_string(op.colour) + " size " +
                                   std::to_string(op.text_size) + " direction " + std::to_string(op.text_direction));
        EXPECT_EQ(found, expected);
    }
}

}  // namespace

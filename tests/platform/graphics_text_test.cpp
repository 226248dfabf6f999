// Graphics text: size, justification in both directions, and the glyphs.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/fonts.h"
#include "platform/graphics.h"

using namespace platform;

namespace {

struct box {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // inclusive
    bool operator==(const box&) const = default;
};

box lit_box() {
    box b;
    for (int y = 0; y < graphics_height; ++y)
        for (int x = 0; x < graphics_width; ++x)
            if (getpixel(x, y)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        int d = DETECT, m = 0;
        initgraph(d, m, "");
    }
    void TearDown() override { closegraph(); }
};

// Code 219 is a full block: the lit box is exactly the text's block.
const std::string blocks = "\xDB\xDB\xDB";

TEST_F(Text, WidthAndHeightScaleWithSize) {
    for (int size = 1; size <= 10; ++size) {
        settextstyle(DEFAULT_FONT, HORIZ_DIR, size);
        EXPECT_EQ(textwidth("abc"), 24 * size);
        EXPECT_EQ(textheight("abc"), 8 * size);
        settextstyle(DEFAULT_FONT, VERT_DIR, size);
        EXPECT_EQ(textwidth("abc"), 24 * size) << "vertical text measures like horizontal";
    }
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    EXPECT_EQ(textheight("x"), 8);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 99);
    EXPECT_EQ(textheight("x"), 80);
}

TEST_F(Text, JustificationPlacesTheBlock) {
    // Block of 3 characters at size 2: 48 wide, 16 high, at (300, 200).
    struct {
        int direction, h, v;
        box expected;
    } cases[] = {
        {HORIZ_DIR, LEFT_TEXT, TOP_TEXT, {300, 200, 347, 215}},
        {HORIZ_DIR, CENTER_TEXT, TOP_TEXT, {276, 200, 323, 215}},
        {HORIZ_DIR, RIGHT_TEXT, TOP_TEXT, {252, 200, 299, 215}},
        {HORIZ_DIR, LEFT_TEXT, CENTER_TEXT, {300, 192, 347, 207}},
        {HORIZ_DIR, LEFT_TEXT, BOTTOM_TEXT, {300, 184, 347, 199}},
        {VERT_DIR, LEFT_TEXT, BOTTOM_TEXT, {284, 152, 299, 199}},
        {VERT_DIR, RIGHT_TEXT, BOTTOM_TEXT, {284, 152, 299, 199}},
        {VERT_DIR, CENTER_TEXT, CENTER_TEXT, {292, 176, 307, 223}},
        {VERT_DIR, CENTER_TEXT, TOP_TEXT, {292, 200, 307, 247}},
    };
    for (auto c : cases) {
        cleardevice();
        settextstyle(DEFAULT_FONT, c.direction, 2);
        settextjustify(c.h, c.v);
        outtextxy(300, 200, blocks);
        const box b = lit_box();
        EXPECT_EQ(b, c.expected) << "direction " << c.direction << " justify " << c.h << "," << c.v << ": got "
                                 << b.left << "," << b.top << " - " << b.right << "," << b.bottom;
    }
}

TEST_F(Text, GlyphsAreTheFontScaledAndRotated) {
    setcolor(12);
    outtextxy(10, 20, "A");
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(getpixel(10 + c, 20 + r) == 12, (font_8x8['A'][r] >> (7 - c)) & 1) << r << "," << c;
    cleardevice();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    outtextxy(100, 100, "F");
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_EQ(getpixel(100 + x, 100 + y) != 0, (font_8x8['F'][y / 3] >> (7 - x / 3)) & 1) << x << "," << y;
    // Vertical: a quarter turn counter-clockwise, so the glyph's top row is
    // its left column and its left column is its bottom row.
    cleardevice();
    settextstyle(DEFAULT_FONT, VERT_DIR, 1);
    settextjustify(CENTER_TEXT, BOTTOM_TEXT);
    outtextxy(204, 108, "F");  // block x 200..207, y 100..107
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(getpixel(200 + r, 107 - c) != 0, (font_8x8['F'][r] >> (7 - c)) & 1) << r << "," << c;
}

TEST_F(Text, VerticalTextReadsUpwards) {
    settextstyle(DEFAULT_FONT, VERT_DIR, 1);
    settextjustify(CENTER_TEXT, BOTTOM_TEXT);
    outtextxy(104, 200, "\xDB ");  // the block is the first character: at the bottom
    EXPECT_EQ(lit_box(), (box{100, 192, 107, 199}));
}

TEST_F(Text, OuttextAdvancesOnlyForLeftJustifiedHorizontalText) {
    moveto(10, 10);
    outtext("abcd");
    EXPECT_EQ(getx(), 42);
    settextjustify(CENTER_TEXT, TOP_TEXT);
    outtext("ab");
    EXPECT_EQ(getx(), 42);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    settextstyle(DEFAULT_FONT, VERT_DIR, 1);
    outtext("ab");
    EXPECT_EQ(getx(), 42);
    EXPECT_EQ(gety(), 10);
}

TEST_F(Text, TextOffTheScreenIsClipped) {
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 10);
    outtextxy(INT_MAX, INT_MAX, blocks);
    outtextxy(INT_MIN, 0, std::string(1000, '\xDB'));
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    outtextxy(636, 346, "\xDB");
    EXPECT_EQ(lit_box(), (box{636, 346, 639, 349}));
}

}  // namespace

// Bars, polygons and ellipses: coverage against closed forms, clipping, and
// coordinates that would hang or exhaust memory if not clipped first.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/graphics.h"

using namespace platform;

namespace {

class Shapes : public ::testing::Test {
protected:
    void SetUp() override {
        int d = DETECT, m = 0;
        initgraph(d, m, "");
    }
    void TearDown() override { closegraph(); }
    static int count(int colour) {
        int n = 0;
        for (int i = 0; i < graphics_width * graphics_height; ++i) n += graphics_pixels()[i] == colour;
        return n;
    }
};

TEST_F(Shapes, BarFillsItsInclusiveRectangleInAnyCornerOrder) {
    setfillstyle(SOLID_FILL, 4);
    bar(30, 20, 10, 40);
    EXPECT_EQ(count(4), 21 * 21);
    EXPECT_EQ(getpixel(10, 20), 4);
    EXPECT_EQ(getpixel(30, 40), 4);
    EXPECT_EQ(getpixel(31, 40), 0);
    setfillstyle(EMPTY_FILL, 4);  // empty fill paints the background
    bar(15, 25, 16, 26);
    EXPECT_EQ(count(4), 21 * 21 - 4);
    setfillstyle(SOLID_FILL, 2);
    bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(count(2), graphics_width * graphics_height);
}

TEST_F(Shapes, FillpolyCoversTheInteriorAndOutlinesInTheDrawingColour) {
    setcolor(15);
    setfillstyle(SOLID_FILL, 3);
    const int square[] = {100, 100, 200, 100, 200, 150, 100, 150};
    fillpoly(4, square);
    // Interior filled, edge in the drawing colour, outside untouched.
    EXPECT_EQ(getpixel(150, 125), 3);
    EXPECT_EQ(getpixel(100, 125), 15);
    EXPECT_EQ(getpixel(200, 150), 15);
    EXPECT_EQ(getpixel(201, 125), 0);
    EXPECT_EQ(count(3), 99 * 49);
    EXPECT_EQ(count(15), 2 * 101 + 2 * 49);
}

TEST_F(Shapes, FillpolyTriangleAreaMatchesItsClosedForm) {
    setcolor(7);
    setfillstyle(SOLID_FILL, 7);
    const int tri[] = {0, 0, 400, 0, 0, 300};
    fillpoly(3, tri);
    const double area = 0.5 * 400 * 300;
    EXPECT_NEAR(count(7), area, 400 + 300 + 500 + 3);  // within one perimeter of pixels
}

TEST_F(Shapes, EvenOddRuleLeavesTheCentreOfAPentagramEmpty) {
    setcolor(1);
    setfillstyle(SOLID_FILL, 6);
    int star[10];
    for (int k = 0; k < 5; ++k) {
        const double a = M_PI / 2 + k * 4 * M_PI / 5;
        star[2 * k] = 320 + static_cast<int>(std::lround(150 * std::cos(a)));
        star[2 * k + 1] = 175 - static_cast<int>(std::lround(150 * std::sin(a)));
    }
    fillpoly(5, star);
    EXPECT_EQ(getpixel(320, 175), 0);
    EXPECT_EQ(getpixel(320, 60), 6);  // inside the top point
}

TEST_F(Shapes, HugePolygonsAndEllipsesAreClippedNotWalked) {
    setcolor(2);
    setfillstyle(SOLID_FILL, 2);
    const int tri[] = {-1000000000, -1000000000, 1000000000, -1000000000, 0, 1000000000};
    fillpoly(3, tri);
    EXPECT_EQ(count(2), graphics_width * graphics_height);
    cleardevice();
    const int extreme[] = {INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX};
    fillpoly(4, extreme);
    EXPECT_EQ(count(2), graphics_width * graphics_height);
    cleardevice();
    fillellipse(320, 175, 1000000000, 1000000000);
    EXPECT_EQ(count(2), graphics_width * graphics_height);
    cleardevice();
    ellipse(320, 175, 0, 360, INT_MAX, INT_MAX);  // the outline runs far off the screen
    circle(INT_MIN, INT_MAX, INT_MAX);
    fillellipse(INT_MAX, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(count(2), 0);
}

TEST_F(Shapes, EllipseOutlineLiesOnTheEllipse) {
    struct {
        int xr, yr;
    } cases[] = {{1, 1}, {5, 3}, {40, 40}, {100, 20}, {7, 60}, {50, 0}, {0, 30}};
    for (auto c : cases) {
        cleardevice();
        ellipse(320, 175, 0, 360, c.xr, c.yr);
        int n = 0;
        for (int y = 0; y < graphics_height; ++y)
            for (int x = 0; x < graphics_width; ++x) {
                if (!getpixel(x, y)) continue;
                ++n;
                // Within a pixel of the curve: the normalised radius is 1 up to
                // the size of one pixel relative to the radii.
                const double dx = x - 320, dy = y - 175;
                if (c.xr > 0 && c.yr > 0) {
                    const double r = std::sqrt(dx * dx / (double(c.xr) * c.xr) + dy * dy / (double(c.yr) * c.yr));
                    EXPECT_NEAR(r, 1.0, 1.0 / std::min(c.xr, c.yr) + 1e-9)
                        << c.xr << "x" << c.yr << " at " << x << "," << y;
                }
            }
        for (auto [x, y] : {std::pair{320 + c.xr, 175}, {320 - c.xr, 175}, {320, 175 + c.yr}, {320, 175 - c.yr}})
            EXPECT_NE(getpixel(x, y), 0) << c.xr << "x" << c.yr << " extreme " << x << "," << y;
        if (c.yr == 0) {
            EXPECT_EQ(n, 2 * c.xr + 1);
        }
        if (c.xr == 0) {
            EXPECT_EQ(n, 2 * c.yr + 1);
        }
    }
}

TEST_F(Shapes, ArcsKeepToTheirAngles) {
    struct {
        int start, end;
        bool q1, q2, q3, q4;  // quadrants: upper right, upper left, lower left, lower right
    } cases[] = {{0, 90, true, false, false, false},    {90, 180, false, true, false, false},
                 {180, 270, false, false, true, false}, {270, 360, false, false, false, true},
                 {0, 360, true, true, true, true},      {315, 45, true, false, false, true}};
    for (auto c : cases) {
        cleardevice();
        ellipse(320, 175, c.start, c.end, 60, 40);
        int q[4] = {0, 0, 0, 0};
        for (int y = 0; y < graphics_height; ++y)
            for (int x = 0; x < graphics_width; ++x) {
                if (!getpixel(x, y)) continue;
                const int dx = x - 320, dy = 175 - y;
                // Pixels on an axis belong to both quadrants beside it.
                if (dx > 0 && dy > 0) ++q[0];
                if (dx < 0 && dy > 0) ++q[1];
                if (dx < 0 && dy < 0) ++q[2];
                if (dx > 0 && dy < 0) ++q[3];
            }
        const bool want[4] = {c.q1, c.q2, c.q3, c.q4};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(q[k] > 10, want[k]) << c.start << ".." << c.end << " quadrant " << k + 1;
    }
}

// A thick outline is one solid band about three pixels across: every ray
// from the centre crosses it in one run of lit pixels, and each of them lies
// within two pixels of the curve.
TEST_F(Shapes, ThickOutlinesAreSolidBands) {
    struct {
        int xr, yr;
    } cases[] = {{40, 40}, {100, 20}, {26, 20}, {150, 120}, {8, 5}};
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    for (auto c : cases) {
        cleardevice();
        setcolor(14);
        ellipse(320, 175, 0, 360, c.xr, c.yr);
        for (int y = 0; y < graphics_height; ++y)
            for (int x = 0; x < graphics_width; ++x) {
                if (!getpixel(x, y)) continue;
                const double dx = x - 320, dy = y - 175;
                const double r = std::sqrt(dx * dx / (double(c.xr) * c.xr) + dy * dy / (double(c.yr) * c.yr));
                EXPECT_NEAR(r, 1.0, 2.0 / std::min(c.xr, c.yr) + 1e-9)
                    << c.xr << "x" << c.yr << " at " << x << "," << y;
            }
        for (int tenth = 0; tenth < 3600; ++tenth) {
            const double t = tenth * M_PI / 1800;
            int runs = 0, lit = 0, last_x = INT_MIN, last_y = INT_MIN;
            bool in_run = false;
            for (double s = 0.5; s <= 1.5; s += 0.1 / std::max(c.xr, c.yr)) {
                const int x = static_cast<int>(std::lround(320 + s * c.xr * std::cos(t)));
                const int y = static_cast<int>(std::lround(175 - s * c.yr * std::sin(t)));
                if (x == last_x && y == last_y) continue;
                last_x = x;
                last_y = y;
                const bool on = getpixel(x, y) != 0;
                if (on && !in_run) ++runs;
                lit += on;
                in_run = on;
            }
            ASSERT_EQ(runs, 1) << c.xr << "x" << c.yr << " at " << tenth / 10.0 << " degrees";
            EXPECT_GE(lit, 2) << c.xr << "x" << c.yr << " at " << tenth / 10.0 << " degrees";
        }
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

TEST_F(Shapes, FillellipseMatchesTheEllipseArea) {
    setcolor(9);
    setfillstyle(SOLID_FILL, 9);
    fillellipse(320, 175, 100, 60);
    EXPECT_NEAR(count(9), M_PI * 100 * 60, 2 * M_PI * 100);
    setfillstyle(SOLID_FILL, 9);
    cleardevice();
    fillellipse(0, 0, 100, 60);  // a quarter on the screen
    EXPECT_NEAR(count(9), M_PI * 100 * 60 / 4, 2 * M_PI * 100);
}

TEST_F(Shapes, PaletteEntryZeroIsTheBackground) {
    setbkcolor(1);
    EXPECT_EQ(getbkcolor(), 1);
    EXPECT_EQ(palette_colour(0), 1);
    EXPECT_EQ(getpixel(0, 0), 0);  // pixels keep their value
    setpalette(5, 14);
    EXPECT_EQ(palette_colour(5), 14);
    int d = DETECT, m = 0;
    initgraph(d, m, "");
    EXPECT_EQ(palette_colour(0), 0);
    EXPECT_EQ(palette_colour(5), 5);
}

TEST(GraphicsStart, DetectionResultCodesAndClose) {
    int d = DETECT, m = 0;
    initgraph(d, m, "");
    EXPECT_EQ(d, EGA);
    EXPECT_EQ(m, EGAHI);
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_TRUE(graphics_open());
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 349);
    EXPECT_EQ(getcolor(), 15);
    closegraph();
    EXPECT_FALSE(graphics_open());
    int bad = 42, mode = 0;
    initgraph(bad, mode, "");
    EXPECT_LT(bad, 0);
    EXPECT_EQ(graphresult(), bad);
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_FALSE(graphics_open());
    EXPECT_STRNE(grapherrormsg(bad), grapherrormsg(grOk));
}

}  // namespace

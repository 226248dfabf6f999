// Line rasterising: end points, closeness to the exact line, clipping, styles,
// XOR, thick lines, and coordinates far outside the screen.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/graphics.h"

using namespace platform;

namespace {

using pixel_set = std::set<std::pair<int, int>>;

class Lines : public ::testing::Test {
protected:
    void SetUp() override {
        int d = DETECT, m = 0;
        initgraph(d, m, "");
        ASSERT_EQ(d, EGA);
    }
    void TearDown() override { closegraph(); }
    static pixel_set lit() {
        pixel_set s;
        const std::uint8_t* p = graphics_pixels();
        for (int y = 0; y < graphics_height; ++y)
            for (int x = 0; x < graphics_width; ++x)
                if (p[y * graphics_width + x]) s.insert({x, y});
        return s;
    }
    static std::vector<std::uint8_t> snapshot() {
        return {graphics_pixels(), graphics_pixels() + graphics_width * graphics_height};
    }
};

// Distance along the minor axis from the exact line through both end points.
double minor_error(int x1, int y1, int x2, int y2, int x, int y) {
    const double dx = x2 - x1, dy = y2 - y1;
    if (std::fabs(dx) >= std::fabs(dy)) return dx == 0 ? std::fabs(y - y1) : std::fabs(y1 + (x - x1) * dy / dx - y);
    return std::fabs(x1 + (y - y1) * dx / dy - x);
}

struct segment {
    int x1, y1, x2, y2;
};

TEST_F(Lines, OnScreenLinesHitBothEndsAndStayWithinHalfAPixel) {
    const segment cases[] = {{0, 0, 3, 1},     {10, 10, 10, 10}, {5, 5, 20, 5},      {5, 20, 5, 5},
                             {0, 0, 639, 349}, {639, 0, 0, 349}, {100, 50, 103, 90}, {30, 30, 1, 29}};
    for (const segment& c : cases) {
        cleardevice();
        line(c.x1, c.y1, c.x2, c.y2);
        const pixel_set s = lit();
        const std::size_t n = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1;
        EXPECT_EQ(s.size(), n) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        EXPECT_TRUE(s.count({c.x1, c.y1}) && s.count({c.x2, c.y2})) << c.x1 << "," << c.y1;
        for (auto [x, y] : s) EXPECT_LE(minor_error(c.x1, c.y1, c.x2, c.y2, x, y), 0.5) << x << "," << y;
    }
}

TEST_F(Lines, ClippedLinesDrawExactlyTheirVisiblePart) {
    const segment cases[] = {
        {-1000, -500, 2000, 1000}, {-5, 100, 700, 120}, {300, -1000000, 310, 1000000}, {-100000, 349, 100000, 349}};
    for (const segment& c : cases) {
        cleardevice();
        line(c.x1, c.y1, c.x2, c.y2);
        const pixel_set s = lit();
        for (auto [x, y] : s) EXPECT_LE(minor_error(c.x1, c.y1, c.x2, c.y2, x, y), 0.5) << x << "," << y;
        // One pixel for every step of the major axis whose pixel is on the screen.
        const bool x_major = std::abs(c.x2 - c.x1) >= std::abs(c.y2 - c.y1);
        std::size_t expected = 0;
        for (int m = 0; m < (x_major ? graphics_width : graphics_height); ++m) {
            const double other = x_major ? c.y1 + double(m - c.x1) * (c.y2 - c.y1) / (c.x2 - c.x1)
                                         : c.x1 + double(m - c.y1) * (c.x2 - c.x1) / (c.y2 - c.y1);
            const bool inside_span = x_major ? (m >= std::min(c.x1, c.x2) && m <= std::max(c.x1, c.x2))
                                             : (m >= std::min(c.y1, c.y2) && m <= std::max(c.y1, c.y2));
            const double r = std::floor(other + 0.5);
            if (inside_span && r >= 0 && r < (x_major ? graphics_height : graphics_width)) ++expected;
        }
        EXPECT_NEAR(double(s.size()), double(expected), 1.0) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(Lines, ExtremeCoordinatesFinishAndClip) {
    line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    const pixel_set s = lit();
    EXPECT_EQ(s.size(), 350u);
    for (auto [x, y] : s) EXPECT_EQ(x, y);
    cleardevice();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    line(pixel_coord(nan), pixel_coord(-inf), pixel_coord(1e30), pixel_coord(-1e30));  // above the screen
    line(pixel_coord(-1e300), 10, pixel_coord(1e300), 10);
    EXPECT_EQ(lit().size(), 640u);  // only the horizontal row shows
}

TEST(PixelCoord, TruncatesAndSaturates) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct {
        double in;
        int out;
    } cases[] = {{3.7, 3}, {-3.7, -3}, {639.99, 639}, {0.0, 0}, {-0.5, 0}};
    for (auto c : cases) EXPECT_EQ(pixel_coord(c.in), c.out) << c.in;
    for (double far : {1e30, inf, 1e10}) EXPECT_GT(pixel_coord(far), 1000000) << far;
    for (double far : {-1e30, -inf, -1e10, nan}) EXPECT_LT(pixel_coord(far), -1000000) << far;
}

TEST(PixelCoord, OfAFloatIsThatOfTheSameDouble) {
    const float limit = 1 << 28;
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 0.5f,
                                 -0.99999994f,
                                 639.99994f,
                                 limit,
                                 -limit,
                                 std::nextafter(limit, 0.0f),
                                 std::nextafter(-limit, 0.0f),
                                 std::nextafter(limit, 2 * limit),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max()};
    // Every bit pattern's neighbourhood, a sparse walk over all of them.
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 65521)
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    for (const float v : values) EXPECT_EQ(float_pixel_coord(v), pixel_coord(static_cast<double>(v))) << v;
}

TEST_F(Lines, StylesRepeatTheirPatternFromTheLineStart) {
    struct {
        int style;
        unsigned pattern;
        const char* first16;  // '#' lit
    } cases[] = {
        {SOLID_LINE, 0, "################"},        {DOTTED_LINE, 0, "##..##..##..##.."},
        {DASHED_LINE, 0, "#####...#####..."},       {CENTER_LINE, 0, "######...####..."},
        {USERBIT_LINE, 0x8001, "#..............#"},
    };
    for (auto c : cases) {
        cleardevice();
        setlinestyle(c.style, c.pattern, NORM_WIDTH);
        line(100, 50, 131, 50);  // left to right
        line(131, 60, 100, 60);  // right to left: the pattern starts at x 131
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(getpixel(100 + i, 50) != 0, c.first16[i % 16] == '#') << c.style << " at " << i;
            EXPECT_EQ(getpixel(131 - i, 60) != 0, c.first16[i % 16] == '#') << c.style << " back at " << i;
        }
    }
    // Clipping keeps the phase: the dashes of a line that starts off screen
    // fall where they would fall on a larger screen.
    cleardevice();
    setlinestyle(DASHED_LINE, 0, NORM_WIDTH);
    line(-3, 5, 20, 5);
    for (int x = 0; x <= 20; ++x) EXPECT_EQ(getpixel(x, 5) != 0, ((x + 3) % 8) < 5) << x;
}

TEST_F(Lines, XorDrawnTwiceRestoresTheScreen) {
    setfillstyle(SOLID_FILL, 5);
    bar(50, 50, 300, 200);
    setcolor(9);
    line(0, 0, 639, 349);
    const auto before = snapshot();
    setwritemode(XOR_PUT);
    setcolor(14);
    for (int style : {SOLID_LINE, DOTTED_LINE, DASHED_LINE}) {
        for (int thick : {NORM_WIDTH, THICK_WIDTH}) {
            setlinestyle(style, 0, thick);
            for (int pass = 0; pass < 2; ++pass) {
                line(-20, 30, 700, 300);
                rectangle(40, 40, 310, 210);
                moveto(10, 10);
                lineto(200, 300);
                const int poly[] = {20, 20, 400, 60, 300, 340, 20, 20};
                drawpoly(4, poly);
            }
            EXPECT_EQ(snapshot(), before) << "style " << style << " thickness " << thick;
        }
    }
}

TEST_F(Lines, XorShowsSharedCornersAndVertices) {
    setwritemode(XOR_PUT);
    rectangle(10, 10, 20, 15);
    for (auto [x, y] : {std::pair{10, 10}, {20, 10}, {10, 15}, {20, 15}}) EXPECT_NE(getpixel(x, y), 0) << x << "," << y;
    EXPECT_EQ(lit().size(), 2u * 11 + 2u * 4);
    cleardevice();
    const int poly[] = {100, 100, 150, 100, 150, 130, 100, 100};
    drawpoly(4, poly);
    for (auto [x, y] : {std::pair{100, 100}, {150, 100}, {150, 130}}) EXPECT_NE(getpixel(x, y), 0) << x << "," << y;
}

TEST_F(Lines, ThickRectangleIsItsFourThickSides) {
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    rectangle(10, 20, 40, 50);
    const auto drawn = snapshot();
    cleardevice();
    line(10, 20, 40, 20);
    line(40, 20, 40, 50);
    line(40, 50, 10, 50);
    line(10, 50, 10, 20);
    EXPECT_EQ(drawn, snapshot());
}

TEST_F(Lines, ThickLinesAreThreePixelsAcrossTheMajorAxis) {
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(10, 20, 30, 20);
    line(100, 10, 100, 40);
    for (int x = 10; x <= 30; ++x)
        for (int dy = -1; dy <= 1; ++dy) EXPECT_NE(getpixel(x, 20 + dy), 0) << x;
    for (int y = 10; y <= 40; ++y)
        for (int dx = -1; dx <= 1; ++dx) EXPECT_NE(getpixel(100 + dx, y), 0) << y;
    EXPECT_EQ(lit().size(), 3u * 21 + 3u * 31);
}

TEST_F(Lines, CurrentPositionFollowsLineto) {
    moveto(5, 6);
    EXPECT_EQ(getx(), 5);
    EXPECT_EQ(gety(), 6);
    lineto(50, 60);
    EXPECT_EQ(getx(), 50);
    EXPECT_EQ(gety(), 60);
    EXPECT_NE(getpixel(5, 6), 0);
    EXPECT_NE(getpixel(50, 60), 0);
    cleardevice();
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
}

TEST_F(Lines, PixelOperations) {
    struct {
        int before, colour, op, after;
    } cases[] = {{0b1010, 0b0110, op_replace, 0b0110}, {0b1010, 0b0110, op_and, 0b0010},
                 {0b1010, 0b0110, op_or, 0b1110},      {0b1010, 0b0110, op_xor, 0b1100},
                 {0b1010, 0b0110, op_xor | 3, 0b1100}, {0b1010, 0b0110, 99, 0b0110}};
    for (auto c : cases) {
        putpixel(7, 8, c.before);
        put_pixel_op(7, 8, c.colour, c.op);
        EXPECT_EQ(getpixel(7, 8), c.after) << "op " << c.op;
    }
    const auto before = snapshot();
    for (auto [x, y] : {std::pair{640, 0}, {0, 350}, {-1, 5}, {5, -1}}) {
        put_pixel_op(x, y, 15, op_replace);
        putpixel(x, y, 15);
        EXPECT_EQ(getpixel(x, y), 0);
    }
    EXPECT_EQ(snapshot(), before);
}

// The pixels of a solid thin line by the rule the rasteriser promises, in
// 128-bit arithmetic throughout: step i of the major axis lies at minor
// offset floor((2 i amin + amaj) / (2 amaj)) from the start.
pixel_set exact_pixels(long long x1, long long y1, long long x2, long long y2) {
    pixel_set s;
    const long long adx = std::llabs(x2 - x1), ady = std::llabs(y2 - y1);
    const bool x_major = adx >= ady;
    const long long amaj = x_major ? adx : ady, amin = x_major ? ady : adx;
    const long long smaj = (x_major ? x2 < x1 : y2 < y1) ? -1 : 1, smin = (x_major ? y2 < y1 : x2 < x1) ? -1 : 1;
    const long long major0 = x_major ? x1 : y1, minor0 = x_major ? y1 : x1;
    const long long limit = x_major ? graphics_width : graphics_height;
    for (long long m = 0; m < limit; ++m) {
        const long long i = (m - major0) * smaj;
        if (i < 0 || i > amaj) continue;
        const __int128 q = (2 * static_cast<__int128>(i) * amin + amaj) /
                           (2 * static_cast<__int128>(std::max(amaj, 1LL)));
        const long long minor = minor0 + smin * static_cast<long long>(q);
        const long long x = x_major ? m : minor, y = x_major ? minor : m;
        if (x >= 0 && x < graphics_width && y >= 0 && y < graphics_height) s.insert({int(x), int(y)});
    }
    return s;
}

// Short lines on the screen, lines that start or end off it (a division in
// 64 bits) and lines longer than 2^31 pixels (in 128 bits) all follow the rule.
TEST_F(Lines, EveryLineFollowsTheRoundingRuleWhateverItsLength) {
    std::mt19937 rng(14);
    const struct {
        const char* what;
        int range;
        int count;
    } kinds[] = {{"on the screen", 700, 300}, {"clipped", 5000, 300}, {"far", 1 << 28, 200}};
    for (const auto& k : kinds) {
        std::uniform_int_distribution<int> pick(-k.range / 4, k.range);
        for (int n = 0; n < k.count; ++n) {
            const segment c{pick(rng), pick(rng), pick(rng), pick(rng)};
            cleardevice();
            line(c.x1, c.y1, c.x2, c.y2);
            ASSERT_EQ(lit(), exact_pixels(c.x1, c.y1, c.x2, c.y2))
                << k.what << ": " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        }
    }
    const segment longest[] = {{INT_MIN, 0, INT_MAX, 349}, {INT_MAX, INT_MIN, -7, 200}, {300, INT_MIN, 310, INT_MAX}};
    for (const segment& c : longest) {
        cleardevice();
        line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(lit(), exact_pixels(c.x1, c.y1, c.x2, c.y2)) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

// Repeated lines are left out only where that changes no pixel: random
// sequences of short segments in few colours (so that many repeat), with
// crossing traces, bars, single pixels, text, exclusive-or lines and style
// changes between them, give the same screen as drawing every line.
TEST_F(Lines, LeavingOutRepeatedLinesChangesNoPixel) {
    auto draw_sequence = [](unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> small(0, 3), coin(0, 99), colour(1, 3);
        int x[2] = {100, 100}, y[2] = {120, 124};
        for (int step = 0; step < 4000; ++step) {
            const int t = step & 1;  // two traces, drawn in turn
            const int nx = x[t] + (small(rng) == 0 ? 1 : 0), ny = y[t] + small(rng) - 1 - (small(rng) == 0 ? 1 : 0);
            setcolor(t == 0 ? 14 : colour(rng));
            line(x[t], y[t], nx, ny);
            x[t] = nx;
            y[t] = ny;
            const int other = coin(rng);
            if (other == 0) {
                setfillstyle(SOLID_FILL, colour(rng));
                bar(x[t] - 2, y[t] - 2, x[t] + 1, y[t] + 1);
            } else if (other == 1) {
                putpixel(x[t], y[t], colour(rng));
            } else if (other == 2) {
                setwritemode(XOR_PUT);
                line(x[t] - 3, y[t], x[t] + 3, y[t]);
                setwritemode(COPY_PUT);
            } else if (other == 3) {
                setlinestyle(coin(rng) < 50 ? DOTTED_LINE : SOLID_LINE, 0, coin(rng) < 50 ? THICK_WIDTH : NORM_WIDTH);
            } else if (other == 4) {
                outtextxy(x[t], y[t], "x");
            } else if (other == 5) {
                moveto(x[t], y[t]);
                lineto(x[1 - t], y[1 - t]);
            }
        }
    };
    for (unsigned seed = 1; seed <= 20; ++seed) {
        cleardevice();
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        leave_out_repeated_lines(false);
        draw_sequence(seed);
        const auto every_line = snapshot();
        cleardevice();
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        leave_out_repeated_lines(true);
        draw_sequence(seed);
        ASSERT_EQ(snapshot(), every_line) << "seed " << seed;
    }
}

}  // namespace

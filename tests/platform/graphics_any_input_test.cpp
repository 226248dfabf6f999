// Every drawing operation fed with coordinates, radii, angles and cell
// positions from a table of hostile values (the extremes of int, the values
// pixel_coord gives NaN, infinities and 1e30, just off each edge). Each call
// must finish, and whatever it changes must lie where the shape can be: near
// the exact line or curve, inside the bar or the text block. A change
// anywhere else is garbage drawn across the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/video.h"

using namespace platform;

namespace {

using real = long double;

const int far_out = pixel_coord(std::numeric_limits<double>::infinity());

// Coordinates: both extremes of int, the saturated values of pixel_coord (NaN
// gives the negative one), the edges and just beyond them, the middle.
std::vector<int> coordinates() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {INT_MIN, pixel_coord(nan), pixel_coord(-1e30), -1, 0, 320, 640, pixel_coord(1e30), INT_MAX};
}
const int radii[] = {INT_MIN, -1, 0, 1, 3, 200, 1 << 28, INT_MAX};
const int angles[] = {INT_MIN, -360, -90, 0, 45, 360, 720, INT_MAX};

struct pixel {
    int x, y, value;
};

// A run of pixels that are not 0 on one row, from x0 to x1 inclusive.
struct run {
    int y, x0, x1;
};

class AnyInput : public ::testing::Test {
protected:
    void SetUp() override {
        int d = DETECT, m = 0;
        initgraph(d, m, "");
        ASSERT_EQ(d, EGA);
    }
    void TearDown() override { closegraph(); }

    // Pixels that are not 0, found row by row (rows of zeros are skipped in
    // one comparison, so that thousands of cases stay quick).
    static std::vector<pixel> lit() {
        static const std::uint8_t zeros[graphics_width] = {};
        std::vector<pixel> out;
        const std::uint8_t* p = graphics_pixels();
        for (int y = 0; y < graphics_height; ++y) {
            const std::uint8_t* row = p + y * graphics_width;
            if (std::memcmp(row, zeros, graphics_width) == 0) continue;
            for (int x = 0; x < graphics_width; ++x)
                if (row[x]) out.push_back({x, y, row[x]});
        }
        return out;
    }

    static std::vector<run> lit_runs() {
        static const std::uint8_t zeros[graphics_width] = {};
        std::vector<run> out;
        const std::uint8_t* p = graphics_pixels();
        for (int y = 0; y < graphics_height; ++y) {
            const std::uint8_t* row = p + y * graphics_width;
            if (std::memcmp(row, zeros, graphics_width) == 0) continue;
            for (int x = 0; x < graphics_width; ++x) {
                if (!row[x]) continue;
                const int x0 = x;
                while (x + 1 < graphics_width && row[x + 1]) ++x;
                out.push_back({y, x0, x});
            }
        }
        return out;
    }
};

// Distance along the minor axis from pixel (x, y) to the exact line, or
// infinity beyond the line's extent along its major axis.
real minor_distance(real x1, real y1, real x2, real y2, int x, int y) {
    const real dx = x2 - x1, dy = y2 - y1;
    if (std::fabs(dx) >= std::fabs(dy)) {
        if (x < std::min(x1, x2) || x > std::max(x1, x2)) return INFINITY;
        return dx == 0 ? std::fabs(y - y1) : std::fabs(y1 + (x - x1) * dy / dx - y);
    }
    if (y < std::min(y1, y2) || y > std::max(y1, y2)) return INFINITY;
    return std::fabs(x1 + (y - y1) * dx / dy - x);
}

bool on_screen(int x, int y) { return x >= 0 && x < graphics_width && y >= 0 && y < graphics_height; }

TEST_F(AnyInput, LinesStayOnTheirExactLine) {
    const std::vector<int> v = coordinates();
    for (int thickness : {NORM_WIDTH, THICK_WIDTH})
        for (int x1 : v)
            for (int y1 : v)
                for (int x2 : v)
                    for (int y2 : v) {
                        cleardevice();
                        setlinestyle(SOLID_LINE, 0, thickness);
                        line(x1, y1, x2, y2);
                        // Thick lines are three lines side by side across the major axis.
                        const real slack = thickness == THICK_WIDTH ? 1.5L : 0.5L;
                        int bad = 0;
                        for (const pixel& p : lit()) {
                            // A thick line's side lines reach one pixel past the ends of
                            // the nominal line across its major axis, never along it.
                            real d = minor_distance(x1, y1, x2, y2, p.x, p.y);
                            if (thickness == THICK_WIDTH)
                                for (int s = -1; s <= 1; s += 2) {
                                    const bool x_major = std::llabs(0LL + x2 - x1) >= std::llabs(0LL + y2 - y1);
                                    const real ox = x_major ? 0 : s, oy = x_major ? s : 0;
                                    d = std::min(d, minor_distance(x1 + ox, y1 + oy, x2 + ox, y2 + oy, p.x, p.y));
                                }
                            if (!(d <= slack)) ++bad;
                        }
                        EXPECT_EQ(bad, 0)
                            << "line " << x1 << "," << y1 << " - " << x2 << "," << y2 << " thickness " << thickness;
                        if (on_screen(x1, y1)) {
                            EXPECT_NE(getpixel(x1, y1), 0) << x1 << "," << y1;
                        }
                        if (on_screen(x2, y2)) {
                            EXPECT_NE(getpixel(x2, y2), 0) << x2 << "," << y2;
                        }
                    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

TEST_F(AnyInput, LinetoAndXorLinesFromAnyCurrentPosition) {
    const std::vector<int> v = coordinates();
    setwritemode(XOR_PUT);
    for (int x1 : v)
        for (int y1 : v)
            for (int x2 : v)
                for (int y2 : v) {
                    moveto(x1, y1);
                    lineto(x2, y2);
                    EXPECT_EQ(getx(), x2);
                    EXPECT_EQ(gety(), y2);
                    moveto(x1, y1);
                    lineto(x2, y2);  // the same line again removes it
                    ASSERT_TRUE(lit().empty()) << x1 << "," << y1 << " - " << x2 << "," << y2;
                }
}

TEST_F(AnyInput, RectanglesAndBarsKeepToTheirEdgesAndInside) {
    const std::vector<int> v = coordinates();
    setcolor(9);
    setfillstyle(SOLID_FILL, 5);
    for (int l : v)
        for (int t : v)
            for (int r : v)
                for (int b : v) {
                    const long long x0 = std::min(l, r), x1 = std::max(l, r);
                    const long long y0 = std::min(t, b), y1 = std::max(t, b);
                    cleardevice();
                    bar(l, t, r, b);
                    // Exactly the clipped rectangle.
                    const long long w = std::max(0LL, std::min(x1, 639LL) - std::max(x0, 0LL) + 1);
                    const long long h = std::max(0LL, std::min(y1, 349LL) - std::max(y0, 0LL) + 1);
                    long long n = 0;
                    for (const run& u : lit_runs()) {
                        n += u.x1 - u.x0 + 1;
                        ASSERT_TRUE(u.x0 >= x0 && u.x1 <= x1 && u.y >= y0 && u.y <= y1)
                            << "bar " << l << "," << t << " " << r << "," << b << " row " << u.y;
                        ASSERT_EQ(getpixel(u.x0, u.y), 5);
                    }
                    ASSERT_EQ(n, w * h) << "bar " << l << "," << t << " " << r << "," << b;
                    cleardevice();
                    rectangle(l, t, r, b);
                    for (const pixel& p : lit()) {
                        const bool inside = p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
                        const bool edge = p.x == x0 || p.x == x1 || p.y == y0 || p.y == y1;
                        ASSERT_TRUE(inside && edge)
                            << "rectangle " << l << "," << t << " " << r << "," << b << " lit " << p.x << "," << p.y;
                    }
                }
}

// Is (x, y) within d of the segment from a to b (exact arithmetic in long
// double, good for coordinates of any int)?
bool near_segment(real ax, real ay, real bx, real by, int x, int y, real d) {
    const real vx = bx - ax, vy = by - ay, wx = x - ax, wy = y - ay;
    const real len2 = vx * vx + vy * vy;
    real t = len2 == 0 ? 0 : (wx * vx + wy * vy) / len2;
    t = std::clamp(t, 0.0L, 1.0L);
    const real ex = ax + t * vx - x, ey = ay + t * vy - y;
    return ex * ex + ey * ey <= d * d;
}

// Even-odd inside test of pixel (x, y) against the polygon.
bool inside_polygon(const std::vector<int>& pts, int x, int y) {
    bool in = false;
    const std::size_t n = pts.size() / 2;
    for (std::size_t k = 0, j = n - 1; k < n; j = k++) {
        const real xk = pts[2 * k], yk = pts[2 * k + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
        if ((yk > y) != (yj > y) && x < xk + (y - yk) * (xj - xk) / (yj - yk)) in = !in;
    }
    return in;
}

TEST_F(AnyInput, PolygonsStayNearTheirEdgesOrInside) {
    const std::vector<int> v = coordinates();
    // Triangles and quadrilaterals over the table, walked with a fixed stride
    // so that every value appears at every vertex position.
    std::vector<std::vector<int>> polys;
    const std::size_t m = v.size();
    for (std::size_t i = 0; i < m * m * m; ++i) {
        polys.push_back(
            {v[i % m], v[(i / m) % m], v[(i / m / m) % m], v[(i * 7 + 3) % m], v[(i * 5 + 1) % m], v[(i * 3 + 2) % m]});
        if (i % 3 == 0) {
            polys.back().push_back(v[(i * 11 + 4) % m]);
            polys.back().push_back(v[(i * 13 + 6) % m]);
        }
    }
    polys.push_back({320, 175});  // a single point
    setcolor(9);
    setfillstyle(SOLID_FILL, 5);
    for (const std::vector<int>& pts : polys) {
        const int n = static_cast<int>(pts.size() / 2);
        for (int filled = 0; filled < 2; ++filled) {
            cleardevice();
            if (filled)
                fillpoly(n, pts.data());
            else
                drawpoly(n, pts.data());
            // A fill is checked at the ends of its runs, an outline at every pixel.
            for (const run& u : lit_runs())
                for (int x = u.x0; x <= u.x1; x = (filled && x < u.x1) ? u.x1 : x + 1) {
                    bool ok = filled && inside_polygon(pts, x, u.y);
                    for (int k = 0; k < n && !ok; ++k) {
                        const int j = (k + 1) % n;
                        if (!filled && j == 0 && n > 1) break;  // drawpoly leaves the polygon open
                        ok = near_segment(pts[2 * k], pts[2 * k + 1], pts[2 * j], pts[2 * j + 1], x, u.y, 1.0L);
                    }
                    ASSERT_TRUE(ok) << (filled ? "fillpoly" : "drawpoly") << " vertex 0 " << pts[0] << "," << pts[1]
                                    << " vertex 1 " << pts[2] << "," << pts[3] << " lit " << x << "," << u.y;
                }
        }
    }
}

// Is (dx, dy) within d pixels of the ellipse with radii a, b? Measured along
// a row, along a column, and across the curve to first order (its implicit
// function over the length of its gradient); near enough by any of them.
bool near_ellipse(real dx, real dy, real a, real b, real d) {
    dx = std::fabs(dx);
    dy = std::fabs(dy);
    if (dx <= a + d && dy <= b + d) {
        const real cx = std::min(dx, a), cy = std::min(dy, b);
        const real y_on = b * std::sqrt(std::max(0.0L, 1 - (cx / a) * (cx / a)));
        const real x_on = a * std::sqrt(std::max(0.0L, 1 - (cy / b) * (cy / b)));
        if (a == 0 || b == 0) return (a == 0 ? dx : dy) <= d && dx <= a + d && dy <= b + d;
        if (std::fabs(dy - y_on) <= d || std::fabs(dx - x_on) <= d) return true;
        const real f = (dx / a) * (dx / a) + (dy / b) * (dy / b) - 1;
        const real gx = 2 * dx / (a * a), gy = 2 * dy / (b * b);
        if (std::fabs(f) <= d * std::sqrt(gx * gx + gy * gy)) return true;
    }
    return false;
}

TEST_F(AnyInput, EllipsesStayOnTheirCurveOrInside) {
    const std::vector<int> v = coordinates();
    setcolor(9);
    setfillstyle(SOLID_FILL, 5);
    for (int thickness : {NORM_WIDTH, THICK_WIDTH}) {
        setlinestyle(SOLID_LINE, 0, thickness);
        const real slack = thickness == THICK_WIDTH ? 2.5L : 1.5L;
        for (int x : v)
            for (int y : v)
                for (int xr : radii)
                    for (int yr : radii) {
                        const real a = std::fabs(static_cast<real>(xr)), b = std::fabs(static_cast<real>(yr));
                        for (int shape = 0; shape < 3; ++shape) {
                            cleardevice();
                            if (shape == 0) ellipse(x, y, 0, 360, xr, yr);
                            if (shape == 1)
                                ellipse(x, y, angles[(0u + xr + yr) & 7], angles[(0u + xr - yr) & 7], xr, yr);
                            if (shape == 2) fillellipse(x, y, xr, yr);
                            // The filled ellipse is convex: the ends of its runs suffice.
                            for (const run& u : lit_runs())
                                for (int px = u.x0; px <= u.x1; px = (shape == 2 && px < u.x1) ? u.x1 : px + 1) {
                                    const real dx = static_cast<real>(px) - x, dy = static_cast<real>(u.y) - y;
                                    bool ok = near_ellipse(dx, dy, a, b, slack);
                                    if (shape == 2 && !ok && a > 0 && b > 0)
                                        ok = (dx / (a + 1)) * (dx / (a + 1)) + (dy / (b + 1)) * (dy / (b + 1)) <= 1;
                                    ASSERT_TRUE(ok) << "shape " << shape << " at " << x << "," << y << " radii " << xr
                                                    << "," << yr << " lit " << px << "," << u.y;
                                }
                        }
                        cleardevice();
                        circle(x, y, xr);
                        for (const run& u : lit_runs())
                            for (int px : {u.x0, u.x1})
                                ASSERT_LE(std::max(std::fabs(static_cast<real>(px) - x),
                                                   std::fabs(static_cast<real>(u.y) - y)),
                                          a + slack)
                                    << "circle at " << x << "," << y << " radius " << xr;
                    }
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

TEST_F(AnyInput, ArcsWithAnyAnglesFinish) {
    for (int start : angles)
        for (int end : angles) {
            cleardevice();
            ellipse(320, 175, start, end, 100, 60);
            for (const pixel& p : lit())
                ASSERT_TRUE(near_ellipse(p.x - 320, p.y - 175, 100, 60, 1.5L)) << start << "," << end;
        }
}

TEST_F(AnyInput, TextStaysInItsBlock) {
    const std::vector<int> v = coordinates();
    const std::string text = "Hg\xDB";
    setcolor(9);
    for (int direction : {HORIZ_DIR, VERT_DIR})
        for (int size : {1, 10})
            for (int h : {LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT})
                for (int vj : {BOTTOM_TEXT, CENTER_TEXT, TOP_TEXT}) {
                    settextstyle(DEFAULT_FONT, direction, size);
                    settextjustify(h, vj);
                    // Whatever the justification, the block lies within its own
                    // length and height of the reference point.
                    const real along = 8.0L * size * text.size(), across = 8.0L * size;
                    const real reach_x = direction == HORIZ_DIR ? along : across;
                    const real reach_y = direction == HORIZ_DIR ? across : along;
                    for (int x : v)
                        for (int y : v) {
                            cleardevice();
                            outtextxy(x, y, text);
                            for (const pixel& p : lit())
                                ASSERT_TRUE(std::fabs(static_cast<real>(p.x) - x) <= reach_x &&
                                            std::fabs(static_cast<real>(p.y) - y) <= reach_y)
                                    << "text at " << x << "," << y << " lit " << p.x << "," << p.y;
                            cleardevice();
                            moveto(x, y);
                            outtext(text);
                            for (const pixel& p : lit())
                                ASSERT_TRUE(std::fabs(static_cast<real>(p.x) - x) <= reach_x &&
                                            std::fabs(static_cast<real>(p.y) - y) <= reach_y)
                                    << "outtext at " << x << "," << y << " lit " << p.x << "," << p.y;
                        }
                }
    // The width of a text too long for int saturates instead of overflowing,
    // and so does a current position carried past INT_MAX.
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 10);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    EXPECT_EQ(textwidth(std::string(30000000, 'x')), INT_MAX);
    EXPECT_EQ(textwidth(std::string(26843545, 'x')), 2147483600);
    moveto(INT_MAX - 10, 5);
    outtext("ab");
    EXPECT_EQ(getx(), INT_MAX);
}

TEST_F(AnyInput, AttributeSettersTakeAnyValue) {
    for (int v : {INT_MIN, -1, 16, 255, 65536, INT_MAX}) {
        setcolor(v);
        setbkcolor(v);
        setpalette(v, v);
        setlinestyle(v, static_cast<unsigned>(v), v);
        setwritemode(v);
        setfillstyle(v, v);
        settextstyle(v, v, v);
        settextjustify(v, v);
        set_cursor_shape(v, v);
        for (int c = 0; c < 16; ++c) ASSERT_LT(palette_colour(c), 16);
        ASSERT_LT(getcolor(), 16);
        cleardevice();
        line(0, 0, 639, 349);
        bar(10, 10, 20, 20);
        outtextxy(100, 100, "ab");
        for (const pixel& p : lit()) ASSERT_LT(p.value, 16) << v;
        ASSERT_LT(cursor_shape_start(), 16);
        ASSERT_LT(cursor_shape_end(), 16);
    }
    (void)graphresult();
}

TEST_F(AnyInput, PixelsOnlyOnTheScreen) {
    const std::vector<int> v = coordinates();
    for (int x : v)
        for (int y : v) {
            for (int op : {op_replace, op_and, op_or, op_xor, 99}) {
                cleardevice();
                putpixel(x, y, 7);
                put_pixel_op(x, y, 12, op);
                const std::vector<pixel> l = lit();
                // Every operation leaves 7 combined with 12 not 0.
                ASSERT_EQ(l.size(), on_screen(x, y) ? 1u : 0u) << x << "," << y << " op " << op;
                if (!l.empty()) {
                    ASSERT_TRUE(l[0].x == x && l[0].y == y);
                }
                if (!on_screen(x, y)) {
                    ASSERT_EQ(getpixel(x, y), 0);
                }
            }
        }
}

TEST_F(AnyInput, BiosCellsOutsideTheScreenAreLeftAlone) {
    const int cells[] = {INT_MIN, -256, -1, 0, 24, 25, 79, 80, 255, 256, INT_MAX};
    const int corners[] = {INT_MIN, -1, 0, 24, 79, 80, INT_MAX};
    for (int mode : {mode_ega_graphics, mode_colour_text}) {
        for (int x : cells)
            for (int y : cells) {
                set_video_mode(mode);
                set_cursor_position(x, y);
                bios_write_char(0xDB, 0x0F);
                const bool visible = x >= 0 && x < text_columns && y >= 0 && y < text_rows;
                if (mode == mode_ega_graphics) {
                    const std::vector<pixel> l = lit();
                    ASSERT_EQ(l.empty(), !visible) << x << "," << y;
                    for (const pixel& p : l) ASSERT_TRUE(p.x / 8 == x && p.y / 14 == y) << x << "," << y;
                } else {
                    int written = 0;
                    for (int k = 0; k < text_memory_size; k += 2) written += text_memory()[k] == 0xDB;
                    ASSERT_EQ(written, visible ? 1 : 0) << x << "," << y;
                }
                ASSERT_EQ(bios_read_char() & 0xFF, visible ? 0xDB : 0) << x << "," << y;
            }
        for (int top : corners)
            for (int left : corners)
                for (int bottom : corners)
                    for (int right : corners) {
                        set_video_mode(mode);
                        bios_blank_window(top, left, bottom, right, 0x4F);
                        const long long rows = std::max(0LL, std::min(bottom, 24) - std::max(top, 0) * 1LL + 1);
                        const long long cols = std::max(0LL, std::min(right, 79) - std::max(left, 0) * 1LL + 1);
                        long long n = 0;
                        if (mode == mode_ega_graphics)
                            for (const run& u : lit_runs()) n += u.x1 - u.x0 + 1;
                        else
                            for (int k = 1; k < text_memory_size; k += 2) n += text_memory()[k] == 0x4F;
                        const long long per_cell = mode == mode_ega_graphics ? 8 * 14 : 1;
                        ASSERT_EQ(n, rows * cols * per_cell) << top << "," << left << " - " << bottom << "," << right;
                    }
    }
    closegraph();
}

}  // namespace

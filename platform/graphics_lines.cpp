// Lines: clipping rasteriser with line styles, thickness and write modes;
// current position, rectangles and polylines.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/core.h"
#include "platform/display_list.h"
#include "platform/graphics_internal.h"

namespace platform {

namespace gfx {

namespace {

// Pixels i = 0 .. n of the line from (x1, y1) to (x2, y2), n the length of
// the major axis: the major coordinate steps by one, the minor one is the
// exact line rounded to the nearest pixel. Only the steps whose major
// coordinate lies on the screen are visited, so a line of any length costs
// at most one screen width of work. The pattern phase counts from the
// line's own start, so clipping does not shift dashes.
void raster(long long x1, long long y1, long long x2, long long y2, bool skip_first, bool skip_last) {
    const attributes& a = attr();
    const long long adx = std::llabs(x2 - x1), ady = std::llabs(y2 - y1);
    const long long sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    const bool x_major = adx >= ady;
    const long long n = x_major ? adx : ady;
    const long long major0 = x_major ? x1 : y1;
    const long long smajor = x_major ? sx : sy;
    const long long limit = (x_major ? graphics_width : graphics_height) - 1;
    // Steps i with 0 <= major0 + smajor * i <= limit.
    long long lo = smajor > 0 ? -major0 : major0 - limit;
    long long hi = smajor > 0 ? limit - major0 : major0;
    lo = std::max(lo, skip_first ? 1LL : 0LL);
    hi = std::min(hi, skip_last ? n - 1 : n);
    const long long amaj = x_major ? adx : ady, amin = x_major ? ady : adx;
    const long long minor0 = x_major ? y1 : x1, sminor = x_major ? sy : sx;
    if (lo > hi) return;
    // Minor offset at step i: floor((2 i amin + amaj) / (2 amaj)), kept as a
    // quotient and remainder that each step advances by 2 amin (at most one
    // carry, since amin <= amaj). The first value needs 128 bits for lines
    // longer than 2^31 pixels.
    const __int128 den = 2 * static_cast<__int128>(std::max(amaj, 1LL));
    const __int128 num = 2 * static_cast<__int128>(lo) * amin + amaj;
    long long q = static_cast<long long>(num / den);
    long long r = static_cast<long long>(num % den);
    const long long d = static_cast<long long>(den), step = 2 * amin;
    for (long long i = lo; i <= hi; ++i) {
        if ((a.line_pattern >> (15 - (i & 15))) & 1) {
            const long long major = major0 + smajor * i;
            const long long minor = minor0 + sminor * q;
            if (x_major)
                plot(major, minor, a.colour, a.write_mode);
            else
                plot(minor, major, a.colour, a.write_mode);
        }
        r += step;
        if (r >= d) {
            r -= d;
            ++q;
        }
    }
}

}  // namespace

void styled_line(long long x1, long long y1, long long x2, long long y2, bool skip_first, bool skip_last) {
    if (attr().thickness != THICK_WIDTH) {
        raster(x1, y1, x2, y2, skip_first, skip_last);
        return;
    }
    // Thick lines are three parallel lines, side by side across the major axis.
    const bool x_major = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
    for (long long d = -1; d <= 1; ++d) {
        if (x_major)
            raster(x1, y1 + d, x2, y2 + d, skip_first, skip_last);
        else
            raster(x1 + d, y1, x2 + d, y2, skip_first, skip_last);
    }
}

}  // namespace gfx

void line(int x1, int y1, int x2, int y2) {
    gfx::styled_line(x1, y1, x2, y2);
    display_list::add_line(x1, y1, x2, y2);
    core::drawn();
}

void moveto(int x, int y) {
    gfx::attr().x = x;
    gfx::attr().y = y;
}

void lineto(int x, int y) {
    gfx::styled_line(gfx::attr().x, gfx::attr().y, x, y);
    display_list::add_line(gfx::attr().x, gfx::attr().y, x, y);
    moveto(x, y);
    core::drawn();
}

// outtext can carry the current position past the range of int; it reads
// back saturated.
int getx() { return static_cast<int>(std::clamp<long long>(gfx::attr().x, INT_MIN, INT_MAX)); }
int gety() { return static_cast<int>(std::clamp<long long>(gfx::attr().y, INT_MIN, INT_MAX)); }

void rectangle(int left, int top, int right, int bottom) {
    const long long l = std::min(left, right), r = std::max(left, right);
    const long long t = std::min(top, bottom), b = std::max(top, bottom);
    // The four sides. In XOR mode each pixel of a thin outline is drawn once,
    // so that the corners show; in copy mode the sides run corner to corner,
    // so that thick sides meet without a notch.
    const bool once = gfx::attr().write_mode == XOR_PUT;
    gfx::styled_line(l, t, r, t);
    if (b != t) gfx::styled_line(l, b, r, b);
    if (!once) {
        gfx::styled_line(l, t, l, b);
        if (r != l) gfx::styled_line(r, t, r, b);
    } else if (b - t >= 2) {
        gfx::styled_line(l, t + 1, l, b - 1);
        if (r != l) gfx::styled_line(r, t + 1, r, b - 1);
    }
    display_list::add_rectangle(left, top, right, bottom);
    core::drawn();
}

void gfx::outline_poly(int n, const int* points) {
    if (n <= 0 || points == nullptr) return;
    if (n == 1) {
        gfx::styled_line(points[0], points[1], points[0], points[1]);
        return;
    }
    // In XOR mode a shared vertex is drawn once, by the segment that ends there.
    const bool exclusive = gfx::attr().write_mode == XOR_PUT;
    const bool closed = n > 2 && points[0] == points[2 * (n - 1)] && points[1] == points[2 * (n - 1) + 1];
    for (int k = 0; k + 1 < n; ++k) {
        const bool last = k + 2 == n;
        gfx::styled_line(points[2 * k], points[2 * k + 1], points[2 * k + 2], points[2 * k + 3], exclusive && k > 0,
                         exclusive && last && closed);
    }
}

void drawpoly(int n, const int* points) {
    gfx::outline_poly(n, points);
    display_list::add_polyline(n, points);
    core::drawn();
}

}  // namespace platform

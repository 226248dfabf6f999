// Ellipses, elliptic arcs, filled ellipses and circles.
//
// The ellipse is described row by row: on the row dy from the centre the
// filled ellipse spans |dx| <= half_width(dy). The outline is the part of
// each row's span that the neighbouring rows do not cover (at least the end
// pixel), which gives a closed 8-connected curve. Only rows on the screen are
// visited, so any radius costs at most one screen of work.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core.h"
#include "platform/display_list.h"
#include "platform/graphics_internal.h"

namespace platform {

namespace {

constexpr double pi = 3.14159265358979323846;

// Pixels whose centres lie inside the ellipse with half a pixel added to each
// radius: the extreme points (±xr, 0) and (0, ±yr) are on the curve, and the
// flat top and bottom runs are as wide as the curve's run within half a row.
long long half_width(long long dy, long long xr, long long yr) {
    if (std::llabs(dy) > yr) return -1;
    const double f = static_cast<double>(dy) / (static_cast<double>(yr) + 0.5);
    const double w = (static_cast<double>(xr) + 0.5) * std::sqrt(std::max(0.0, 1.0 - f * f));
    return static_cast<long long>(std::floor(std::min(w, 1e15)));
}

// Angular range of an arc in degrees counter-clockwise from 3 o'clock.
struct arc_range {
    bool full = true;
    double start = 0, length = 360;
    bool contains(long long dx, long long dy, long long xr, long long yr) const {
        if (full) return true;
        // The parametric angle of the point (x = xr cos t, y = -yr sin t).
        double a = std::atan2(-static_cast<double>(dy) * static_cast<double>(xr),
                              static_cast<double>(dx) * static_cast<double>(yr)) *
                   180.0 / pi;
        double rel = std::fmod(a - start, 360.0);
        if (rel < 0) rel += 360.0;
        return rel <= length;
    }
};

arc_range make_arc(int start_angle, int end_angle) {
    arc_range r;
    const long long span = static_cast<long long>(end_angle) - start_angle;
    if (span >= 360 || span <= -360) return r;
    long long length = ((span % 360) + 360) % 360;
    if (length == 0) length = span == 0 ? 0 : 360;
    if (length == 360) return r;
    r.full = false;
    r.start = static_cast<double>(((static_cast<long long>(start_angle) % 360) + 360) % 360);
    r.length = static_cast<double>(length);
    return r;
}

void outline(long long cx, long long cy, long long xr, long long yr, const arc_range& arc, int colour) {
    if (xr < 0 || yr < 0) return;
    const long long top = std::max(cy - yr, 0LL);
    const long long bottom = std::min(cy + yr, static_cast<long long>(graphics_height - 1));
    for (long long y = top; y <= bottom; ++y) {
        const long long dy = y - cy;
        const long long w = half_width(dy, xr, yr);
        const long long inner = std::min(std::min(half_width(dy - 1, xr, yr), half_width(dy + 1, xr, yr)) + 1, w);
        // Right part [cx + inner, cx + w], left part mirrored; clipped to the screen.
        for (int side = 0; side < 2; ++side) {
            if (side == 1 && w == 0) break;  // the single centre pixel once
            long long a = side == 0 ? cx + inner : cx - w;
            long long b = side == 0 ? cx + w : cx - inner;
            a = std::max(a, 0LL);
            b = std::min(b, static_cast<long long>(graphics_width - 1));
            for (long long x = a; x <= b; ++x)
                if (arc.contains(x - cx, dy, xr, yr)) gfx::plot(x, y, colour, COPY_PUT);
        }
    }
}

// A thick outline: the band from one pixel inside the curve to one pixel
// outside it, that is every pixel of the ellipse grown by one that the
// ellipse shrunk by two leaves uncovered. Three concentric outlines would
// leave holes where the curve runs diagonally. The arc is measured on the
// nominal ellipse.
void band(long long cx, long long cy, long long xr, long long yr, const arc_range& arc, int colour) {
    const long long oxr = xr + 1, oyr = yr + 1, ixr = xr - 2, iyr = yr - 2;
    const long long top = std::max(cy - oyr, 0LL);
    const long long bottom = std::min(cy + oyr, static_cast<long long>(graphics_height - 1));
    for (long long y = top; y <= bottom; ++y) {
        const long long dy = y - cy;
        const long long outer = half_width(dy, oxr, oyr);
        if (outer < 0) continue;
        const long long inner = ixr >= 0 && iyr >= 0 ? half_width(dy, ixr, iyr) : -1;
        // Right part [cx + inner + 1, cx + outer], left part mirrored.
        for (int side = 0; side < 2; ++side) {
            long long a = side == 0 ? cx + inner + 1 : cx - outer;
            long long b = side == 0 ? cx + outer : cx - inner - 1;
            a = std::max(a, 0LL);
            b = std::min(b, static_cast<long long>(graphics_width - 1));
            for (long long x = a; x <= b; ++x)
                if (arc.contains(x - cx, dy, xr, yr)) gfx::plot(x, y, colour, COPY_PUT);
        }
    }
}

void thick_outline(long long cx, long long cy, long long xr, long long yr, const arc_range& arc) {
    const int colour = gfx::attr().colour;
    if (gfx::attr().thickness == THICK_WIDTH)
        band(cx, cy, xr, yr, arc, colour);
    else
        outline(cx, cy, xr, yr, arc, colour);
}

}  // namespace

void ellipse(int x, int y, int start_angle, int end_angle, int xradius, int yradius) {
    thick_outline(x, y, std::llabs(xradius), std::llabs(yradius), make_arc(start_angle, end_angle));
    display_list::add_ellipse(x, y, start_angle, end_angle, xradius, yradius, false);
    core::drawn();
}

void fillellipse(int x, int y, int xradius, int yradius) {
    const long long xr = std::llabs(xradius), yr = std::llabs(yradius);
    const long long cy = y;
    const long long top = std::max(cy - yr, 0LL);
    const long long bottom = std::min(cy + yr, static_cast<long long>(graphics_height - 1));
    const int v = gfx::fill_value();
    for (long long row = top; row <= bottom; ++row) {
        const long long w = half_width(row - cy, xr, yr);
        gfx::span(static_cast<long long>(x) - w, static_cast<long long>(x) + w, row, v);
    }
    thick_outline(x, y, xr, yr, arc_range{});
    display_list::add_ellipse(x, y, 0, 360, xradius, yradius, true);
    core::drawn();
}

void circle(int x, int y, int radius) {
    // The screen's pixels are taller than wide (640 x 350 shown at 4:3), so a
    // round circle has a vertical radius of 35/48 of the horizontal one.
    const long long r = std::llabs(radius);
    thick_outline(x, y, r, (r * 35 + 24) / 48, arc_range{});
    const int xr = static_cast<int>(std::min<long long>(r, 1 << 30));
    display_list::add_ellipse(x, y, 0, 360, xr, static_cast<int>((xr * 35LL + 24) / 48), false);
    core::drawn();
}

}  // namespace platform

// Filled shapes: bars and polygons.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core.h"
#include "platform/display_list.h"
#include "platform/graphics_internal.h"

namespace platform {

void bar(int left, int top, int right, int bottom) {
    const long long t = std::max<long long>(std::min(top, bottom), 0);
    const long long b = std::min<long long>(std::max(top, bottom), graphics_height - 1);
    const int v = gfx::fill_value();
    for (long long y = t; y <= b; ++y) gfx::span(left, right, y, v);
    display_list::add_bar(left, top, right, bottom);
    core::drawn();
}

void fillpoly(int n, const int* points) {
    if (n <= 0 || points == nullptr) return;
    // Even-odd scanline fill sampled at each row; each edge covers the rows
    // [min y, max y) so that a vertex between two edges counts once. Only the
    // rows on the screen are visited.
    long long ymin = points[1], ymax = points[1];
    for (int k = 1; k < n; ++k) {
        ymin = std::min<long long>(ymin, points[2 * k + 1]);
        ymax = std::max<long long>(ymax, points[2 * k + 1]);
    }
    ymin = std::max(ymin, 0LL);
    ymax = std::min(ymax, static_cast<long long>(graphics_height - 1));
    const int v = gfx::fill_value();
    std::vector<double> xs;
    xs.reserve(static_cast<std::size_t>(n));
    for (long long y = ymin; y <= ymax; ++y) {
        xs.clear();
        for (int k = 0; k < n; ++k) {
            const int j = (k + 1) % n;
            const double x1 = points[2 * k], y1 = points[2 * k + 1];
            const double x2 = points[2 * j], y2 = points[2 * j + 1];
            if (y1 == y2) continue;
            const double lo = std::min(y1, y2), hi = std::max(y1, y2);
            if (static_cast<double>(y) < lo || static_cast<double>(y) >= hi) continue;
            xs.push_back(x1 + (static_cast<double>(y) - y1) * (x2 - x1) / (y2 - y1));
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Clamp before converting: the crossings may lie far off the screen.
            const double a = std::clamp(std::ceil(xs[k]), -1.0, static_cast<double>(graphics_width));
            const double b = std::clamp(std::floor(xs[k + 1]), -1.0, static_cast<double>(graphics_width));
            if (a <= b) gfx::span(static_cast<long long>(a), static_cast<long long>(b), y, v);
        }
    }
    // The outline in the drawing colour and line style, closed. Like the
    // fill it is copied: the write mode applies to lines and drawpoly only.
    std::vector<int> closed(points, points + 2 * n);
    closed.push_back(points[0]);
    closed.push_back(points[1]);
    const int mode = gfx::attr().write_mode;
    gfx::attr().write_mode = COPY_PUT;
    gfx::outline_poly(n + 1, closed.data());
    gfx::attr().write_mode = mode;
    display_list::add_polygon(n, points);
    core::drawn();
}

}  // namespace platform

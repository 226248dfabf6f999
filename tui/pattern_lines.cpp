#include "tui/pattern_lines.h"

#include <algorithm>
#include <cstdlib>

#include "platform/graphics.h"

namespace tui {

namespace {

// The PC took 16-bit coordinates; lines with an end beyond that range are
// not drawn, so no loop ever runs over a huge unclipped span.
constexpr int coord_limit = 32767;

bool in_coord_range(int v) { return v >= -coord_limit && v <= coord_limit; }

}  // namespace

void pointf(int x, int y, int color, int orxor) {
    if (x < 0 || x > 639 || y < 0 || y > 349) return;
    platform::put_pixel_op(x, y, color, orxor);
}

void line1(int x1, int y1, int x2, int y2, int color, int xor_op) {
    if (!in_coord_range(x1) || !in_coord_range(y1) || !in_coord_range(x2) || !in_coord_range(y2)) return;
    const int dx = std::abs(x2 - x1);
    const int sx = x2 < x1 ? -1 : 1;
    const int dy = std::abs(y2 - y1);
    const int sy = y2 < y1 ? -1 : 1;
    int x = x1;
    int y = y1;
    if (dx > dy) {
        int error = dx / 2;
        while (x != x2) {
            pointf(x, y, color, xor_op);
            x += sx;
            error += dy;
            if (error > dx) {
                y += sy;
                error -= dx;
            }
        }
    } else {
        int error = dy / 2;
        while (y != y2) {
            pointf(x, y, color, xor_op);
            y += sy;
            error += dx;
            if (error > dy) {
                x += sx;
                error -= dy;
            }
        }
    }
}

void horline(int x1, int x2, int y, int color, int mode) {
    if (y < 0 || y > 349) return;
    if (x2 < x1) std::swap(x1, x2);
    x1 = std::max(x1, 0);
    x2 = std::min(x2, 639);
    for (int x = x1; x <= x2; ++x) platform::put_pixel_op(x, y, color, mode);
}

void verline(int x, int y1, int y2, int color, int mode) {
    if (x < 0 || x > 639) return;
    if (y2 < y1) std::swap(y1, y2);
    y1 = std::max(y1, 0);
    y2 = std::min(y2, 349);
    for (int y = y1; y <= y2; ++y) platform::put_pixel_op(x, y, color, mode);
}

}  // namespace tui

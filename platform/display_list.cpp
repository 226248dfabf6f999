// The display list of the current picture: recording with merging,
// cancellation of repeated exclusive-or operations, and a size bound.
#include "platform/display_list.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/display_list_now.h"
#include "platform/graphics_internal.h"

namespace platform {

namespace {

std::vector<draw_op> g_ops;
// The points of each polyline and polygon, a vector each, so that any of
// the recent polylines can grow (two traces drawn in turns both merge).
std::vector<std::vector<draw_point>> g_paths;
std::size_t g_path_bytes = 0;
std::string g_text;
bool g_complete = true;
// Counts every change to which operations the list holds (one added, one
// removed, the list cleared or put back), not the growth of an operation.
std::uint64_t g_generation = 0;

// How far back an exclusive-or operation looks for its twin. Cursors and
// rubber bands are undrawn soon after they are drawn; a longer search would
// cost more than it finds.
constexpr std::size_t cancel_window = 64;

int clamp_int(long long v) { return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30)); }

// The vector of a path and the heap block behind it count too.
constexpr std::size_t path_overhead = sizeof(std::vector<draw_point>) + 16;

std::size_t bytes() { return g_ops.size() * sizeof(draw_op) + g_path_bytes + g_text.size(); }

// Room for one more operation with the given points and characters; once the
// bound is reached nothing more is kept until the next clear.
bool room(std::size_t points, std::size_t chars) {
    if (!g_complete) return false;
    if (bytes() + sizeof(draw_op) + (points ? path_overhead : 0) + points * sizeof(draw_point) + chars >
        display_list_capacity) {
        g_complete = false;
        return false;
    }
    return true;
}

draw_op styled(draw_kind kind) {
    const gfx::attributes& a = gfx::attr();
    draw_op op{};
    op.kind = kind;
    op.colour = static_cast<std::uint8_t>(a.colour & 15);
    op.fill = static_cast<std::uint8_t>(gfx::fill_value() & 15);
    op.line_style = static_cast<std::uint8_t>(a.line_style);
    op.thickness = static_cast<std::uint8_t>(a.thickness);
    op.mode = static_cast<std::uint8_t>(a.write_mode);
    op.line_pattern = a.line_pattern;
    op.text_direction = static_cast<std::uint8_t>(a.text_direction);
    op.text_size = static_cast<std::uint8_t>(a.text_size);
    op.text_horizontal = static_cast<std::uint8_t>(a.text_horizontal);
    op.text_vertical = static_cast<std::uint8_t>(a.text_vertical);
    return op;
}

bool exclusive_or(const draw_op& op) {
    switch (op.kind) {
    case draw_kind::polyline:
    case draw_kind::rectangle:
        return op.mode == XOR_PUT;
    case draw_kind::pixel_run:
        return op.mode == op_xor;
    case draw_kind::cell_text:
        return op.mode == XOR_PUT;
    default:
        return false;
    }
}

bool same(const draw_op& a, const draw_op& b) {
    if (a.kind != b.kind || a.colour != b.colour || a.fill != b.fill || a.line_style != b.line_style ||
        a.thickness != b.thickness || a.mode != b.mode || a.line_pattern != b.line_pattern || a.x != b.x ||
        a.y != b.y || a.x2 != b.x2 || a.y2 != b.y2 || a.count != b.count)
        return false;
    if (a.kind == draw_kind::polyline)
        return std::equal(g_paths[a.first].begin(), g_paths[a.first].end(), g_paths[b.first].begin(),
                          [](draw_point p, draw_point q) { return p.x == q.x && p.y == q.y; });
    if (a.kind == draw_kind::cell_text) return display_text(a) == display_text(b);
    return true;
}

// The last operation is complete (no later call can extend it): when it is
// an exclusive-or operation that repeats a recent identical one, the two
// leave the screen as it was before the first, and both go.
void settle() {
    if (g_ops.empty() || !exclusive_or(g_ops.back())) return;
    const std::size_t last = g_ops.size() - 1;
    const std::size_t stop = last > cancel_window ? last - cancel_window : 0;
    for (std::size_t k = last; k-- > stop;) {
        if (!same(g_ops[k], g_ops[last])) continue;
        g_ops.pop_back();
        g_ops.erase(g_ops.begin() + static_cast<std::ptrdiff_t>(k));
        ++g_generation;
        return;
    }
}

void push(const draw_op& op) {
    settle();
    g_ops.push_back(op);
    ++g_generation;
}

// How many of the latest operations a continuing line looks through for
// the polyline it continues.
constexpr std::size_t merge_window = 8;

// An operation's kind and line style are its first eight bytes: a
// continuing line compares them in one go, the fill value masked off (a line
// does not use it).
struct style_bytes {
    std::uint8_t kind, colour, fill, line_style, thickness, mode;
    std::uint16_t line_pattern;
};
static_assert(offsetof(draw_op, kind) == offsetof(style_bytes, kind) &&
              offsetof(draw_op, colour) == offsetof(style_bytes, colour) &&
              offsetof(draw_op, fill) == offsetof(style_bytes, fill) &&
              offsetof(draw_op, line_style) == offsetof(style_bytes, line_style) &&
              offsetof(draw_op, thickness) == offsetof(style_bytes, thickness) &&
              offsetof(draw_op, mode) == offsetof(style_bytes, mode) &&
              offsetof(draw_op, line_pattern) == offsetof(style_bytes, line_pattern) && sizeof(style_bytes) == 8);
constexpr std::uint64_t style_mask = std::bit_cast<std::uint64_t>(style_bytes{0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFFFF});

std::uint64_t style_word(const draw_op& op) {
    std::uint64_t word;
    std::memcpy(&word, &op, sizeof word);
    return word & style_mask;
}

void add_path(draw_op& op, const int* points, int n) {
    op.first = static_cast<std::uint32_t>(g_paths.size());
    op.count = static_cast<std::uint32_t>(n);
    std::vector<draw_point> path(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) path[static_cast<std::size_t>(k)] = {points[2 * k], points[2 * k + 1]};
    g_path_bytes += path_overhead + path.size() * sizeof(draw_point);
    g_paths.push_back(std::move(path));
    // A polyline keeps its last point at hand: a continuing line looks for it.
    if (op.kind == draw_kind::polyline && n > 0) op.x2 = points[2 * (n - 1)], op.y2 = points[2 * (n - 1) + 1];
}

// The last operation's characters end the text pool, so it can grow.
bool extendable_text(const draw_op& op) { return op.first + op.count == g_text.size(); }

}  // namespace

std::span<const draw_op> display_ops() {
    display_list::make_deferred_calls();
    settle();
    return g_ops;
}

std::span<const draw_point> display_points(const draw_op& op) {
    if (op.kind != draw_kind::polyline && op.kind != draw_kind::polygon) return {};
    return g_paths[op.first];
}

std::string_view display_text(const draw_op& op) {
    if (op.kind != draw_kind::text && op.kind != draw_kind::cell_text) return {};
    return std::string_view(g_text).substr(op.first, op.count);
}

bool display_list_complete() {
    display_list::make_deferred_calls();
    return g_complete;
}
std::size_t display_list_bytes() {
    display_list::make_deferred_calls();
    return bytes();
}

namespace display_list {

void now::clear() {
    g_ops.clear();
    ++g_generation;
    g_paths.clear();
    g_path_bytes = 0;
    g_text.clear();
    g_complete = true;
}

saved_list save() {
    make_deferred_calls();
    return saved_list{g_ops, g_paths, g_path_bytes, g_text, g_complete};
}

void restore(saved_list saved) {
    drop_deferred_calls();  // drawn over what is put back
    g_ops = std::move(saved.ops);
    ++g_generation;
    g_paths = std::move(saved.paths);
    g_path_bytes = saved.path_bytes;
    g_text = std::move(saved.text);
    g_complete = saved.complete;
}

// True when every value lies in clamp_int's range (clamping changes none),
// tested at once: a line's ends nearly always do. Each value shifted by 2^30
// is at most their bitwise or; false answers only mean clamping is done.
bool all_in_int_range(long long x1, long long y1, long long x2, long long y2) {
    const auto shifted = [](long long v) { return static_cast<unsigned long long>(v) + (1ULL << 30); };
    return (shifted(x1) | shifted(y1) | shifted(x2) | shifted(y2)) <= (1ULL << 31);
}

namespace {

// The style word of a copied line in the current style and the given colour.
std::uint64_t copied_line_style(const gfx::attributes& style, int colour) {
    return std::bit_cast<std::uint64_t>(
        style_bytes{static_cast<std::uint8_t>(draw_kind::polyline), static_cast<std::uint8_t>(colour & 15), 0,
                    static_cast<std::uint8_t>(style.line_style), static_cast<std::uint8_t>(style.thickness),
                    static_cast<std::uint8_t>(COPY_PUT), style.line_pattern});
}

// A line from a to b that starts where a recent copied line of the same
// style (`wanted`) ended continues it: true when one was found (and the
// line added to it, when there was room). A trace drawn a segment per step
// is one polyline, also when two traces are drawn in turns. Exclusive-or
// lines stay apart: their shared end points cancel on the screen.
[[gnu::always_inline]] inline bool extend_recent_polyline(std::uint64_t wanted, draw_point a, draw_point b) {
    const std::size_t stop = g_ops.size() > merge_window ? g_ops.size() - merge_window : 0;
    for (std::size_t k = g_ops.size(); k-- > stop;) {
        draw_op& prior = g_ops[k];
        if (style_word(prior) != wanted || prior.count < 2 || prior.x2 != a.x || prior.y2 != a.y) continue;
        if (!room(1, 0)) return true;
        std::vector<draw_point>& path = g_paths[prior.first];
        const std::size_t before = path.capacity();
        path.push_back(b);
        g_path_bytes += (path.capacity() - before) * sizeof(draw_point);
        ++prior.count;
        prior.x2 = b.x;
        prior.y2 = b.y;
        return true;
    }
    return false;
}

void record_line(long long x1, long long y1, long long x2, long long y2) {
    const bool in_range = all_in_int_range(x1, y1, x2, y2);
    const draw_point a{in_range ? static_cast<int>(x1) : clamp_int(x1),
                       in_range ? static_cast<int>(y1) : clamp_int(y1)},
        b{in_range ? static_cast<int>(x2) : clamp_int(x2), in_range ? static_cast<int>(y2) : clamp_int(y2)};
    // The style is compared as styled() would record it, without building
    // the whole operation first: a run draws a line per step and nearly
    // every one continues a trace.
    const gfx::attributes& style = gfx::attr();
    if (static_cast<std::uint8_t>(style.write_mode) == COPY_PUT &&
        extend_recent_polyline(copied_line_style(style, style.colour), a, b))
        return;
    if (!room(2, 0)) return;
    draw_op op = styled(draw_kind::polyline);
    const int ends[] = {a.x, a.y, b.x, b.y};
    add_path(op, ends, 2);
    push(op);
}

// For add_plain_lines, per colour: the newest polyline of a copied line's
// style in the merge window, as found by the last search, while no
// operation has been added or removed since (g_generation). A line that
// starts where that polyline ends continues it: no newer operation has its
// style. One that does not is looked for the usual way.
struct newest_polyline {
    std::uint64_t generation = ~std::uint64_t{0};
    std::uint64_t style = 0;
    std::size_t index = 0;
};
newest_polyline g_newest_polyline[16];

void record_plain_lines(const coloured_line* lines, std::size_t count) {
    // What extend_recent_polyline does for each line, with the style, the
    // list's ends and the room left read once: these lines come by the
    // dozen and nearly every one continues one of two traces.
    const std::uint64_t uncoloured = copied_line_style(gfx::attr(), 0);
    constexpr int colour_shift = 8 * offsetof(style_bytes, colour);
    std::size_t k = 0;
    while (k < count) {
        if (!g_complete) return;  // nothing more is kept until the next clear
        draw_op* const ops = g_ops.data();
        const std::size_t size = g_ops.size();
        const std::size_t stop = size > merge_window ? size - merge_window : 0;
        // Room for one more point with its path's overhead, as room(1, 0)
        // asks, while no path grows; without it add_line says the list is
        // full.
        const bool room_for_a_point = bytes() + sizeof(draw_op) + path_overhead + sizeof(draw_point) <=
                                      display_list_capacity;
        for (; room_for_a_point && k < count; ++k) {
            const coloured_line& l = lines[k];
            const int colour = l.colour & 15;
            const std::uint64_t wanted = uncoloured | (static_cast<std::uint64_t>(colour) << colour_shift);
            newest_polyline& newest = g_newest_polyline[colour];
            std::size_t found = size;
            if (newest.generation == g_generation && newest.style == wanted && ops[newest.index].x2 == l.x1 &&
                ops[newest.index].y2 == l.y1) {
                found = newest.index;
            } else {
                bool first_of_style = true;
                for (std::size_t j = size; j-- > stop;) {
                    const draw_op& prior = ops[j];
                    if (style_word(prior) != wanted || prior.count < 2) continue;
                    if (first_of_style) {
                        newest = {g_generation, wanted, j};
                        first_of_style = false;
                    }
                    if (prior.x2 == l.x1 && prior.y2 == l.y1) {
                        found = j;
                        break;
                    }
                }
            }
            if (found == size) break;
            draw_op& prior = ops[found];
            std::vector<draw_point>& path = g_paths[prior.first];
            if (path.size() == path.capacity()) break;  // the path grows: as add_line does it
            path.push_back({l.x2, l.y2});
            ++prior.count;
            prior.x2 = l.x2;
            prior.y2 = l.y2;
        }
        if (k == count) return;
        // A new polyline, a path that grows, or the list full.
        gfx::attr().colour = lines[k].colour & 15;
        record_line(lines[k].x1, lines[k].y1, lines[k].x2, lines[k].y2);
        ++k;
    }
}

}  // namespace

std::span<const draw_op> now::recorded_ops() {
    settle();
    return g_ops;
}
std::size_t now::recorded_bytes() { return bytes(); }
bool now::recorded_complete() { return g_complete; }
bool now::fills_the_screen(int left, int top, int right, int bottom) {
    return std::min(left, right) <= 0 && std::max(left, right) >= graphics_width - 1 && std::min(top, bottom) <= 0 &&
           std::max(top, bottom) >= graphics_height - 1;
}
std::size_t now::growth_bound(std::size_t lines, std::size_t calls, std::size_t points, std::size_t chars) {
    // Each line or call at most one operation with a path of its own; a
    // path's capacity is at most twice its points, so the paths recorded
    // so far may grow by what they count now and every new point by two.
    return g_path_bytes + (lines + calls) * (sizeof(draw_op) + path_overhead) +
           (2 * lines + points) * 2 * sizeof(draw_point) + chars;
}
draw_op now::text_op(int x, int y, std::size_t count) {
    draw_op op = styled(draw_kind::text);
    op.x = x, op.y = y;
    op.count = static_cast<std::uint32_t>(count);
    return op;
}

void now::add_line(long long x1, long long y1, long long x2, long long y2) { record_line(x1, y1, x2, y2); }
void now::add_plain_lines(const coloured_line* lines, std::size_t count) { record_plain_lines(lines, count); }

void now::add_polyline(int n, const int* points) {
    if (n <= 0 || points == nullptr || !room(static_cast<std::size_t>(n), 0)) return;
    draw_op op = styled(draw_kind::polyline);
    add_path(op, points, n);
    push(op);
}

void now::add_rectangle(int left, int top, int right, int bottom) {
    if (!room(0, 0)) return;
    draw_op op = styled(draw_kind::rectangle);
    op.x = left, op.y = top, op.x2 = right, op.y2 = bottom;
    push(op);
}

void now::add_bar(int left, int top, int right, int bottom) {
    // An opaque fill of the whole screen hides everything before it.
    if (fills_the_screen(left, top, right, bottom)) now::clear();
    if (!room(0, 0)) return;
    draw_op op = styled(draw_kind::bar);
    op.x = left, op.y = top, op.x2 = right, op.y2 = bottom;
    push(op);
}

void now::add_polygon(int n, const int* points) {
    if (n <= 0 || points == nullptr || !room(static_cast<std::size_t>(n), 0)) return;
    draw_op op = styled(draw_kind::polygon);
    op.mode = COPY_PUT;  // fill and outline are copied whatever the write mode
    add_path(op, points, n);
    push(op);
}

void now::add_ellipse(int x, int y, int start_angle, int end_angle, int xradius, int yradius, bool filled) {
    if (!room(0, 0)) return;
    draw_op op = styled(filled ? draw_kind::filled_ellipse : draw_kind::arc);
    op.mode = COPY_PUT;
    op.x = x, op.y = y, op.x2 = xradius, op.y2 = yradius;
    op.start_angle = start_angle, op.end_angle = end_angle;
    push(op);
}

void now::add_pixel(int x, int y, int colour, int raster_op) {
    if (!gfx::on_screen(x, y)) return;
    const std::uint8_t c = static_cast<std::uint8_t>(colour & 15);
    const std::uint8_t mode = static_cast<std::uint8_t>(raster_op & 0x18);
    if (!g_ops.empty()) {
        draw_op& last = g_ops.back();
        if (last.kind == draw_kind::pixel_run && last.y == y && last.colour == c && last.mode == mode) {
            if (x == last.x2 + 1) {
                last.x2 = x;
                return;
            }
            if (x == last.x - 1) {
                last.x = x;
                return;
            }
        }
    }
    if (!room(0, 0)) return;
    draw_op op{};
    op.kind = draw_kind::pixel_run;
    op.colour = c;
    op.mode = mode;
    op.x = op.x2 = x;
    op.y = op.y2 = y;
    push(op);
}

void now::add_text(int x, int y, std::string_view text) {
    if (text.empty() || !room(0, text.size())) return;
    draw_op op = styled(draw_kind::text);
    op.x = x, op.y = y;
    op.first = static_cast<std::uint32_t>(g_text.size());
    op.count = static_cast<std::uint32_t>(text.size());
    push(op);
    g_text.append(text);
}

void now::add_cell_blank(int top, int left, int bottom, int right, int colour) {
    if (top <= 0 && left <= 0 && bottom >= 24 && right >= 79) now::clear();
    if (!room(0, 0)) return;
    draw_op op{};
    op.kind = draw_kind::cell_blank;
    op.fill = static_cast<std::uint8_t>(colour & 15);
    op.x = left, op.y = top, op.x2 = right, op.y2 = bottom;
    push(op);
}

void now::add_cell_char(int column, int row, std::uint8_t character, int colour, bool exclusive_or_glyph) {
    std::uint8_t mode = exclusive_or_glyph ? XOR_PUT : COPY_PUT;
    std::uint8_t c = static_cast<std::uint8_t>(colour & 15), background = 0;
    // A glyph combined by exclusive or into a cell that was just blanked is
    // the glyph in (colour ^ background) on that background: opaque text.
    if (exclusive_or_glyph && !g_ops.empty()) {
        const draw_op& last = g_ops.back();
        if (last.kind == draw_kind::cell_blank && last.x == column && last.x2 == column && last.y == row &&
            last.y2 == row) {
            mode = cell_text_opaque;
            background = last.fill;
            c = static_cast<std::uint8_t>(c ^ background);
            g_ops.pop_back();
            ++g_generation;
        }
    }
    if (!g_ops.empty()) {
        draw_op& last = g_ops.back();
        if (last.kind == draw_kind::cell_text && last.mode == mode && last.colour == c && last.fill == background &&
            last.y == row && last.x + static_cast<long long>(last.count) == column && extendable_text(last)) {
            if (!room(0, 1)) return;
            g_text.push_back(static_cast<char>(character));
            ++last.count;
            return;
        }
    }
    if (!room(0, 1)) return;
    draw_op op{};
    op.kind = draw_kind::cell_text;
    op.colour = c;
    op.fill = background;
    op.mode = mode;
    op.x = column, op.y = row;
    op.first = static_cast<std::uint32_t>(g_text.size());
    op.count = 1;
    push(op);
    g_text.push_back(static_cast<char>(character));
}

}  // namespace display_list

}  // namespace platform

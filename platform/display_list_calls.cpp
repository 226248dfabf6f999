// The graphics layer's recording calls (display_list.h), kept in order with
// the attributes each was made in, and made (display_list_now.h) when the
// list is read, when too many are kept, or never, when the picture is
// cleared first: a run that nobody looks at as vectors records nothing.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/display_list.h"
#include "platform/display_list_now.h"
#include "platform/graphics_internal.h"

namespace platform::display_list {

namespace {

enum class call_kind : std::uint8_t {
    line,
    plain_lines,
    trace_columns,  // count columns packed (gfx::column_packer); n[0] their lines, n[2] and n[3] the colours
    polyline,
    rectangle,
    bar,
    polygon,
    ellipse,
    pixel,
    text,
    cell_blank,
    cell_char,
};

// A call kept: the attributes it was made in (an index into g_styles), its
// numbers, and where its lines, points or characters are kept.
struct kept_call {
    call_kind kind;
    bool flag = false;  // a filled ellipse, an exclusive-or character
    std::uint32_t style = 0;
    long long n[6] = {};               // a line's ends; the other calls' numbers
    std::size_t first = 0, count = 0;  // plain lines, points (two numbers each) or characters
};

std::vector<kept_call> g_calls;
std::vector<gfx::attributes> g_styles;
// Past this many bytes kept the calls are made at once.
constexpr std::size_t kept_limit = std::size_t{4} << 20;

// Plain lines, each packed into eight bytes (packed_plain_line). The room
// for more is not cleared first: draw_lines writes every line it adds. Room
// for as many as the limit lets be kept is taken at once, so that a run's
// lines are not copied as they grow; the system gives its pages as they are
// first written.
struct packed_lines {
    std::unique_ptr<std::uint64_t[]> data;
    std::size_t size = 0, capacity = 0;
    std::uint64_t* room(std::size_t count) {
        if (count > capacity - size) {
            const std::size_t grown = std::max({size + count, 2 * capacity, kept_limit / sizeof(std::uint64_t) + 4096});
            auto larger = std::make_unique_for_overwrite<std::uint64_t[]>(grown);
            std::copy(data.get(), data.get() + size, larger.get());
            data = std::move(larger);
            capacity = grown;
        }
        return data.get() + size;
    }
};
packed_lines g_lines;
std::vector<int> g_points;
std::string g_chars;

coloured_line unpacked(std::uint64_t p) {
    return {static_cast<int>(p & 1023), static_cast<int>(p >> 10 & 511), static_cast<int>(p >> 19 & 1023),
            static_cast<int>(p >> 29 & 511), static_cast<int>(p >> 38 & 15)};
}

std::size_t kept_bytes() {
    return g_calls.size() * sizeof(kept_call) + g_styles.size() * sizeof(gfx::attributes) +
           g_lines.size * sizeof(std::uint64_t) + g_points.size() * sizeof(int) + g_chars.size();
}

// What recording reads of the attributes: all but the current position.
// (The colour of b is taken as `colour`.)
bool same_attributes(const gfx::attributes& a, const gfx::attributes& b, int colour) {
    return a.colour == colour && a.line_style == b.line_style && a.line_pattern == b.line_pattern &&
           a.thickness == b.thickness && a.write_mode == b.write_mode && a.fill_pattern == b.fill_pattern &&
           a.fill_colour == b.fill_colour && a.text_direction == b.text_direction && a.text_size == b.text_size &&
           a.text_horizontal == b.text_horizontal && a.text_vertical == b.text_vertical;
}

// The current attributes as kept; plain lines bring their own colours.
std::uint32_t current_style(bool without_colour) {
    const gfx::attributes& now = gfx::attr();
    const int colour = without_colour ? 0 : now.colour;
    if (g_styles.empty() || !same_attributes(g_styles.back(), now, colour)) {
        g_styles.push_back(now);
        g_styles.back().colour = colour;
    }
    return static_cast<std::uint32_t>(g_styles.size() - 1);
}

kept_call& keep(call_kind kind) {
    kept_call& c = g_calls.emplace_back();
    c.kind = kind;
    c.style = current_style(false);
    return c;
}

void made_if_too_many() {
    if (kept_bytes() >= kept_limit) make_deferred_calls();
}

void keep_points(kept_call& c, int n, const int* points) {
    c.n[0] = n;
    c.first = g_points.size();
    c.count = static_cast<std::size_t>(n);
    g_points.insert(g_points.end(), points, points + 2 * static_cast<std::size_t>(n));
}

int as_int(long long v) { return static_cast<int>(v); }

void make(const kept_call& c) {
    const long long* n = c.n;
    switch (c.kind) {
    case call_kind::line:
        now::add_line(n[0], n[1], n[2], n[3]);
        break;
    case call_kind::plain_lines:
        for (std::size_t k = 0; k < c.count;) {
            coloured_line lines[256];
            const std::size_t some = std::min(c.count - k, std::size(lines));
            for (std::size_t j = 0; j < some; ++j) lines[j] = unpacked(g_lines.data[c.first + k + j]);
            now::add_plain_lines(lines, some);
            k += some;
        }
        break;
    case call_kind::trace_columns: {
        gfx::column_unpacker columns;
        const std::uint64_t* at = g_lines.data.get() + c.first;
        for (std::size_t k = 0; k < c.count;) {
            coloured_line lines[256];
            std::size_t some = 0;
            for (; k < c.count && some + 4 <= std::size(lines); ++k) {
                std::size_t words = 0;
                some += gfx::column_lines(columns.unpack(at, words), as_int(n[2]), as_int(n[3]), lines + some);
                at += words;
            }
            now::add_plain_lines(lines, some);
        }
        break;
    }
    case call_kind::polyline:
        now::add_polyline(as_int(n[0]), g_points.data() + c.first);
        break;
    case call_kind::rectangle:
        now::add_rectangle(as_int(n[0]), as_int(n[1]), as_int(n[2]), as_int(n[3]));
        break;
    case call_kind::bar:
        now::add_bar(as_int(n[0]), as_int(n[1]), as_int(n[2]), as_int(n[3]));
        break;
    case call_kind::polygon:
        now::add_polygon(as_int(n[0]), g_points.data() + c.first);
        break;
    case call_kind::ellipse:
        now::add_ellipse(as_int(n[0]), as_int(n[1]), as_int(n[2]), as_int(n[3]), as_int(n[4]), as_int(n[5]), c.flag);
        break;
    case call_kind::pixel:
        now::add_pixel(as_int(n[0]), as_int(n[1]), as_int(n[2]), as_int(n[3]));
        break;
    case call_kind::text:
        now::add_text(as_int(n[0]), as_int(n[1]), std::string_view(g_chars).substr(c.first, c.count));
        break;
    case call_kind::cell_blank:
        now::add_cell_blank(as_int(n[0]), as_int(n[1]), as_int(n[2]), as_int(n[3]), as_int(n[4]));
        break;
    case call_kind::cell_char:
        now::add_cell_char(as_int(n[0]), as_int(n[1]), static_cast<std::uint8_t>(n[2]), as_int(n[3]), c.flag);
        break;
    }
}

}  // namespace

void make_deferred_calls() {
    if (g_calls.empty()) return;
    gfx::attributes& current = gfx::attr();
    const gfx::attributes before = current;
    for (const kept_call& c : g_calls) {
        gfx::attributes style = g_styles[c.style];
        style.x = before.x;
        style.y = before.y;
        current = style;
        make(c);
    }
    current = before;
    drop_deferred_calls();
}

void drop_deferred_calls() {
    g_calls.clear();
    g_styles.clear();
    g_lines.size = 0;
    g_points.clear();
    g_chars.clear();
}

}  // namespace platform::display_list

namespace platform {

std::vector<picture_text> display_texts() {
    using namespace display_list;
    // The kept calls that add or drop no text but by the add_text ones, and
    // that leave room for every text of theirs whatever they record (in a
    // list not yet full): the texts are those recorded and those of the kept
    // add_text calls. Otherwise the calls are made first.
    std::size_t lines = 0, others = 0, points = 0;
    bool texts_known = true;
    std::size_t first_kept_text = 0;  // kept calls before a fill of the whole screen are hidden
    bool recorded_texts_hidden = false;
    for (std::size_t k = 0; k < g_calls.size(); ++k) {
        const kept_call& c = g_calls[k];
        switch (c.kind) {
        case call_kind::bar:
            if (now::fills_the_screen(as_int(c.n[0]), as_int(c.n[1]), as_int(c.n[2]), as_int(c.n[3]))) {
                first_kept_text = k;
                recorded_texts_hidden = true;
            }
            ++others;
            break;
        case call_kind::cell_blank:
        case call_kind::cell_char:  // may clear, join or change cell texts
            texts_known = false;
            break;
        case call_kind::plain_lines:
            lines += c.count;
            break;
        case call_kind::trace_columns:
            lines += static_cast<std::size_t>(c.n[0]);
            break;
        case call_kind::polyline:
        case call_kind::polygon:
            points += c.count;
            ++others;
            break;
        default:
            ++others;
            break;
        }
    }
    if (!texts_known || !now::recorded_complete() ||
        now::recorded_bytes() + now::growth_bound(lines, others, points, g_chars.size()) > display_list_capacity) {
        make_deferred_calls();
        first_kept_text = 0;
        recorded_texts_hidden = false;
    }
    std::vector<picture_text> texts;
    if (!recorded_texts_hidden)
        for (const draw_op& op : now::recorded_ops())
            if (op.kind == draw_kind::text || op.kind == draw_kind::cell_text) texts.push_back({op, display_text(op)});
    gfx::attributes& current = gfx::attr();
    const gfx::attributes before = current;
    for (std::size_t k = first_kept_text; k < g_calls.size(); ++k) {
        const kept_call& c = g_calls[k];
        if (c.kind != call_kind::text || c.count == 0) continue;
        current = g_styles[c.style];
        texts.push_back({now::text_op(static_cast<int>(c.n[0]), static_cast<int>(c.n[1]), c.count),
                         std::string_view(g_chars).substr(c.first, c.count)});
    }
    current = before;
    return texts;
}

}  // namespace platform

namespace platform::display_list {

void clear() {
    drop_deferred_calls();  // what they would record is cleared too
    now::clear();
}

void add_line(long long x1, long long y1, long long x2, long long y2) {
    kept_call& c = keep(call_kind::line);
    c.n[0] = x1, c.n[1] = y1, c.n[2] = x2, c.n[3] = y2;
    made_if_too_many();
}

std::uint64_t* plain_line_room(std::size_t count) { return g_lines.room(count); }

void add_packed_trace_columns(std::size_t count, std::size_t lines, std::size_t words, int v_colour, int i_colour) {
    if (count == 0) return;
    // Consecutive batches in one style and the same colours are one call
    // (each batch starts with a column that stands alone).
    const std::uint32_t style = current_style(true);
    if (g_calls.empty() || g_calls.back().kind != call_kind::trace_columns || g_calls.back().style != style ||
        g_calls.back().n[2] != v_colour || g_calls.back().n[3] != i_colour) {
        kept_call& c = g_calls.emplace_back();
        c.kind = call_kind::trace_columns;
        c.style = style;
        c.first = g_lines.size;
        c.n[2] = v_colour;
        c.n[3] = i_colour;
    }
    kept_call& c = g_calls.back();
    c.n[0] += static_cast<long long>(lines);
    c.count += count;
    g_lines.size += words;
    made_if_too_many();
}

void add_packed_plain_lines(std::size_t count) {
    if (count == 0) return;
    // Consecutive batches in one style are one call.
    const std::uint32_t style = current_style(true);
    if (g_calls.empty() || g_calls.back().kind != call_kind::plain_lines || g_calls.back().style != style) {
        kept_call& c = g_calls.emplace_back();
        c.kind = call_kind::plain_lines;
        c.style = style;
        c.first = g_lines.size;
    }
    g_calls.back().count += count;
    g_lines.size += count;
    made_if_too_many();
}

void add_polyline(int n, const int* points) {
    if (n <= 0 || points == nullptr) return;  // records nothing
    keep_points(keep(call_kind::polyline), n, points);
    made_if_too_many();
}

void add_rectangle(int left, int top, int right, int bottom) {
    kept_call& c = keep(call_kind::rectangle);
    c.n[0] = left, c.n[1] = top, c.n[2] = right, c.n[3] = bottom;
    made_if_too_many();
}

void add_bar(int left, int top, int right, int bottom) {
    kept_call& c = keep(call_kind::bar);
    c.n[0] = left, c.n[1] = top, c.n[2] = right, c.n[3] = bottom;
    made_if_too_many();
}

void add_polygon(int n, const int* points) {
    if (n <= 0 || points == nullptr) return;  // records nothing
    keep_points(keep(call_kind::polygon), n, points);
    made_if_too_many();
}

void add_ellipse(int x, int y, int start_angle, int end_angle, int xradius, int yradius, bool filled) {
    kept_call& c = keep(call_kind::ellipse);
    c.n[0] = x, c.n[1] = y, c.n[2] = start_angle, c.n[3] = end_angle, c.n[4] = xradius, c.n[5] = yradius;
    c.flag = filled;
    made_if_too_many();
}

void add_pixel(int x, int y, int colour, int op) {
    kept_call& c = keep(call_kind::pixel);
    c.n[0] = x, c.n[1] = y, c.n[2] = colour, c.n[3] = op;
    made_if_too_many();
}

void add_text(int x, int y, std::string_view text) {
    kept_call& c = keep(call_kind::text);
    c.n[0] = x, c.n[1] = y;
    c.first = g_chars.size();
    c.count = text.size();
    g_chars.append(text);
    made_if_too_many();
}

void add_cell_blank(int top, int left, int bottom, int right, int colour) {
    kept_call& c = keep(call_kind::cell_blank);
    c.n[0] = top, c.n[1] = left, c.n[2] = bottom, c.n[3] = right, c.n[4] = colour;
    made_if_too_many();
}

void add_cell_char(int column, int row, std::uint8_t character, int colour, bool exclusive_or) {
    kept_call& c = keep(call_kind::cell_char);
    c.n[0] = column, c.n[1] = row, c.n[2] = character, c.n[3] = colour;
    c.flag = exclusive_or;
    made_if_too_many();
}

}  // namespace platform::display_list

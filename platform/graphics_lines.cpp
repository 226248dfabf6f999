// Lines: clipping rasteriser with line styles, thickness and write modes;
// current position, rectangles and polylines.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>

#include "platform/core.h"
#include "platform/display_list.h"
#include "platform/graphics_internal.h"

namespace platform {

namespace gfx {

namespace {

// `count` pixels of a solid copied line that stays on the screen, from `at`
// on: the major coordinate steps by one each pixel, the minor one when the
// remainder r, advanced by `step`, reaches d.
inline void store_solid(std::uint8_t* at, long long count, long long major_stride, long long minor_stride, long long r,
                        long long step, long long d, std::uint8_t value) {
    for (long long i = 0; i < count; ++i) {
        *at = value;
        r += step;
        // The carry without a branch: where it falls depends on the slope.
        const long long carry = r >= d ? 1 : 0;
        r -= carry * d;
        at += major_stride + carry * minor_stride;
    }
}

// The whole of a solid copied line between two points on the screen, as
// raster() draws it. Inline: a run's traces are made of lines of a few
// pixels, where a call's set-up would cost as much as the pixels.
[[gnu::always_inline]] inline void solid_on_screen(long long x1, long long y1, long long x2, long long y2, int colour) {
    const auto value = static_cast<std::uint8_t>(colour & 15);
    if (x1 == x2) {
        // A vertical run (every held column of a run's trace): the same
        // pixels, top to bottom.
        std::uint8_t* at = pixels() + std::min(y1, y2) * graphics_width + x1;
        for (long long n = std::llabs(y2 - y1); n >= 0; --n, at += graphics_width) *at = value;
        return;
    }
    if (x2 - x1 == 1 || x1 - x2 == 1) {
        // One column over (every step of a run's trace into the next
        // column): below a slope of one the two end points; steeper, the
        // rows i with 2 i < |dy| in the first column and the rest in the
        // second, which is where the minor step of the general loop falls.
        std::uint8_t* const row1 = pixels() + y1 * graphics_width;
        const long long ady = std::llabs(y2 - y1);
        if (ady <= 1) {
            row1[x1] = value;
            pixels()[y2 * graphics_width + x2] = value;
            return;
        }
        const long long row_step = y2 < y1 ? -graphics_width : graphics_width;
        const long long first = (ady + 1) / 2;
        std::uint8_t* at = row1 + x1;
        for (long long n = 0; n < first; ++n, at += row_step) *at = value;
        at += x2 - x1;
        for (long long n = first; n <= ady; ++n, at += row_step) *at = value;
        return;
    }
    const long long adx = std::llabs(x2 - x1), ady = std::llabs(y2 - y1);
    const long long sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    const bool x_major = adx >= ady;
    const long long amaj = x_major ? adx : ady, amin = x_major ? ady : adx;
    const long long major_stride = x_major ? sx : sy * graphics_width;
    const long long minor_stride = x_major ? sy * graphics_width : sx;
    store_solid(pixels() + y1 * graphics_width + x1, amaj + 1, major_stride, minor_stride, amaj, 2 * amin,
                2 * std::max(amaj, 1LL), value);
}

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
    // carry, since amin <= amaj). A line that starts on the screen begins at
    // offset 0 with remainder amaj; a clipped one needs a division, in 64
    // bits while 2 lo amin + amaj fits (amaj below 2^31 - 1), else in 128.
    const long long d = 2 * std::max(amaj, 1LL), step = 2 * amin;
    long long q = 0, r = amaj;
    if (lo != 0) {
        if (amaj < INT_MAX) {
            const long long num = 2 * lo * amin + amaj;
            q = num / d;
            r = num % d;
        } else {
            const __int128 num = 2 * static_cast<__int128>(lo) * amin + amaj;
            q = static_cast<long long>(num / d);
            r = static_cast<long long>(num % d);
        }
    }
    // A solid copied line between two points on the screen stays on it: its
    // pixels are stored without the pattern and clipping tests (a run's
    // trace segments are short, and drawn by the thousand).
    if (a.line_pattern == 0xFFFF && a.write_mode == COPY_PUT && on_screen(x1, y1) && on_screen(x2, y2)) {
        const long long major_stride = x_major ? smajor : smajor * graphics_width;
        const long long minor_stride = x_major ? sminor * graphics_width : sminor;
        store_solid(pixels() + y1 * graphics_width + x1 + lo * major_stride + q * minor_stride, hi - lo + 1,
                    major_stride, minor_stride, r, step, d, static_cast<std::uint8_t>(a.colour & 15));
        return;
    }
    for (long long i = lo; i <= hi; ++i) {
        if ((a.line_pattern >> (15 - (i & 15))) & 1) {
            const long long major = major0 + smajor * i;
            const long long minor = minor0 + sminor * q;
            if (x_major)
                set_pixel(major, minor, a.colour, a.write_mode);
            else
                set_pixel(minor, major, a.colour, a.write_mode);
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
    ++pixel_writes;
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

namespace {

// The last few lines drawn by line() and lineto() in copy mode. A line that
// repeats one of them, with nothing written to the screen since but the
// lines that followed it, and those either in the same colour or apart from
// it, would set its pixels to the value they hold: it is left out. A run
// that draws a trace per step repeats its last segment many times over
// within one pixel column.
struct drawn_line {
    long long x1, y1, x2, y2;
    int colour;
    std::uint16_t pattern;
    int thickness;
    std::uint64_t writes_after;  // pixel_writes once it was drawn
};
constexpr unsigned remembered_lines = 4;  // a power of two: the index wraps; four digests below
drawn_line g_lines[remembered_lines];
// A digest of each remembered line's ends and colour, side by side: most
// lines repeat none of the last few, and four compares of these say so.
std::uint64_t g_digests[remembered_lines];
unsigned g_newest = 0;  // index of the newest line
unsigned g_remembered = 0;

// The line drawn `later` lines before the newest.
const drawn_line& remembered(unsigned later) { return g_lines[(g_newest - later) % remembered_lines]; }
bool g_leave_out_repeats = true;

drawn_line described(long long x1, long long y1, long long x2, long long y2) {
    const attributes& a = attr();
    return {x1, y1, x2, y2, a.colour & 15, a.line_pattern, a.thickness, 0};
}

// Every pixel the line can touch lies in this box.
struct box {
    long long left, top, right, bottom;
};
box bounds(const drawn_line& l) {
    const long long margin = l.thickness == THICK_WIDTH ? 1 : 0;
    return {std::min(l.x1, l.x2) - margin, std::min(l.y1, l.y2) - margin, std::max(l.x1, l.x2) + margin,
            std::max(l.y1, l.y2) + margin};
}

// For a line on the screen its packed form, which is what draw_lines keeps
// of it anyway; any other line's ends are cut to the bits that form has.
std::uint64_t digest(long long x1, long long y1, long long x2, long long y2, int colour) {
    const auto bits = [](long long v, unsigned width) { return static_cast<std::uint64_t>(v) & ((1u << width) - 1); };
    return display_list::packed_plain_line(bits(x1, 10), bits(y1, 9), bits(x2, 10), bits(y2, 9),
                                           static_cast<std::uint64_t>(colour));
}

bool same_line(const drawn_line& a, const drawn_line& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.colour == b.colour &&
           a.pattern == b.pattern && a.thickness == b.thickness;
}

bool apart(const drawn_line& first, const drawn_line& second) {
    const box a = bounds(first), b = bounds(second);
    return a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
}

// Would drawing l change no pixel? Most lines repeat none of the last few,
// so the newest copy of l is looked for first, by its ends and style; only
// then are the lines drawn after it checked.
[[gnu::noinline]] bool repeats_unchanged(const drawn_line& l) {
    unsigned later = 0;
    while (later < g_remembered && !same_line(remembered(later), l)) ++later;
    if (later == g_remembered) return false;
    // Every line that came after that copy must have left l's pixels alone.
    for (unsigned k = 0; k < later; ++k) {
        const drawn_line& e = remembered(k);
        if (e.colour != l.colour && !apart(e, l)) return false;
    }
    return pixel_writes - remembered(later).writes_after == static_cast<std::uint64_t>(later);
}

// The line just drawn becomes the newest remembered one.
[[gnu::always_inline]] inline void remember(long long x1, long long y1, long long x2, long long y2, int colour,
                                            std::uint16_t pattern, int thickness, std::uint64_t key) {
    g_newest = (g_newest + 1) % remembered_lines;
    // Field by field: a record built on the stack and copied whole would be
    // read back in wider pieces than it was written, which stalls.
    drawn_line& l = g_lines[g_newest];
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    l.colour = colour;
    l.pattern = pattern;
    l.thickness = thickness;
    l.writes_after = pixel_writes;
    g_digests[g_newest] = key;
    if (g_remembered < remembered_lines) ++g_remembered;
}

// Draws the line unless it is a repeat that changes nothing; false when it
// was left out (and so is not recorded either).
[[gnu::always_inline]] inline bool draw_line(long long x1, long long y1, long long x2, long long y2) {
    if (!g_leave_out_repeats || attr().write_mode != COPY_PUT) {
        styled_line(x1, y1, x2, y2);
        return true;
    }
    const attributes& a = attr();
    const std::uint64_t key = digest(x1, y1, x2, y2, a.colour & 15);
    // Equal lines have equal digests, so a line whose digest none of the
    // remembered ones has repeats none (a slot not yet used is not looked
    // at by repeats_unchanged).
    const bool maybe_repeat = g_digests[0] == key || g_digests[1] == key || g_digests[2] == key || g_digests[3] == key;
    if (maybe_repeat && repeats_unchanged(described(x1, y1, x2, y2))) return false;
    if (a.thickness != THICK_WIDTH && a.line_pattern == 0xFFFF && on_screen(x1, y1) && on_screen(x2, y2)) {
        // The line a run's traces are made of: styled_line's count and
        // raster's pixels without their set-up.
        ++pixel_writes;
        solid_on_screen(x1, y1, x2, y2, a.colour);
    } else {
        styled_line(x1, y1, x2, y2);
    }
    remember(x1, y1, x2, y2, a.colour & 15, a.line_pattern, a.thickness, key);
    return true;
}

// Lines of draw_lines that need nothing but their pixels and their place in
// the memory of recent lines: solid, thin and copied (the caller checks the
// style), both ends on the screen, and no repeat of a remembered line. Draws
// them from the first on, up to the first line that is not such a line, and
// returns how many it drew; each drawn line's packed form (its digest) goes
// to `packed`, for the display list. The memory's digests and the write
// count are kept in locals meanwhile; of the lines themselves only the last
// four can still be remembered, so only they are written to it, at the end.
std::size_t draw_plain_lines(const coloured_line* lines, std::size_t count, std::uint64_t* packed) {
    std::uint64_t digests[remembered_lines];
    for (unsigned j = 0; j < remembered_lines; ++j) digests[j] = g_digests[j];
    unsigned newest = g_newest;
    const std::uint64_t writes_before = pixel_writes;
    std::size_t k = 0;
    for (; k < count; ++k) {
        const coloured_line& l = lines[k];
        const bool on = static_cast<unsigned>(l.x1) < graphics_width && static_cast<unsigned>(l.x2) < graphics_width &&
                        static_cast<unsigned>(l.y1) < graphics_height && static_cast<unsigned>(l.y2) < graphics_height;
        if (!on) break;
        const int colour = l.colour & 15;
        // On the screen: digest's bits are the coordinates themselves.
        const std::uint64_t key = display_list::packed_plain_line(
            static_cast<unsigned>(l.x1), static_cast<unsigned>(l.y1), static_cast<unsigned>(l.x2),
            static_cast<unsigned>(l.y2), static_cast<unsigned>(colour));
        if (digests[0] == key || digests[1] == key || digests[2] == key || digests[3] == key) break;
        solid_on_screen(l.x1, l.y1, l.x2, l.y2, colour);
        newest = (newest + 1) % remembered_lines;
        digests[newest] = key;
        packed[k] = key;
    }
    // The newest digest is line k - 1's, the one before it line k - 2's, ...
    const attributes& a = attr();
    const std::size_t first = k > remembered_lines ? k - remembered_lines : 0;
    for (std::size_t j = first; j < k; ++j) {
        const coloured_line& l = lines[j];
        pixel_writes = writes_before + j + 1;
        const unsigned slot = (newest + remembered_lines - static_cast<unsigned>(k - 1 - j)) % remembered_lines;
        remember(l.x1, l.y1, l.x2, l.y2, l.colour & 15, a.line_pattern, a.thickness, digests[slot]);
    }
    pixel_writes = writes_before + k;
    return k;
}

// Do all ten coordinates of a column lie on the screen (the runs' too, when
// it is not held)? Each taken as unsigned must be below the screen's width
// (x) or height (y).
[[gnu::always_inline]] inline bool column_on_screen(const trace_column& c) {
    static_assert(offsetof(trace_column, i_next) == 9 * sizeof(int));
#if defined(__SSE2__)
    // Four coordinates at a time, compared as signed after their sign bits
    // are flipped, which compares them as unsigned.
    const __m128i flip = _mm_set1_epi32(INT_MIN);
    const auto below = [&](const int* at, __m128i limits) {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), flip);
        return _mm_cmpgt_epi32(_mm_xor_si128(limits, flip), v);
    };
    const int w = graphics_width, h = graphics_height;
    const __m128i a = below(&c.x, _mm_setr_epi32(w, h, h, h));     // x, v_lo, v_hi, i_lo
    const __m128i b = below(&c.i_hi, _mm_setr_epi32(h, h, h, w));  // i_hi, v_end, i_end, x_next
    const __m128i both = _mm_and_si128(a, b);
    const bool last = static_cast<unsigned>(c.v_next) < graphics_height &&
                      static_cast<unsigned>(c.i_next) < graphics_height;
    return _mm_movemask_epi8(both) == 0xFFFF && last;
#else
    const auto u = [](int v) { return static_cast<unsigned>(v); };
    return std::max(u(c.x), u(c.x_next)) < graphics_width &&
           std::max({u(c.v_lo), u(c.v_hi), u(c.i_lo), u(c.i_hi), u(c.v_end), u(c.i_end), u(c.v_next), u(c.i_next)}) <
               graphics_height;
#endif
}

// The lines of the last one or two of the columns drawn (those that hold
// the last four lines, or all when fewer were drawn), in order, into `tail`
// (room for eight); returns how many.
std::size_t last_lines(const trace_column* columns, std::size_t drawn, std::size_t lines, int v_colour, int i_colour,
                       coloured_line* tail) {
    coloured_line last[4];
    const std::size_t n = column_lines(columns[drawn - 1], v_colour, i_colour, last);
    std::size_t m = 0;
    if (n < remembered_lines && lines > n) m = column_lines(columns[drawn - 2], v_colour, i_colour, tail);
    std::copy(last, last + n, tail + m);
    return m + n;
}

// The columns of draw_trace_columns whose lines are all plain (as
// draw_plain_lines takes them: both ends on the screen, no repeat of a
// remembered line nor of one before it in the column). Draws and records
// them from the first on, up to the first column that is not such a column,
// and returns how many it drew. As draw_lines does it: pixels, then records,
// then the drawing calls counted at once; the front-end is serviced after
// the column within which the count reaches the call that services it (at
// most three lines later than line() would), the picture, its list and the
// count up to date. A column is drawn whole.
//
// A line can repeat only a line with the same ends. Along a chain of
// columns each left to the right, each starting where the one before it
// led, the four lines before a column's are those of the one or two columns
// before it: they lie left of its column, or end there coming from the
// left. So once four lines of such a chain are drawn, a column that
// continues it can repeat nothing but its own lines, the current's line the
// potential's (in one colour, with the same ends). `chain` counts the lines
// of the chain drawn last (0: none), `chain_end` where it led. Other
// columns are compared with the digests of the four lines before each.
std::size_t draw_plain_columns(const trace_column* columns, std::size_t count, int v_colour, int i_colour,
                               std::size_t& chain, int& chain_end) {
    const auto key = [](int x1, int y1, int x2, int y2, unsigned colour) {
        const auto u = [](int v) { return static_cast<unsigned>(v); };
        return display_list::packed_plain_line(u(x1), u(y1), u(x2), u(y2), colour);
    };
    const auto vc = static_cast<unsigned>(v_colour & 15), ic = static_cast<unsigned>(i_colour & 15);
    const bool one_colour = vc == ic;
    // The digests of the four lines drawn last, newest first, while they
    // are kept up (`ring_known`): along a chain they are not needed.
    std::uint64_t d[remembered_lines];
    bool ring_known = false;
    const std::uint64_t writes_before = pixel_writes;
    std::size_t out = 0, k = 0;  // lines and columns drawn
    // The columns drawn since the list was last given some, packed.
    std::size_t listed_from = 0, lines_listed = 0, words = 0;
    std::uint64_t* packed = display_list::plain_line_room(2 * count);
    column_packer packer;
    const auto give_to_the_list = [&] {
        if (k == listed_from) return;
        display_list::add_packed_trace_columns(k - listed_from, out - lines_listed, words, static_cast<int>(vc),
                                               static_cast<int>(ic));
        attr().colour = static_cast<int>(ic);
        core::drawing_calls += static_cast<unsigned>(out - lines_listed);
        pixel_writes = writes_before + out;
        listed_from = k;
        lines_listed = out;
        words = 0;
        packer = column_packer{};
    };
    std::size_t to_service = 64 - (core::drawing_calls & 63);
    for (; k < count;) {
        const trace_column& c = columns[k];
        if (!column_on_screen(c)) break;
        const bool rightwards = c.x_next > c.x;
        if (rightwards && chain >= remembered_lines && c.x == chain_end) {
            if (one_colour &&
                ((c.held && c.i_lo == c.v_lo && c.i_hi == c.v_hi) || (c.i_end == c.v_end && c.i_next == c.v_next)))
                break;
            ring_known = false;
        } else {
            if (!ring_known) {
                std::size_t n = 0;
                coloured_line tail[8];
                if (out > 0) n = last_lines(columns, k, out, static_cast<int>(vc), static_cast<int>(ic), tail);
                for (unsigned j = 0; j < remembered_lines; ++j)
                    d[j] = j < n ? digest(tail[n - 1 - j].x1, tail[n - 1 - j].y1, tail[n - 1 - j].x2,
                                          tail[n - 1 - j].y2, tail[n - 1 - j].colour)
                                 : g_digests[(g_newest - (j - n)) % remembered_lines];
                ring_known = true;
            }
            const std::uint64_t v_step = key(c.x, c.v_end, c.x_next, c.v_next, vc);
            const std::uint64_t i_step = key(c.x, c.i_end, c.x_next, c.i_next, ic);
            if (c.held) {
                const std::uint64_t v_run = key(c.x, c.v_lo, c.x, c.v_hi, vc);
                const std::uint64_t i_run = key(c.x, c.i_lo, c.x, c.i_hi, ic);
                // Each line against the four lines drawn before it.
                const bool repeat = (v_run == d[0]) | (v_run == d[1]) | (v_run == d[2]) | (v_run == d[3]) |
                                    (i_run == v_run) | (i_run == d[0]) | (i_run == d[1]) | (i_run == d[2]) |
                                    (v_step == i_run) | (v_step == v_run) | (v_step == d[0]) | (v_step == d[1]) |
                                    (i_step == v_step) | (i_step == i_run) | (i_step == v_run) | (i_step == d[0]);
                if (repeat) break;
                d[3] = v_run;
                d[2] = i_run;
            } else {
                const bool repeat = (v_step == d[0]) | (v_step == d[1]) | (v_step == d[2]) | (v_step == d[3]) |
                                    (i_step == v_step) | (i_step == d[0]) | (i_step == d[1]) | (i_step == d[2]);
                if (repeat) break;
                d[3] = d[1];
                d[2] = d[0];
            }
            d[1] = v_step;
            d[0] = i_step;
        }
        if (c.held) {
            solid_on_screen(c.x, c.v_lo, c.x, c.v_hi, static_cast<int>(vc));
            solid_on_screen(c.x, c.i_lo, c.x, c.i_hi, static_cast<int>(ic));
        }
        solid_on_screen(c.x, c.v_end, c.x_next, c.v_next, static_cast<int>(vc));
        solid_on_screen(c.x, c.i_end, c.x_next, c.i_next, static_cast<int>(ic));
        words += packer.pack(c, packed + words);
        const std::size_t column_lines_drawn = c.held ? 4 : 2;
        out += column_lines_drawn;
        chain = !rightwards ? 0 : (chain > 0 && c.x == chain_end ? chain + column_lines_drawn : column_lines_drawn);
        chain_end = c.x_next;
        ++k;
        if (out - lines_listed >= to_service) {
            give_to_the_list();
            core::service_frontend();
            to_service = 64 - (core::drawing_calls & 63);
            // The front-end may have read the list, which then takes what
            // was kept: the room is asked for again.
            packed = display_list::plain_line_room(2 * (count - k));
        }
    }
    give_to_the_list();
    if (out == 0) return k;
    // The last four lines drawn (at most) into the memory, oldest first.
    coloured_line tail[8];
    const std::size_t n = last_lines(columns, k, out, static_cast<int>(vc), static_cast<int>(ic), tail);
    const std::size_t remembered_count = std::min<std::size_t>(out, remembered_lines);
    const attributes& a = attr();
    for (std::size_t j = n - remembered_count; j < n; ++j) {
        const coloured_line& l = tail[j];
        pixel_writes = writes_before + (out - (n - j)) + 1;
        remember(l.x1, l.y1, l.x2, l.y2, l.colour, a.line_pattern, a.thickness,
                 digest(l.x1, l.y1, l.x2, l.y2, l.colour));
    }
    pixel_writes = writes_before + out;
    return k;
}

bool g_one_by_one = false;

// One line of draw_lines as setcolor and line() draw it.
void draw_line_as_given(const coloured_line& l) {
    attr().colour = l.colour & 15;
    if (draw_line(l.x1, l.y1, l.x2, l.y2)) display_list::add_line(l.x1, l.y1, l.x2, l.y2);
    core::drawn();
}

}  // namespace

}  // namespace gfx

void leave_out_repeated_lines(bool on) { gfx::g_leave_out_repeats = on; }

void line(int x1, int y1, int x2, int y2) {
    if (gfx::draw_line(x1, y1, x2, y2)) display_list::add_line(x1, y1, x2, y2);
    core::drawn();
}

void draw_lines(const coloured_line* lines, std::size_t count) {
    std::size_t k = 0;
    while (k < count) {
        const gfx::attributes& a = gfx::attr();
        if (gfx::g_one_by_one || !gfx::g_leave_out_repeats || a.write_mode != COPY_PUT || a.thickness == THICK_WIDTH ||
            a.line_pattern != 0xFFFF) {
            gfx::draw_line_as_given(lines[k++]);
            continue;
        }
        // The plain lines up to the next drawing call that services the
        // front-end (core::drawn): their pixels, then their records, then
        // the drawing calls counted at once. Whatever the front-end does
        // then finds the picture and its list as line() would leave them.
        const std::size_t to_service = 64 - (core::drawing_calls & 63);
        const std::size_t chunk = std::min(count - k, to_service);
        const std::size_t plain = gfx::draw_plain_lines(lines + k, chunk, display_list::plain_line_room(chunk));
        display_list::add_packed_plain_lines(plain);
        if (plain > 0) {
            gfx::attr().colour = lines[k + plain - 1].colour & 15;
            core::drawing_calls += static_cast<unsigned>(plain);
            if (plain == to_service) core::service_frontend();
        }
        k += plain;
        // A line that is not plain (off the screen, or maybe a repeat) is
        // drawn as line() draws it.
        if (plain < chunk) gfx::draw_line_as_given(lines[k++]);
    }
}

namespace {
// The chain of columns drawn last (see draw_plain_columns), which goes on
// in the next call only while nothing else is drawn in between.
struct column_chain {
    std::size_t lines = 0;
    int end = 0;
    std::uint64_t writes = 0;  // screen_writes() after it
};
column_chain g_chain;
}  // namespace

void draw_trace_columns(const trace_column* columns, std::size_t count, int v_colour, int i_colour) {
    if (screen_writes() != g_chain.writes) g_chain.lines = 0;
    std::size_t k = 0;
    while (k < count) {
        const gfx::attributes& a = gfx::attr();
        if (!gfx::g_one_by_one && gfx::g_leave_out_repeats && a.write_mode == COPY_PUT && a.thickness != THICK_WIDTH &&
            a.line_pattern == 0xFFFF) {
            k += gfx::draw_plain_columns(columns + k, count - k, v_colour, i_colour, g_chain.lines, g_chain.end);
            if (k == count) break;
        }
        // A column with a line that is not plain: its lines as draw_lines
        // draws them.
        coloured_line lines[4];
        draw_lines(lines, gfx::column_lines(columns[k++], v_colour, i_colour, lines));
        g_chain.lines = 0;
    }
    g_chain.writes = screen_writes();
}

void draw_lines_one_by_one(bool on) { gfx::g_one_by_one = on; }

void moveto(int x, int y) {
    gfx::attr().x = x;
    gfx::attr().y = y;
}

void lineto(int x, int y) {
    if (gfx::draw_line(gfx::attr().x, gfx::attr().y, x, y)) display_list::add_line(gfx::attr().x, gfx::attr().y, x, y);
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

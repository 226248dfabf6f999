#include "voltage_clamp/run_screen.h"

#include <algorithm>
#include <array>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/textfile.h"
#include "plot/hpgl.h"
#include "tui/format.h"
#include "tui/leave.h"
#include "tui/screen.h"
#include "voltage_clamp/output_files.h"
#include "voltage_clamp/parameters.h"

namespace voltage_clamp {

run_screen_state run_screen;

namespace {

int last_x_pixel = 0, last_v_pixel = 0, last_i_pixel = 0;  // the last point in pixels

// The two segments cont_vc_plot drew last, in screen pixels, and the
// screen's write count right after them.
struct drawn_step {
    int x0, v0, i0, x1, v1, i1;
    int voltage_colour, current_colour;
    bool operator==(const drawn_step&) const = default;
};
drawn_step last_step{};
std::uint64_t writes_after_last_step = ~std::uint64_t{0};

// Steps whose segments both stay in one pixel column, held back until the
// column is left or something else is to be drawn. Their segments cover one
// run of pixels per trace; where the two runs do not meet (or share a
// colour) each run drawn as one line gives the pixels the steps give, in any
// order; where they meet the steps are drawn one by one as they came.
struct held_column {
    struct point {
        int v, i;
        bool operator==(const point&) const = default;
    };
    bool open = false;
    int x = 0;
    int voltage_colour = 0, current_colour = 0;
    // The steps' points in order, all at x: step k goes from point k to
    // point k + 1. A step equal to the one before is kept too: draw_step
    // leaves it out. The first `count` are in use; the vector only grows.
    std::vector<point> points;
    std::size_t count = 0, allocated = 0;  // allocated: points.size(), at hand
    void add(point p) {
        if (count == allocated) points.resize(allocated = 2 * count + 64);
        points[count++] = p;
    }
};
held_column held;
int plot_mode_at_open = 0;
std::string table_name;  // the file of fp3
std::string plot_name;   // the file of fp2
int faults_shown = 0;    // rows used by show_run_fault in this run

constexpr char ESC = 27;

int pc(double v) { return platform::pixel_coord(v); }
int colour(int index) { return tui::whole(parameters.array[index]) & 15; }

void write_segment(float x1, float y1, float x2, float y2) {
    if (run_screen.fp2)
        std::fprintf(run_screen.fp2, "\nPU%.2f,%.2f;PD%.2f,%.2f;PU;", static_cast<double>(x1), static_cast<double>(y1),
                     static_cast<double>(x2), static_cast<double>(y2));
}

void write_label(float x, float y, const std::string& text) { plot::hpgl_label_at(run_screen.fp2, x, y, text); }

// The traces' segments drawn since the graphics layer was last given some:
// they go over together (draw_pending) before anything else is drawn and
// before a key test that may let the front-end show the screen, so what is
// drawn and shown is what drawing each at once would give. They wait as
// lines, or, a run's block of samples, as whole pixel columns (a held
// column's runs and the step into the next), never both at once.
struct pending_lines {
    static constexpr std::size_t capacity = 512;
    std::array<platform::coloured_line, capacity> lines;
    std::size_t count = 0;  // in use
    bool empty() const { return count == 0; }
};
pending_lines pending;
struct pending_columns {
    static constexpr std::size_t capacity = 128;
    std::array<platform::trace_column, capacity> columns;
    std::size_t count = 0;  // in use
    int voltage_colour = 0, current_colour = 0;
};
pending_columns pending_in_columns;

bool nothing_pending() { return pending.empty() && pending_in_columns.count == 0; }

// The step whose segments were given last to what waits (something does).
drawn_step last_pending_step() {
    if (!pending.empty()) {
        const platform::coloured_line &v = pending.lines[pending.count - 2], &i = pending.lines[pending.count - 1];
        return {v.x1, v.y1, i.y1, v.x2, v.y2, i.y2, v.colour, i.colour};
    }
    const platform::trace_column& c = pending_in_columns.columns[pending_in_columns.count - 1];
    return {c.x,
            c.v_end,
            c.i_end,
            c.x_next,
            c.v_next,
            c.i_next,
            pending_in_columns.voltage_colour,
            pending_in_columns.current_colour};
}

void draw_pending() {
    if (nothing_pending()) return;
    last_step = last_pending_step();
    if (!pending.empty()) {
        platform::draw_lines(pending.lines.data(), pending.count);
        pending.count = 0;
    } else {
        platform::draw_trace_columns(pending_in_columns.columns.data(), pending_in_columns.count,
                                     pending_in_columns.voltage_colour, pending_in_columns.current_colour);
        pending_in_columns.count = 0;
    }
    // The last pair handed over is last_step's.
    writes_after_last_step = platform::screen_writes();
}

// Would drawing the step leave every pixel as it is? It repeats the last
// step drawn over a screen that nothing has touched since: drawing V then I
// again would leave every pixel as it is, where they overlap too. While the
// last step waits to be drawn, nothing has been drawn after it.
bool repeats_last_step(const drawn_step& step) {
    return nothing_pending() ? step == last_step && platform::screen_writes() == writes_after_last_step
                             : step == last_pending_step();
}

// Both segments of a step, to wait as lines.
[[gnu::always_inline]] inline void add_step(const drawn_step& step) {
    if (pending_in_columns.count != 0 || pending.count + 2 > pending.capacity) draw_pending();
    pending.lines[pending.count++] = {step.x0, step.v0, step.x1, step.v1, step.voltage_colour};
    pending.lines[pending.count++] = {step.x0, step.i0, step.x1, step.i1, step.current_colour};
}

// Both segments of a step, unless they repeat the last step drawn.
[[gnu::always_inline]] inline void draw_step(const drawn_step& step) {
    if (!repeats_last_step(step)) add_step(step);
}

// A column's steps (its runs when held, then the step out of it), to wait
// as a column: none of them repeats the step drawn before it.
[[gnu::always_inline]] inline void add_column(const platform::trace_column& column, int voltage_colour,
                                              int current_colour) {
    pending_columns& p = pending_in_columns;
    if (!pending.empty() || p.count == p.capacity ||
        (p.count != 0 && (p.voltage_colour != voltage_colour || p.current_colour != current_colour)))
        draw_pending();
    p.voltage_colour = voltage_colour;
    p.current_colour = current_colour;
    p.columns[p.count++] = column;
}

// The held column's segments into `pending`, each trace's run of pixels
// from its lowest to its highest point given.
void close_held_column(int v_lo, int v_hi, int i_lo, int i_hi) {
    held.open = false;
    const bool apart = v_hi < i_lo || i_hi < v_lo || held.voltage_colour == held.current_colour;
    if (apart) {
        draw_step({held.x, v_lo, i_lo, held.x, v_hi, i_hi, held.voltage_colour, held.current_colour});
    } else {
        for (std::size_t k = 0; k + 1 < held.count; ++k) {
            const held_column::point from = held.points[k], to = held.points[k + 1];
            draw_step({held.x, from.v, from.i, held.x, to.v, to.i, held.voltage_colour, held.current_colour});
        }
    }
}

// The held column's runs: its lowest and highest points.
struct held_runs {
    int v_lo, v_hi, i_lo, i_hi;
};
held_runs runs_of_held() {
    held_runs r{held.points[0].v, held.points[0].v, held.points[0].i, held.points[0].i};
    for (std::size_t k = 1; k < held.count; ++k) {
        r.v_lo = std::min(r.v_lo, held.points[k].v);
        r.v_hi = std::max(r.v_hi, held.points[k].v);
        r.i_lo = std::min(r.i_lo, held.points[k].i);
        r.i_hi = std::max(r.i_hi, held.points[k].i);
    }
    return r;
}

// The same, the runs found here rather than at every step.
void close_held_column() {
    if (!held.open) return;
    const held_runs r = runs_of_held();
    close_held_column(r.v_lo, r.v_hi, r.i_lo, r.i_hi);
}

// Holds a step that stays in its pixel column; inline: a run holds most of
// its steps, and each continues the one before.
[[gnu::always_inline]] inline void hold(const drawn_step& step) {
    if (held.open && held.x == step.x0 && held.voltage_colour == step.voltage_colour &&
        held.current_colour == step.current_colour &&
        held.points[held.count - 1] == held_column::point{step.v0, step.i0}) {
        held.add({step.v1, step.i1});
        return;
    }
    close_held_column();
    held.open = true;
    held.x = step.x0;
    held.voltage_colour = step.voltage_colour;
    held.current_colour = step.current_colour;
    held.count = 0;
    held.add({step.v0, step.i0});
    held.add({step.v1, step.i1});
}

}  // namespace

void flush_vc_plot() {
    close_held_column();
    draw_pending();
}

void setbkcolorqw(int color) {
    flush_vc_plot();
    platform::setcolor(color);
    platform::setfillstyle(platform::SOLID_FILL, color);
    platform::bar(0, 0, platform::getmaxx(), platform::getmaxy());
}

void outseg(float x1, float y1, float x2, float y2) {
    flush_vc_plot();
    platform::line(pc(x1), pc(y1), pc(x2), pc(y2));
    write_segment(x1, y1, x2, y2);
}

void outtxt(float x1, float y1, const std::string& message) {
    flush_vc_plot();
    platform::outtextxy(pc(x1), pc(y1), message);
    write_label(x1, y1, message);
}

void init_vc_graphics(float swp_dur, const std::string& comments, std::string& fileprefix) {
    using namespace param_index;
    run_screen.run_notes.clear();
    faults_shown = 0;
    held = {};  // a column of an earlier run is not drawn on the new screen
    pending.count = 0;
    pending_in_columns.count = 0;
    writes_after_last_step = ~std::uint64_t{0};
    int driver = platform::DETECT, mode = 0;
    platform::initgraph(driver, mode, "");
    if (driver < 0) tui::leave("Graphics initialization error!\n" + std::to_string(driver), 1);

    const float W = static_cast<float>(platform::getmaxx());
    const float H = static_cast<float>(platform::getmaxy());
    setbkcolorqw(colour(background_colour));

    run_screen.vgain = H / parameters.array[full_scale_voltage];
    run_screen.igain = H / parameters.array[full_scale_current];
    run_screen.voffset = H * parameters.array[voltage_zero] / 100.0f;
    run_screen.ioffset = H * parameters.array[current_zero] / 100.0f;
    run_screen.toffset = W / 40.0f;
    const float P = 0.85f * W;
    run_screen.timescale = P / swp_dur;
    const float X = 0.9f * W;
    const float Yv = (parameters.array[voltage_zero] + 10.0f) / 100.0f * H;
    const float Yt = 0.95f * H;
    run_screen.flag2 = 0;

    platform::settextstyle(platform::DEFAULT_FONT, platform::HORIZ_DIR, 1);
    platform::settextjustify(platform::CENTER_TEXT, platform::CENTER_TEXT);
    platform::setcolor(colour(current_colour));
    platform::outtextxy(pc(0.5 * W), pc(0.96 * H), "F9: Single Step, `R'estart or `Q'uit");
    platform::outtextxy(pc(0.5 * W), pc(0.02 * H), comments);

    platform::settextjustify(platform::LEFT_TEXT, platform::CENTER_TEXT);
    float cv = 0;
    std::string Lv = tui::units("mV", parameters.array[full_scale_voltage] / 10.0f, 1, cv);
    platform::line(pc(X), pc(Yv), pc(X), pc(Yv + cv * run_screen.vgain));
    platform::outtextxy(pc(1.01 * X), pc(Yv + 0.5 * cv * run_screen.vgain), Lv);

    fileprefix.clear();
    run_screen.fp3 = nullptr;
    if (parameters.array[text_output] != 0.0f) {
        std::string note;
        fileprefix = advance_serial_file(note);
        if (!note.empty()) run_screen.run_notes.push_back(note);
        if (parameters.array[text_output] == 2.0f) {
            run_screen.fp3 = platform::fopen_text(fileprefix, "w");
            table_name = fileprefix;
            if (run_screen.fp3)
                write_table_header(run_screen.fp3, fileprefix, comments);
            else
                run_screen.run_notes.push_back("Couldn't create the measurement table " + fileprefix +
                                               ": no table this run");
        }
    }

    run_screen.fp2 = nullptr;
    plot_mode_at_open = 0;
    if (parameters.array[plotting_mode] != 0.0f) {
        const char* name = parameters.array[plotting_mode] > 2.0f ? "zeltro.plt" : "LPT1";
        run_screen.fp2 = platform::fopen_text(name, "w");
        if (!run_screen.fp2) {
            run_screen.run_notes.push_back(std::string("Couldn't open ") + name + ": no plotter output this run");
        } else {
            plot_mode_at_open = parameters.array[plotting_mode] == 2.0f
                                    ? 2
                                    : (parameters.array[plotting_mode] == 4.0f ? 4 : 1);
            plot_name = name;
            if (name[0] == 'L')
                run_screen.run_notes.push_back("Plotter output (LPT1) goes to " + platform::printer_destination());
            if (parameters.array[plotting_mode] == 2.0f) std::fprintf(run_screen.fp2, "%c&l1O%c%%0B", ESC, ESC);
            std::fprintf(run_screen.fp2, "IN;");
            std::fprintf(run_screen.fp2, "SP1;DI1,0;");
            std::fprintf(run_screen.fp2, "\nSC%.0f,%.0f,%.0f,%.0f;", 0.0, static_cast<double>(W),
                         static_cast<double>(H), 0.0);
            write_segment(X, Yv, X, Yv + cv * run_screen.vgain);
            write_label(1.01f * X, Yv + 0.5f * cv * run_screen.vgain, Lv);
        }
    }

    platform::settextjustify(platform::CENTER_TEXT, platform::TOP_TEXT);
    float ct = 0;
    std::string Lt = tui::units("msec", swp_dur / 8.0f, 1, ct);
    outseg(X, Yt, X - ct * run_screen.timescale, Yt);
    outtxt(X - 0.5f * ct * run_screen.timescale, Yt + 0.02f * H, Lt);

    platform::settextjustify(platform::LEFT_TEXT, platform::CENTER_TEXT);
    float ci = 0;
    std::string Li = tui::units("nA", 40.0f / run_screen.igain, 1, ci);
    platform::line(pc(X), pc(Yt), pc(X), pc(Yt - ci * run_screen.igain));
    platform::outtextxy(pc(1.01 * X), pc(Yt - ci * run_screen.igain / 2.0f), Li);
    if (run_screen.fp2) {
        write_segment(X, Yt, X, Yt - ci * run_screen.igain);
        write_label(0.0f, 0.02f * H, comments);
        write_label(1.02f * X, Yt - ci * run_screen.igain / 2.0f, Li);
        std::fprintf(run_screen.fp2, "LT2;");
    }

    platform::setlinestyle(platform::DASHED_LINE, 0, platform::NORM_WIDTH);
    if (0 < run_screen.ioffset && run_screen.ioffset < H) {
        platform::line(pc(run_screen.toffset), pc(run_screen.ioffset), pc(run_screen.toffset + P),
                       pc(run_screen.ioffset));
        write_segment(run_screen.toffset, run_screen.ioffset, run_screen.toffset + P, run_screen.ioffset);
    }
    if (0 < run_screen.voffset && run_screen.voffset < H) {
        platform::line(pc(run_screen.toffset), pc(run_screen.voffset), pc(run_screen.toffset + P),
                       pc(run_screen.voffset));
        write_segment(run_screen.toffset, run_screen.voffset, run_screen.toffset + P, run_screen.voffset);
    }
    if (run_screen.fp2) std::fprintf(run_screen.fp2, "LT;");
    platform::setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
}

namespace {

// The screen mapping and the two trace colours, which stay the same through
// a sweep: a block of samples reads them once.
struct trace_style {
    float timescale, toffset, vgain, voffset, igain, ioffset;
    int voltage_colour, current_colour;
};

trace_style current_trace_style() {
    return {run_screen.timescale,
            run_screen.toffset,
            run_screen.vgain,
            run_screen.voffset,
            run_screen.igain,
            run_screen.ioffset,
            colour(param_index::voltage_colour),
            colour(param_index::current_colour)};
}

// The potential's row on the screen.
int potential_row(const trace_style& style, float Vm) { return pc(style.voffset - Vm * style.vgain); }

// cont_vc_plot's work for one sample, its potential already a row; inline,
// so that a block of samples keeps the style in registers.
[[gnu::always_inline]] inline void plot_sample(const trace_style& style, int v_pixel, float Itotal, float tme) {
    const float x = tme * style.timescale + style.toffset;
    const float i = style.ioffset - Itotal * style.igain;
    // The last point in pixels, converted once.
    const int x_pixel = pc(x), i_pixel = pc(i);
    if (x_pixel == last_x_pixel && held.open && run_screen.flag2 != 0) {
        // A step that continues the held column, the usual case: an open
        // column is at the last point's x and ends at the last point (only
        // this function moves the last point, and it holds the step or
        // closes the column), in the style's colours (held_in_style).
        held.add({v_pixel, i_pixel});
    } else if (run_screen.flag2 == 0) {
        run_screen.flag2 = 1;
        close_held_column();
    } else {
        const drawn_step step{last_x_pixel, last_v_pixel, last_i_pixel,         x_pixel,
                              v_pixel,      i_pixel,      style.voltage_colour, style.current_colour};
        // Many steps fall within one pixel column.
        if (step.x0 == step.x1) {
            hold(step);
        } else {
            close_held_column();
            draw_step(step);
        }
    }
    last_x_pixel = x_pixel;
    last_v_pixel = v_pixel;
    last_i_pixel = i_pixel;
}

// A column held in other colours than the style's is drawn first: the next
// sample would do so before anything else (by holding its step, by leaving
// the column, or by starting a sweep), so doing it now draws the same in the
// same order; then every open column is in the style's colours.
void held_in_style(const trace_style& style) {
    if (held.open && (held.voltage_colour != style.voltage_colour || held.current_colour != style.current_colour))
        close_held_column();
}

// plot_sample for the samples from k up to end of a block, with nothing
// else run in between but key tests, when `test_keys` (cont_vc_plot_samples'
// poll, which begins with key_waiting): the tests that key_waiting answers
// at once are taken together (platform::take_quiet_key_tests), each other
// one made after its sample. The last point and the held column are kept in
// locals meanwhile. Stops after a sample whose test finds a key
// (`key_waits`, the state kept as plot_sample keeps it) or at end, k then
// the index after the last sample taken. Returns the time after it.
float plot_samples(const trace_style& style, int row0, float V0, const float* V, const float* I, std::size_t& k,
                   std::size_t end, float tme, float deltat, bool test_keys, bool& key_waits) {
    key_waits = false;
    // The sample after which the next test is made in full.
    std::size_t next_test = test_keys ? k + platform::take_quiet_key_tests(end - k) : end;
    const auto key_waits_after = [&](std::size_t sample) {
        if (sample != next_test) return false;
        if (platform::key_waiting()) return true;
        next_test = sample + 1 + platform::take_quiet_key_tests(end - sample - 1);
        return false;
    };
    // The first sample of a sweep takes the general path.
    while (k < end && run_screen.flag2 == 0) {
        plot_sample(style, V[k] == V0 ? row0 : potential_row(style, V[k]), I[k], tme);
        tme = tme + deltat;
        if (key_waits_after(k++)) {
            key_waits = true;
            return tme;
        }
    }
    if (k == end) return tme;
    int x0 = last_x_pixel, v0 = last_v_pixel, i0 = last_i_pixel;
    // All samples of a block share one potential, so one row.
    const int v1 = row0;
    // The mapping in locals: what the loops below store cannot change it,
    // which the compiler could not tell of the style's fields.
    const float timescale = style.timescale, toffset = style.toffset, ioffset = style.ioffset, igain = style.igain;
    const auto column_of = [timescale, toffset](float t) {
        return platform::float_pixel_coord(t * timescale + toffset);
    };
    const auto current_row = [ioffset, igain, I](std::size_t j) {
        return platform::float_pixel_coord(ioffset - I[j] * igain);
    };
    const int vc = style.voltage_colour, ic = style.current_colour;
    // Once a step of this block is drawn, each step drawn after it here
    // differs from the one before: a held column's runs lie in the column
    // the step before led into, and a step into another column starts where
    // the one before it ended, in another column than that one's start.
    // (The steps of a column whose runs meet are drawn one by one, compared
    // as always.) Those steps are not compared.
    bool drew = false;
    // A column whose runs do not meet (or share a colour), closed by the
    // step out of it: its runs and that step wait as one column. Its runs
    // are left out where they repeat the step drawn before (only the first
    // step of a block may), and the step out of it differs from them.
    const auto close_apart = [&](int v_lo, int v_hi, int i_lo, int i_hi, int x1, int i1) {
        const bool runs_drawn = drew || !repeats_last_step({x0, v_lo, i_lo, x0, v_hi, i_hi, vc, ic});
        add_column({x0, v_lo, v_hi, i_lo, i_hi, v0, i0, x1, v1, i1, runs_drawn}, vc, ic);
    };
    if (held.open) {
        // A column held from before this block: its samples join its points
        // until one leaves it.
        const held_runs r = runs_of_held();
        int v_lo = r.v_lo, v_hi = r.v_hi, i_lo = r.i_lo, i_hi = r.i_hi;
        bool carried = true;
        while (carried && k < end) {
            const int x1 = column_of(tme);
            const int i1 = current_row(k);
            tme = tme + deltat;
            if (x1 != x0) {
                if (v_hi < i_lo || i_hi < v_lo || vc == ic) {
                    held.open = false;
                    close_apart(v_lo, v_hi, i_lo, i_hi, x1, i1);
                } else {
                    close_held_column(v_lo, v_hi, i_lo, i_hi);
                    draw_step({x0, v0, i0, x1, v1, i1, vc, ic});
                }
                drew = true;
                carried = false;
                x0 = x1;
            } else {
                held.add({v1, i1});
                v_lo = std::min(v_lo, v1);
                v_hi = std::max(v_hi, v1);
                i_lo = std::min(i_lo, i1);
                i_hi = std::max(i_hi, i1);
            }
            v0 = v1, i0 = i1;
            if (key_waits_after(k++)) {
                key_waits = true;
                break;
            }
        }
    }
    // The column being held: open since sample k_open, its first point the
    // one before that sample's, its runs from lowest to highest point. Its
    // points are listed only where they are needed (where its runs meet, or
    // where it is still open when the samples stop): they are the first
    // point and the block's samples from k_open on.
    bool open = false;
    std::size_t k_open = 0;
    held_column::point first{};
    int v_lo = 0, v_hi = 0, i_lo = 0, i_hi = 0;
    const auto list_points = [&](std::size_t to) {
        held.x = x0;
        held.voltage_colour = vc;
        held.current_colour = ic;
        held.count = 0;
        held.add(first);
        for (std::size_t j = k_open; j < to; ++j) held.add({v1, current_row(j)});
    };
    while (!key_waits && k < end) {
        const int x1 = column_of(tme);
        const int i1 = current_row(k);
        tme = tme + deltat;
        if (x1 == x0) {
            // A step within the column: a column starts with this step, or
            // an open one ends at the last point.
            if (!open) {
                open = true;
                k_open = k;
                first = {v0, i0};
                v_lo = std::min(v0, v1);
                v_hi = std::max(v0, v1);
                i_lo = i_hi = i0;
            }
            i_lo = std::min(i_lo, i1);
            i_hi = std::max(i_hi, i1);
        } else {
            if (!open) {
                if (drew || !repeats_last_step({x0, v0, i0, x1, v1, i1, vc, ic}))
                    add_column({x0, 0, 0, 0, 0, v0, i0, x1, v1, i1, false}, vc, ic);
            } else if (v_hi < i_lo || i_hi < v_lo || vc == ic) {
                open = false;
                close_apart(v_lo, v_hi, i_lo, i_hi, x1, i1);
            } else {
                open = false;
                list_points(k);
                held.open = true;
                close_held_column(v_lo, v_hi, i_lo, i_hi);
                draw_step({x0, v0, i0, x1, v1, i1, vc, ic});
            }
            drew = true;
        }
        x0 = x1, v0 = v1, i0 = i1;
        if (key_waits_after(k++)) key_waits = true;
    }
    if (open) {
        list_points(k);
        held.open = true;
    }
    last_x_pixel = x0;
    last_v_pixel = v0;
    last_i_pixel = i0;
    return tme;
}

}  // namespace

void cont_vc_plot(float Vm, float Itotal, float tme) {
    const trace_style style = current_trace_style();
    held_in_style(style);
    plot_sample(style, potential_row(style, Vm), Itotal, tme);
    draw_pending();
}

void meas(const std::string& unit1, float val1, const std::string& unit2, float val2, const std::string& unit3,
          float val3, int sd, std::string& out) {
    float ignored;
    out = tui::units(unit1, val1, sd, ignored) + ", " + tui::units(unit2, val2, sd, ignored) + ", " +
          tui::units(unit3, val3, sd, ignored);
    if (parameters.array[param_index::text_output] == 2.0f && run_screen.fp3)
        write_table_values(run_screen.fp3, val3, val2, val1);
}

void meas2(float Itotal, float Vm, float tme) { meas3(Itotal, Vm, tme, tme); }

void meas3(float Itotal, float Vm, float tme, float abs_time) {
    flush_vc_plot();
    platform::setcolor(colour(param_index::current_colour));
    float x = abs_time * run_screen.timescale + run_screen.toffset;
    float y = run_screen.ioffset - Itotal * run_screen.igain;
    float d = Itotal > 0 ? -20.0f : 20.0f;
    outseg(x, y - 5, x, y + 5);
    outseg(x - 5, y, x + 5, y);
    platform::setlinestyle(platform::DOTTED_LINE, 0, platform::NORM_WIDTH);
    outseg(x + 4, y + 0.1f * d, x + 34, y + 0.85f * d);
    platform::setlinestyle(platform::SOLID_LINE, 0, platform::NORM_WIDTH);
    std::string text;
    meas("nA", Itotal, "mV", Vm, "ms", tme, 3, text);
    outtxt(x + 40, y + d, text);
}

void finish_vc_plot(float swp_dur, float deltat, const std::vector<float>& V1, const std::vector<float>& I,
                    std::size_t samples) {
    flush_vc_plot();
    if (!run_screen.fp2) return;
    auto X = [](float t) { return static_cast<double>(t * run_screen.timescale + run_screen.toffset); };
    auto Yv = [](float V) { return static_cast<double>(run_screen.voffset - V * run_screen.vgain); };
    auto Yi = [](float A) { return static_cast<double>(run_screen.ioffset - A * run_screen.igain); };
    std::size_t n = samples;
    if (n > V1.size()) n = V1.size();
    if (n > I.size()) n = I.size();
    if (n == 0) return;

    // Potential: a staircase of its level changes.
    float t = 0.0f;
    float level = V1[0];
    std::fprintf(run_screen.fp2, "\nPU%.2f,%.2f;PD", X(0.0f), Yv(level));
    t = t + deltat;
    for (std::size_t index = 1; index < n; ++index) {
        if (V1[index] != level) {
            std::fprintf(run_screen.fp2, "%.2f,%.2f,", X(t), Yv(level));
            std::fprintf(run_screen.fp2, "%.2f,%.2f,", X(t), Yv(V1[index]));
            level = V1[index];
        }
        t = t + deltat;
    }
    std::fprintf(run_screen.fp2, "%.2f,%.2f,", X(swp_dur), Yv(level));
    std::fprintf(run_screen.fp2, ";");

    // Current: every sample, a new pen-down command after 22 points and then
    // after every 21 further points.
    const char* format = "\nPU%.2f,%.2f;PD";
    int k = 0;
    t = 0.0f;
    for (std::size_t index = 0; index < n; ++index) {
        std::fprintf(run_screen.fp2, format, X(t), Yi(I[index]));
        format = "%.2f,%.2f,";
        if (k > 20) {
            format = ";\nPD%.2f,%.2f,";
            k = 0;
        }
        ++k;
        t = t + deltat;
    }
    std::fprintf(run_screen.fp2, ";");
}

bool close_plot_stream(std::string& fault) {
    fault.clear();
    if (!run_screen.fp2) return false;
    if (plot_mode_at_open == 2) std::fprintf(run_screen.fp2, "%c%%0A%cE", ESC, ESC);
    std::string why;
    if (!platform::close_output(run_screen.fp2, why)) fault = output_fault(plot_name, why);
    run_screen.fp2 = nullptr;
    return true;
}

bool close_plot_stream() {
    std::string ignored;
    return close_plot_stream(ignored);
}

std::string close_measurement_table() {
    if (!run_screen.fp3) return "";
    std::string why, fault;
    if (!platform::close_output(run_screen.fp3, why)) fault = output_fault(table_name, why);
    run_screen.fp3 = nullptr;
    return fault;
}

void close_run_outputs() {
    close_measurement_table();
    close_plot_stream();
}

void show_run_fault(const std::string& message) {
    flush_vc_plot();
    const int row = static_cast<int>(run_screen.run_notes.size() < 3 ? run_screen.run_notes.size() : 3) + 1 +
                    faults_shown++;
    if (row > 22) return;
    tui::text_anymode(message.substr(0, 79), 0, row, colour(param_index::current_colour), 0);
}

std::size_t cont_vc_plot_samples(const float* V, const float* I, std::size_t n, float tme, float deltat,
                                 int (*poll)()) {
    // Nothing a key test does changes the mapping or the colours.
    const trace_style style = current_trace_style();
    if (n == 0) return 0;
    held_in_style(style);
    // A block's samples share one potential: its row is converted once.
    // Equal potentials give equal rows (+0 and -0 differ at most in the sign
    // of a zero, which the conversion drops).
    const float V0 = V[0];
    const int row0 = potential_row(style, V0);
    // What waits to be drawn is drawn by a key test that may let the
    // front-end show the screen, and by the poll when a key waits
    // (flush_vc_plot), before the key is handled.
    platform::hold_back_drawing(draw_pending);
    std::size_t k = 0;
    for (;;) {
        bool key_waits = false;
        tme = plot_samples(style, row0, V0, V, I, k, n, tme, deltat, poll != nullptr, key_waits);
        if (!key_waits) break;
        // A key waits after sample k - 1: poll handles it.
        if (poll() != 0) {
            draw_pending();
            platform::hold_back_drawing(nullptr);
            return k - 1;
        }
        if (k == n) break;
    }
    draw_pending();
    platform::hold_back_drawing(nullptr);
    return n;
}

}  // namespace voltage_clamp

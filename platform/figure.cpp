// Replay of the display list into cairo surfaces.
#include "platform/figure.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/cairo_library.h"
#include "platform/cp437.h"
#include "platform/display_list.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/video.h"

namespace platform {

namespace {

// cairo, loaded when the first figure is written.
const cairo_library* cairo = nullptr;

constexpr double pi = 3.14159265358979323846;
// Screen pixels are 48/35 times as tall as wide on the 4:3 figure.
constexpr double y_stretch = figure_height_points / graphics_height;

// Dark colours for a white page, colour number by colour number: black and
// white swap roles, the light colours darken, the dark ones stay.
constexpr rgb print_colours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0x80},
    {0xAA, 0x00, 0x00}, {0x8B, 0x00, 0x8B}, {0x8B, 0x45, 0x13}, {0x55, 0x55, 0x55},
    {0x80, 0x80, 0x80}, {0x22, 0x44, 0xDD}, {0x22, 0x99, 0x22}, {0x00, 0x99, 0xAA},
    {0xDD, 0x22, 0x22}, {0xBB, 0x22, 0xBB}, {0xAA, 0x77, 0x00}, {0x00, 0x00, 0x00},
};

struct painter {
    cairo_t* cr;
    double scale;  // device units per figure point
    figure_style style;
    int background;  // colour number the picture's background shows

    rgb colour_of_pixel(int value) const {
        const int c = palette_colour(value & 15);
        if (style == figure_style::screen) return pc_colours[c];
        if (c == background) return {0xFF, 0xFF, 0xFF};
        return print_colours[c];
    }
    void source(int pixel_value) const {
        const rgb c = colour_of_pixel(pixel_value);
        cairo->set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
    }
    // Screen pixel coordinates to figure points.
    void to_figure() const {
        cairo->identity_matrix(cr);
        cairo->scale(cr, scale, scale * y_stretch);
    }
    // Strokes are as wide as the screen's pixels, measured across the width.
    void stroke(const draw_op& op) const {
        cairo->save(cr);
        cairo->identity_matrix(cr);
        cairo->set_line_width(cr, (op.thickness == THICK_WIDTH ? 3.0 : 1.0) * scale);
        cairo->set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        cairo->set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        if (op.line_pattern != 0xFFFF) dashes(op.line_pattern);
        source(op.colour);
        cairo->stroke(cr);
        cairo->restore(cr);
    }
    // The 16-pixel pattern as alternating on and off lengths, starting on.
    void dashes(std::uint16_t pattern) const {
        std::vector<double> lengths;
        bool on = true;
        int run = 0;
        for (int bit = 15; bit >= 0; --bit) {
            const bool set = (pattern >> bit) & 1;
            if (set == on) {
                ++run;
                continue;
            }
            lengths.push_back(run);
            on = set;
            run = 1;
        }
        lengths.push_back(run);
        if (lengths.size() % 2) lengths.push_back(0);
        // Square caps add half a pixel at each end of a dash.
        for (std::size_t k = 0; k < lengths.size(); ++k) lengths[k] = (lengths[k] + (k % 2 ? 1.0 : -1.0)) * scale;
        for (double& l : lengths) l = std::max(l, 0.0);
        if (pattern == 0) {
            lengths = {0, 16 * scale};
        }
        cairo->set_dash(cr, lengths.data(), static_cast<int>(lengths.size()), 0);
    }
};

// A pixel coordinate as recorded, kept within a range cairo handles.
double px(int v) { return std::clamp(static_cast<double>(v), -1e6, 1e6) + 0.5; }

std::string utf8(std::string_view cp437) {
    std::string out;
    for (unsigned char c : cp437) append_utf8(out, c < 32 || c == 127 ? char32_t(' ') : cp437_unicode[c]);
    return out;
}

// Text in a monospaced face fitted to the screen font's cells: each
// character advances cell_w pixels and the face's capitals are about as tall
// as the cell's glyphs.
void show_text(const painter& p, std::string_view text, double left, double top, double cell_w, double cell_h,
               bool vertical, int colour) {
    cairo_t* cr = p.cr;
    const std::string s = utf8(text);
    cairo->save(cr);
    p.to_figure();
    cairo->select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo->set_font_size(cr, 1.0);
    cairo_text_extents_t m;
    cairo->text_extents(cr, "M", &m);
    const double advance = m.x_advance > 0 ? m.x_advance : 0.6;
    cairo_matrix_t fm;
    cairo->matrix_init_scale(&fm, cell_w / advance * 0.9, cell_h * 0.95);
    if (vertical) {
        // Reads upwards: the baseline runs up the screen from the bottom end.
        cairo->translate(cr, left + cell_h * 0.8, top);
        cairo->rotate(cr, -pi / 2);
    } else {
        cairo->translate(cr, left, top + cell_h * 0.8);
    }
    cairo->set_font_matrix(cr, &fm);
    p.source(colour);
    cairo->move_to(cr, 0, 0);
    cairo->show_text(cr, s.c_str());
    cairo->restore(cr);
}

void replay_text(const painter& p, const draw_op& op) {
    const std::string_view text = display_text(op);
    const double s = op.text_size, cell = 8.0 * s;
    const double w = static_cast<double>(text.size()) * cell, h = cell;
    if (op.text_direction == HORIZ_DIR) {
        const double left = op.x - (op.text_horizontal == CENTER_TEXT  ? std::floor(w / 2)
                                    : op.text_horizontal == RIGHT_TEXT ? w
                                                                       : 0);
        const double top = op.y - (op.text_vertical == CENTER_TEXT   ? std::floor(h / 2)
                                   : op.text_vertical == BOTTOM_TEXT ? h
                                                                     : 0);
        show_text(p, text, left, top, cell, cell, false, op.colour);
        return;
    }
    const double left = op.x - (op.text_horizontal == CENTER_TEXT ? std::floor(h / 2) : h);
    const double bottom = op.y + (op.text_vertical == CENTER_TEXT ? std::floor(w / 2)
                                  : op.text_vertical == TOP_TEXT  ? w
                                                                  : 0);
    show_text(p, text, left, bottom, cell, cell, true, op.colour);
}

void fill_rect(const painter& p, double left, double top, double right, double bottom, int colour) {
    p.to_figure();
    cairo->rectangle(p.cr, left, top, right - left, bottom - top);
    p.source(colour);
    cairo->fill(p.cr);
}

void ellipse_path(const painter& p, const draw_op& op, bool whole) {
    cairo_t* cr = p.cr;
    const double xr = std::min(std::abs(static_cast<double>(op.x2)), 1e6) + 0.5;
    const double yr = std::min(std::abs(static_cast<double>(op.y2)), 1e6) + 0.5;
    const long long span = static_cast<long long>(op.end_angle) - op.start_angle;
    p.to_figure();
    cairo->save(cr);
    cairo->translate(cr, px(op.x), px(op.y));
    cairo->scale(cr, xr, yr);
    cairo->new_path(cr);
    if (whole || span >= 360 || span <= -360 || (span % 360 == 0 && span != 0)) {
        cairo->arc(cr, 0, 0, 1, 0, 2 * pi);
        cairo->close_path(cr);
    } else {
        // Counter-clockwise on a screen whose y axis points down.
        const double a0 = op.start_angle * pi / 180, length = ((span % 360) + 360) % 360 * pi / 180;
        cairo->arc_negative(cr, 0, 0, 1, -a0, -a0 - length);
    }
    cairo->restore(cr);
}

void replay(const painter& p, const draw_op& op) {
    cairo_t* cr = p.cr;
    switch (op.kind) {
    case draw_kind::polyline: {
        const auto points = display_points(op);
        p.to_figure();
        cairo->new_path(cr);
        for (std::size_t k = 0; k < points.size(); ++k) {
            if (k == 0)
                cairo->move_to(cr, px(points[k].x), px(points[k].y));
            else
                cairo->line_to(cr, px(points[k].x), px(points[k].y));
        }
        if (points.size() == 1) cairo->line_to(cr, px(points[0].x), px(points[0].y));
        p.stroke(op);
        break;
    }
    case draw_kind::rectangle:
        p.to_figure();
        cairo->new_path(cr);
        cairo->rectangle(cr, px(std::min(op.x, op.x2)), px(std::min(op.y, op.y2)), std::abs(1.0 * op.x2 - op.x),
                         std::abs(1.0 * op.y2 - op.y));
        p.stroke(op);
        break;
    case draw_kind::bar:
        fill_rect(p, std::min(op.x, op.x2), std::min(op.y, op.y2), std::max(op.x, op.x2) + 1.0,
                  std::max(op.y, op.y2) + 1.0, op.fill);
        break;
    case draw_kind::polygon: {
        const auto points = display_points(op);
        p.to_figure();
        cairo->new_path(cr);
        for (std::size_t k = 0; k < points.size(); ++k) {
            if (k == 0)
                cairo->move_to(cr, px(points[k].x), px(points[k].y));
            else
                cairo->line_to(cr, px(points[k].x), px(points[k].y));
        }
        cairo->close_path(cr);
        cairo->set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        p.source(op.fill);
        cairo->fill_preserve(cr);
        p.stroke(op);
        break;
    }
    case draw_kind::arc:
        ellipse_path(p, op, false);
        p.stroke(op);
        break;
    case draw_kind::filled_ellipse:
        ellipse_path(p, op, true);
        p.source(op.fill);
        cairo->fill_preserve(cr);
        p.stroke(op);
        break;
    case draw_kind::pixel_run:
        if (op.mode != op_and) fill_rect(p, op.x, op.y, op.x2 + 1.0, op.y + 1.0, op.colour);
        break;
    case draw_kind::text:
        replay_text(p, op);
        break;
    case draw_kind::cell_blank:
        fill_rect(p, op.x * 8.0, op.y * 14.0, (op.x2 + 1) * 8.0, (op.y2 + 1) * 14.0, op.fill);
        break;
    case draw_kind::cell_text: {
        const std::string_view text = display_text(op);
        if (op.mode == cell_text_opaque)
            fill_rect(p, op.x * 8.0, op.y * 14.0, (op.x + static_cast<double>(text.size())) * 8.0, (op.y + 1) * 14.0,
                      op.fill);
        show_text(p, text, op.x * 8.0, op.y * 14.0 + 3, 8, 8, false, op.colour);
        break;
    }
    }
}

// The colour number the picture's background shows: that of an opaque fill
// of the whole screen at its start, else palette entry 0.
int background_colour() {
    const auto ops = display_ops();
    if (!ops.empty() && (ops[0].kind == draw_kind::bar || ops[0].kind == draw_kind::cell_blank)) {
        const draw_op& o = ops[0];
        const bool whole = o.kind == draw_kind::bar
                               ? std::min(o.x, o.x2) <= 0 && std::max(o.x, o.x2) >= graphics_width - 1 &&
                                     std::min(o.y, o.y2) <= 0 && std::max(o.y, o.y2) >= graphics_height - 1
                               : o.x <= 0 && o.y <= 0 && o.x2 >= text_columns - 1 && o.y2 >= 24;
        if (whole) return palette_colour(o.fill);
    }
    return palette_colour(0);
}

// The pixels as an image, for a picture the list could not keep whole.
void paint_pixels(const painter& p) {
    cairo_surface_t* img = cairo->image_surface_create(CAIRO_FORMAT_RGB24, graphics_width, graphics_height);
    const int stride = cairo->image_surface_get_stride(img);
    unsigned char* data = cairo->image_surface_get_data(img);
    const std::uint8_t* pixels = graphics_pixels();
    for (int y = 0; y < graphics_height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < graphics_width; ++x) {
            const rgb c = p.colour_of_pixel(pixels[y * graphics_width + x]);
            row[x] = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        }
    }
    cairo->surface_mark_dirty(img);
    p.to_figure();
    cairo->set_source_surface(p.cr, img, 0, 0);
    cairo->pattern_set_filter(cairo->get_source(p.cr), CAIRO_FILTER_NEAREST);
    cairo->paint(p.cr);
    cairo->surface_destroy(img);
}

void paint(cairo_surface_t* surface, double scale, figure_style style) {
    cairo_t* cr = cairo->create(surface);
    painter p{cr, scale, style, background_colour()};
    cairo->set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    p.to_figure();
    cairo->rectangle(cr, 0, 0, graphics_width, graphics_height);
    p.source(0);
    if (style == figure_style::print) cairo->set_source_rgb(cr, 1, 1, 1);
    cairo->fill(cr);
    if (!display_list_complete()) {
        paint_pixels(p);
    } else {
        for (const draw_op& op : display_ops()) replay(p, op);
    }
    cairo->destroy(cr);
}

bool finished(cairo_surface_t* surface, const std::string& path, std::string& error) {
    cairo->surface_finish(surface);
    const cairo_status_t status = cairo->surface_status(surface);
    cairo->surface_destroy(surface);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    error = "cannot write the figure " + path + ": " + cairo->status_to_string(status);
    return false;
}

}  // namespace

std::vector<std::string> figure_files(const std::string& name) { return {name + ".svg", name + ".pdf", name + ".png"}; }

// The caches cairo and fontconfig keep for the text of figures, given back
// at exit (so that leak checkers see none), once no surface is left.
static void release_font_caches() {
    cairo->debug_reset_static_data();
    if (cairo->FcFini) cairo->FcFini();
}

bool write_figure(const std::string& name, figure_style style, std::string& error) {
    cairo = load_cairo_library(error);
    if (!cairo) return false;
    static const bool release_registered = std::atexit(release_font_caches) == 0;
    (void)release_registered;
    const std::vector<std::string> finals = figure_files(name);
    std::vector<std::string> temps;
    for (const std::string& f : finals) temps.push_back(f + ".tmp" + std::to_string(getpid()));
    auto discard = [&] {
        for (const std::string& t : temps) std::remove(t.c_str());
    };
    bool ok = true;
    {
        cairo_surface_t* s = cairo->svg_surface_create(temps[0].c_str(), figure_width_points, figure_height_points);
        cairo->svg_surface_restrict_to_version(s, CAIRO_SVG_VERSION_1_1);
        paint(s, 1.0, style);
        ok = finished(s, finals[0], error);
    }
    if (ok) {
        cairo_surface_t* s = cairo->pdf_surface_create(temps[1].c_str(), figure_width_points, figure_height_points);
        paint(s, 1.0, style);
        ok = finished(s, finals[1], error);
    }
    if (ok) {
        cairo_surface_t* s = cairo->image_surface_create(CAIRO_FORMAT_RGB24,
                                                         static_cast<int>(figure_width_points) * figure_png_scale,
                                                         static_cast<int>(figure_height_points) * figure_png_scale);
        paint(s, figure_png_scale, style);
        const cairo_status_t st = cairo->surface_write_to_png(s, temps[2].c_str());
        cairo->surface_destroy(s);
        if (st != CAIRO_STATUS_SUCCESS) {
            error = "cannot write the figure " + finals[2] + ": " + cairo->status_to_string(st);
            ok = false;
        }
    }
    for (std::size_t k = 0; ok && k < finals.size(); ++k) {
        if (std::rename(temps[k].c_str(), finals[k].c_str()) != 0) {
            error = "cannot write the figure " + finals[k];
            ok = false;
        }
    }
    if (!ok) discard();
    return ok;
}

std::string next_figure_name() {
    for (int n = 1; n < 1000; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "fig%03d", n);
        std::error_code ec;
        if (!std::filesystem::exists(std::string(name) + ".svg", ec)) return name;
    }
    return "fig999";
}

}  // namespace platform

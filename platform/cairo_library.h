// cairo, loaded when the first figure is written rather than with the
// program: the library and what it pulls in (fontconfig, freetype, X11)
// cost milliseconds of every start.
#pragma once
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <string>

namespace platform {

// Every cairo function the figure writer calls, without the cairo_ prefix.
// The list is laid out by hand: the formatter does not lay it out the same way twice.
// clang-format off
#define PLATFORM_CAIRO_FUNCTIONS(X) \
    X(arc) X(arc_negative) X(close_path) X(create) X(debug_reset_static_data) X(destroy) X(fill) \
    X(fill_preserve) X(get_source) \
    X(identity_matrix) X(image_surface_create) X(image_surface_get_data) X(image_surface_get_stride) \
    X(line_to) X(matrix_init_scale) X(move_to) X(new_path) X(paint) X(pattern_set_filter) \
    X(pdf_surface_create) X(rectangle) X(restore) X(rotate) X(save) X(scale) X(select_font_face) \
    X(set_antialias) X(set_dash) X(set_fill_rule) X(set_font_matrix) X(set_font_size) X(set_line_cap) \
    X(set_line_join) X(set_line_width) X(set_source_rgb) X(set_source_surface) X(show_text) \
    X(status_to_string) X(stroke) X(surface_destroy) X(surface_finish) X(surface_mark_dirty) \
    X(surface_status) X(surface_write_to_png) X(svg_surface_create) X(svg_surface_restrict_to_version) \
    X(text_extents) X(translate)
// clang-format on

struct cairo_library {
#define PLATFORM_CAIRO_MEMBER(name) decltype(&::cairo_##name) name = nullptr;
    PLATFORM_CAIRO_FUNCTIONS(PLATFORM_CAIRO_MEMBER)
#undef PLATFORM_CAIRO_MEMBER
    // fontconfig's FcFini, which gives back the caches cairo's text left
    // (cairo finds its fonts through it); nullptr when it is not found.
    void (*FcFini)() = nullptr;
};

// cairo, loaded on the first call and kept; nullptr with the reason in
// `why` when the library or one of its functions cannot be found.
const cairo_library* load_cairo_library(std::string& why);

}  // namespace platform

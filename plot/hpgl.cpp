#include "plot/hpgl.h"

#include <cstdarg>

namespace plot {

namespace {

void put(std::FILE* f, const char* text) {
    if (f) std::fputs(text, f);
}

[[gnu::format(printf, 2, 3)]] void putf(std::FILE* f, const char* format, ...) {
    if (!f) return;
    std::va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
}

// The label text, then ETX; the text goes out byte for byte (it may hold
// characters of the PC character set).
void put_label_text(std::FILE* f, const std::string& text) {
    const std::string safe = hpgl_label_text(text);
    std::fwrite(safe.data(), 1, safe.size(), f);
    std::fputc(hpgl_etx, f);
}

}  // namespace

std::string hpgl_label_text(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) c = ' ';
    }
    return safe;
}

void pcl_reset_enter_hpgl2(std::FILE* f) {
    put(f, "\x1b"
           "E"
           "\x1b"
           "&l1O"
           "\x1b"
           "%1B\n");
}
void pcl_leave_hpgl2_eject(std::FILE* f) {
    put(f, "\x1b"
           "%1A"
           "\x1b"
           "E");
}
void pcl_landscape(std::FILE* f) {
    put(f, "\x1b"
           "&l1O");
}
void pcl_enter_hpgl2(std::FILE* f) {
    put(f, "\x1b"
           "%0B");
}
void pcl_leave_hpgl2(std::FILE* f) {
    put(f, "\x1b"
           "%0A");
}
void pcl_reset(std::FILE* f) {
    put(f, "\x1b"
           "E");
}

void hpgl_device_init(std::FILE* f, float maxx, float maxy) {
    putf(f, "IN;DI1,0;SP1;FT1;PW0.2;\nSC%.0f,%.0f,%.0f,%.0f;", 0.0, double(maxx), double(maxy), 0.0);
}
void hpgl_default_font(std::FILE* f) { put(f, "SD1,21,2,1,4,14,5,0,6,0,7,4148;SS;LA2,4;"); }
void hpgl_font_points(std::FILE* f, float pts) { putf(f, "SD1,21,2,1,4,%f,6,0,7,4148;SS;\n", double(pts)); }
void hpgl_pen_width(std::FILE* f, float mm) { putf(f, "PW%f;\n", double(mm)); }
void hpgl_select_pen(std::FILE* f, int pen) { putf(f, "SP%d;", pen); }
void hpgl_select_pen_nl(std::FILE* f, int pen) { putf(f, "SP%d;\n", pen); }
void hpgl_transparency(std::FILE* f, int on) { put(f, on ? "TR1;\n" : "TR0;\n"); }
void hpgl_shading(std::FILE* f, int percent) { putf(f, "FT10,%d;\n", percent); }

void hpgl_segment(std::FILE* f, float x1, float y1, float x2, float y2) {
    putf(f, "\nPU%.2f,%.2f;PD%.2f,%.2f;PU;", double(x1), double(y1), double(x2), double(y2));
}
void hpgl_move_pen_down(std::FILE* f, float x, float y) { putf(f, "PU;PA%.2f,%.2f;PD;", double(x), double(y)); }
void hpgl_draw_to(std::FILE* f, float x, float y) { putf(f, "PD%.2f,%.2f;\n", double(x), double(y)); }
void hpgl_wedge(std::FILE* f, float x, float y, float r) {
    putf(f, "PA%.2f,%.2f;WG%.2f,0,360,5;\n", double(x), double(y), double(r));
}
void hpgl_circle(std::FILE* f, float x, float y, float r) {
    putf(f, "PA%.2f,%.2f;CI%.2f,5;\n", double(x), double(y), double(r));
}
void hpgl_polygon_first(std::FILE* f, float x, float y) { putf(f, "PA%f,%f;PM0;PD;\n", double(x), double(y)); }
void hpgl_polygon_vertex(std::FILE* f, float x, float y) { putf(f, "PA%f,%f;\n", double(x), double(y)); }
void hpgl_polygon_close(std::FILE* f) { put(f, "PM2;"); }
void hpgl_edge_polygon(std::FILE* f) { put(f, "EP;"); }
void hpgl_fill_polygon(std::FILE* f) { put(f, "FP;"); }

void hpgl_label_direction(std::FILE* f, float run, float rise) { putf(f, "DI%f,%f;", double(run), double(rise)); }
void hpgl_pen_up_to(std::FILE* f, float x, float y) { putf(f, "PU%f,%f;", double(x), double(y)); }
void hpgl_label_origin(std::FILE* f, int origin) { putf(f, "LO%d;", origin); }
void hpgl_character_plot(std::FILE* f, float dx, float dy) { putf(f, "CP%f,%f;", double(dx), double(dy)); }
void hpgl_label(std::FILE* f, const std::string& text) {
    if (!f) return;
    std::fputs("LB", f);
    put_label_text(f, text);
}
void hpgl_label_at(std::FILE* f, float x, float y, const std::string& text) {
    if (!f) return;
    std::fprintf(f, "\nPU%.2f,%.2f;LB", double(x), double(y));
    put_label_text(f, text);
}

void hpgl_initialize(std::FILE* f) { put(f, "IN;"); }
void hpgl_pen1_horizontal(std::FILE* f) { put(f, "SP1;DI1,0;"); }
void hpgl_scale_screen(std::FILE* f, float w, float h) {
    putf(f, "\nSC%.0f,%.0f,%.0f,%.0f;", 0.0, double(w), double(h), 0.0);
}
void hpgl_line_type_dashed(std::FILE* f) { put(f, "LT2;"); }
void hpgl_line_type_solid(std::FILE* f) { put(f, "LT;"); }
void hpgl_trace_start(std::FILE* f, float x, float y) { putf(f, "\nPU%.2f,%.2f;PD", double(x), double(y)); }
void hpgl_trace_point(std::FILE* f, float x, float y) { putf(f, "%.2f,%.2f,", double(x), double(y)); }
void hpgl_trace_break(std::FILE* f, float x, float y) { putf(f, ";\nPD%.2f,%.2f,", double(x), double(y)); }
void hpgl_trace_end(std::FILE* f) { put(f, ";"); }

void hpgl_rotated_init(std::FILE* f) { put(f, "IN;RO90;SP1;SI0.15,0.21;\n"); }
void hpgl_segment0(std::FILE* f, float x1, float y1, float x2, float y2) {
    putf(f, "PU%.0f,%.0f;PD%.0f,%.0f;\n", double(x1), double(y1), double(x2), double(y2));
}
void hpgl_label_at0(std::FILE* f, float x, float y, const std::string& text) {
    if (!f) return;
    std::fprintf(f, "PU%.0f,%.0f;LB", double(x), double(y));
    put_label_text(f, text);
    std::fputc('\n', f);
}
void hpgl_pen_down_at0(std::FILE* f, float x, float y) { putf(f, "PU%.0f,%.0f;PD", double(x), double(y)); }
void hpgl_batch_point0(std::FILE* f, int& pairs, float x, float y) {
    if (pairs > 10) {
        putf(f, "%.0f,%.0f;\nPD", double(x), double(y));
        pairs = 0;
    } else {
        putf(f, "%.0f,%.0f,", double(x), double(y));
        ++pairs;
    }
}
void hpgl_batch_end0(std::FILE* f) { put(f, ";\n"); }

}  // namespace plot

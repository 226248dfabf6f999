// The HP-GL and PCL command strings of the plotter streams, one small writer
// per command form, so that every plot stream of the system writes exactly the
// same text. Each writes to the given stream and does nothing when it is null.
// ESC is the character 27; labels end with ETX, the character 3.
#pragma once
#include <cstdio>
#include <string>

namespace plot {

constexpr char hpgl_esc = 27;
constexpr char hpgl_etx = 3;

// PCL wrappers.
void pcl_reset_enter_hpgl2(std::FILE* f);  // ESC "E" ESC "&l1O" ESC "%1B\n"
void pcl_leave_hpgl2_eject(std::FILE* f);  // ESC "%1A" ESC "E"
void pcl_landscape(std::FILE* f);          // ESC "&l1O"
void pcl_enter_hpgl2(std::FILE* f);        // ESC "%0B"
void pcl_leave_hpgl2(std::FILE* f);        // ESC "%0A"
void pcl_reset(std::FILE* f);              // ESC "E"

// Plot device layer preamble and attributes.
void hpgl_device_init(std::FILE* f, float maxx, float maxy);  // "IN;DI1,0;SP1;FT1;PW0.2;\nSC0,maxx,maxy,0;"
void hpgl_default_font(std::FILE* f);                         // "SD1,21,2,1,4,14,5,0,6,0,7,4148;SS;LA2,4;"
void hpgl_font_points(std::FILE* f, float pts);               // "SD1,21,2,1,4,%f,6,0,7,4148;SS;\n"
void hpgl_pen_width(std::FILE* f, float mm);                  // "PW%f;\n"
void hpgl_select_pen(std::FILE* f, int pen);                  // "SP%d;"
void hpgl_select_pen_nl(std::FILE* f, int pen);               // "SP%d;\n"
void hpgl_transparency(std::FILE* f, int on);                 // "TR1;\n" or "TR0;\n"
void hpgl_shading(std::FILE* f, int percent);                 // "FT10,%d;\n"

// Drawing with two decimals (screen coordinates as user units).
void hpgl_segment(std::FILE* f, float x1, float y1, float x2, float y2);  // "\nPU%.2f,%.2f;PD%.2f,%.2f;PU;"
void hpgl_move_pen_down(std::FILE* f, float x, float y);                  // "PU;PA%.2f,%.2f;PD;"
void hpgl_draw_to(std::FILE* f, float x, float y);                        // "PD%.2f,%.2f;\n"
void hpgl_wedge(std::FILE* f, float x, float y, float r);                 // "PA%.2f,%.2f;WG%.2f,0,360,5;\n"
void hpgl_circle(std::FILE* f, float x, float y, float r);                // "PA%.2f,%.2f;CI%.2f,5;\n"
void hpgl_polygon_first(std::FILE* f, float x, float y);                  // "PA%f,%f;PM0;PD;\n"
void hpgl_polygon_vertex(std::FILE* f, float x, float y);                 // "PA%f,%f;\n"
void hpgl_polygon_close(std::FILE* f);                                    // "PM2;"
void hpgl_edge_polygon(std::FILE* f);                                     // "EP;"
void hpgl_fill_polygon(std::FILE* f);                                     // "FP;"

// Labels. Their text goes through hpgl_label_text: a control character in
// it (an ETX would end the label and let the rest be read as plotter or
// printer commands) is never written.
std::string hpgl_label_text(const std::string& text);                         // characters below 32, and 127, as blanks
void hpgl_label_direction(std::FILE* f, float run, float rise);               // "DI%f,%f;"
void hpgl_pen_up_to(std::FILE* f, float x, float y);                          // "PU%f,%f;"
void hpgl_label_origin(std::FILE* f, int origin);                             // "LO%d;"
void hpgl_character_plot(std::FILE* f, float dx, float dy);                   // "CP%f,%f;"
void hpgl_label(std::FILE* f, const std::string& text);                       // "LB%s" ETX
void hpgl_label_at(std::FILE* f, float x, float y, const std::string& text);  // "\nPU%.2f,%.2f;LB%s" ETX

// Voltage-clamp run screen copy.
void hpgl_initialize(std::FILE* f);                      // "IN;"
void hpgl_pen1_horizontal(std::FILE* f);                 // "SP1;DI1,0;"
void hpgl_scale_screen(std::FILE* f, float w, float h);  // "\nSC0,w,h,0;" with "%.0f"
void hpgl_line_type_dashed(std::FILE* f);                // "LT2;"
void hpgl_line_type_solid(std::FILE* f);                 // "LT;"
void hpgl_trace_start(std::FILE* f, float x, float y);   // "\nPU%.2f,%.2f;PD"
void hpgl_trace_point(std::FILE* f, float x, float y);   // "%.2f,%.2f,"
void hpgl_trace_break(std::FILE* f, float x, float y);   // ";\nPD%.2f,%.2f,"
void hpgl_trace_end(std::FILE* f);                       // ";"

// Current-clamp plotter output (whole plotter units, "%.0f").
void hpgl_rotated_init(std::FILE* f);                                          // "IN;RO90;SP1;SI0.15,0.21;\n"
void hpgl_segment0(std::FILE* f, float x1, float y1, float x2, float y2);      // "PU%.0f,%.0f;PD%.0f,%.0f;\n"
void hpgl_label_at0(std::FILE* f, float x, float y, const std::string& text);  // "PU%.0f,%.0f;LB%s" ETX "\n"
void hpgl_pen_down_at0(std::FILE* f, float x, float y);                        // "PU%.0f,%.0f;PD"
// One point of a batched pen-down command: "%.0f,%.0f," while pairs is at
// most 10 (then pairs is increased), otherwise "%.0f,%.0f;\nPD", which closes
// the command and opens the next, and pairs becomes 0. So each command takes
// 11 points ending in a comma and the 12th point closes it.
void hpgl_batch_point0(std::FILE* f, int& pairs, float x, float y);
void hpgl_batch_end0(std::FILE* f);  // ";\n"

}  // namespace plot

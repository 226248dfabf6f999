// The drawing operations of the current graphics picture.
//
// Every drawing call on the graphics screen is also recorded here, with the
// attributes it was drawn with, from the last clear (initgraph, cleardevice,
// a switch of video mode) on. The pixels stay the picture as shown; the list
// says how it was drawn, so that a picture can be replayed as vectors (lines
// as lines, labels as text) or its text found by a renderer that shows
// characters as characters.
//
// Recording is cheap: a line that continues a recent one in the same style
// extends it (a trace drawn a segment per step is one polyline),
// adjacent pixel writes of one colour and operation become one run, an
// exclusive-or operation that repeats a recent identical one removes it (the
// two cancel on the screen too), and an opaque full-screen fill drops what it
// covers. The list is bounded: past display_list_capacity bytes it stops
// recording and says that the picture is complete only as pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct coloured_line;  // graphics.h

enum class draw_kind : std::uint8_t {
    polyline,        // line, lineto, drawpoly: the points joined in order; x2, y2 the last point
    rectangle,       // outline of x, y .. x2, y2 (corners in any order)
    bar,             // filled x, y .. x2, y2 without outline, in fill
    polygon,         // fillpoly: the points' closed polygon filled in fill, outlined in colour
    arc,             // ellipse: centre x, y, radii x2, y2, start_angle .. end_angle degrees
    filled_ellipse,  // fillellipse (fill, then outline in colour); circle is an arc of 0..360
    pixel_run,       // pixels x .. x2 of row y combined by raster operation `mode` with colour
    text,            // outtextxy in the 8 x 8 font: anchor x, y, size, direction, justification
    cell_blank,      // BIOS blank of character cells x, y .. x2, y2 (columns, rows) in fill
    cell_text,       // BIOS characters in the 8 x 14 font from cell x, y (column, row) rightwards
};

// Ellipse radii are stored as given (their magnitudes are drawn); a circle's
// vertical radius is already the squashed one of the screen's tall pixels.
struct draw_op {
    draw_kind kind;
    std::uint8_t colour = 15;     // line, outline, text or pixel value 0..15
    std::uint8_t fill = 0;        // pixel value of fills; background of opaque cell text
    std::uint8_t line_style = 0;  // SOLID_LINE .. USERBIT_LINE
    std::uint8_t thickness = 1;   // NORM_WIDTH or THICK_WIDTH
    // Lines: COPY_PUT or XOR_PUT. Pixel runs: op_replace, op_and, op_or or
    // op_xor. Cell text: COPY_PUT (glyph over what is there), XOR_PUT (glyph
    // by exclusive or), or opaque (glyph in colour on a cell of fill).
    std::uint8_t mode = 0;
    std::uint16_t line_pattern = 0xFFFF;  // bit 15 is the first pixel of a line
    std::uint8_t text_direction = 0;      // HORIZ_DIR or VERT_DIR
    std::uint8_t text_size = 1;           // 1..10
    std::uint8_t text_horizontal = 0;     // LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT
    std::uint8_t text_vertical = 2;       // BOTTOM_TEXT, CENTER_TEXT, TOP_TEXT
    int x = 0, y = 0, x2 = 0, y2 = 0;
    int start_angle = 0, end_angle = 360;
    std::uint32_t first = 0, count = 0;  // the op's path and its points, or its text characters
};

// mode of an opaque cell_text op.
constexpr std::uint8_t cell_text_opaque = 2;

struct draw_point {
    int x, y;
};

// Size limit of the list (operations, points and text together).
constexpr std::size_t display_list_capacity = 16u << 20;

// The operations since the last clear, oldest first.
std::span<const draw_op> display_ops();
std::span<const draw_point> display_points(const draw_op& op);  // polyline, polygon
std::string_view display_text(const draw_op& op);               // text, cell_text (CP437)
// The text and cell_text operations of the list, oldest first, with their
// characters (valid until the next drawing call or reading of the list):
// what a renderer that shows characters as characters needs, without the
// lines still to be recorded.
struct picture_text {
    draw_op op;
    std::string_view chars;  // CP437
};
std::vector<picture_text> display_texts();
// False when something was drawn that the list could not keep: the pixels
// are then the only complete picture.
bool display_list_complete();
std::size_t display_list_bytes();

// Recording, for the graphics layer. Every function takes effect only while
// graphics are open.
namespace display_list {
void clear();
// The whole list as it stands, and putting it back: for drawing that is
// undone pixel for pixel afterwards (a box shown over the picture and then
// removed), so that the list again says how the picture on screen was drawn.
struct saved_list {
    std::vector<draw_op> ops;
    std::vector<std::vector<draw_point>> paths;
    std::size_t path_bytes = 0;
    std::string text;
    bool complete = true;
};
saved_list save();
void restore(saved_list saved);
void add_line(long long x1, long long y1, long long x2, long long y2);  // in the current attributes
// Lines drawn by draw_lines in copy mode, solid and thin, in the current
// style and each in its colour, all ends on the screen, as add_line for each
// with the colour set would record them. draw_lines packs each line as it
// draws it (packed_plain_line) into room the list gives (plain_line_room),
// then adds the first `count` of that room (add_packed_plain_lines): the
// lines are written once, where they are kept.
constexpr std::uint64_t packed_plain_line(std::uint64_t x1, std::uint64_t y1, std::uint64_t x2, std::uint64_t y2,
                                          std::uint64_t colour) {
    // Ten bits for x, nine for y: both ends lie on the screen; four for the colour.
    return x1 | y1 << 10 | x2 << 19 | y2 << 29 | colour << 38;
}
std::uint64_t* plain_line_room(std::size_t count);
void add_packed_plain_lines(std::size_t count);
// The same for `count` columns of draw_trace_columns in the two colours,
// packed into `words` words of that room (gfx::column_packer), `lines` lines
// in all, recorded as those lines would be.
void add_packed_trace_columns(std::size_t count, std::size_t lines, std::size_t words, int v_colour, int i_colour);
void add_polyline(int n, const int* points);
void add_rectangle(int left, int top, int right, int bottom);
void add_bar(int left, int top, int right, int bottom);
void add_polygon(int n, const int* points);
void add_ellipse(int x, int y, int start_angle, int end_angle, int xradius, int yradius, bool filled);
void add_pixel(int x, int y, int colour, int op);
void add_text(int x, int y, std::string_view text);
void add_cell_blank(int top, int left, int bottom, int right, int colour);
void add_cell_char(int column, int row, std::uint8_t character, int colour, bool exclusive_or);
}  // namespace display_list

}  // namespace platform

// The graphics screen and the drawing operations the programs use.
//
// 640 x 350 pixels of 16 colours (EGA mode 16). Pixels hold palette indices;
// palette entry 0 is the background colour (setbkcolor changes that entry).
// Every operation clips to the screen and is safe for any coordinate: callers
// that compute coordinates in floating point convert them with pixel_coord,
// which never invokes undefined behaviour for NaN, infinities or 1e30.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

constexpr int graphics_width = 640;
constexpr int graphics_height = 350;

// Driver and mode codes for initgraph.
constexpr int DETECT = 0;
constexpr int EGA = 3;
constexpr int EGAHI = 1;

// Result codes of graphresult.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grFileNotFound = -3;
constexpr int grInvalidDriver = -4;
constexpr int grNoLoadMem = -5;
constexpr int grInvalidMode = -10;
constexpr int grError = -11;

// Line styles (setlinestyle).
constexpr int SOLID_LINE = 0;
constexpr int DOTTED_LINE = 1;
constexpr int CENTER_LINE = 2;
constexpr int DASHED_LINE = 3;
constexpr int USERBIT_LINE = 4;
constexpr int NORM_WIDTH = 1;
constexpr int THICK_WIDTH = 3;

// Write modes (setwritemode): lines and outlines only.
constexpr int COPY_PUT = 0;
constexpr int XOR_PUT = 1;

// Fill patterns (setfillstyle).
constexpr int EMPTY_FILL = 0;
constexpr int SOLID_FILL = 1;

// Text (settextstyle, settextjustify).
constexpr int DEFAULT_FONT = 0;
constexpr int HORIZ_DIR = 0;
constexpr int VERT_DIR = 1;
constexpr int LEFT_TEXT = 0;
constexpr int CENTER_TEXT = 1;
constexpr int RIGHT_TEXT = 2;
constexpr int BOTTOM_TEXT = 0;
constexpr int TOP_TEXT = 2;

// Raster operations of put_pixel_op: the EGA function-select values.
constexpr int op_replace = 0;
constexpr int op_and = 8;
constexpr int op_or = 16;
constexpr int op_xor = 24;

// Convert a floating-point screen coordinate to int by truncation toward zero,
// saturating far outside the screen (NaN maps far outside too), so the result
// is always defined and clipping removes it. Inline: a run converts six
// coordinates per step.
inline int pixel_coord(double v) {
    // Far outside the screen but small enough that sums and differences of
    // two coordinates stay far from overflow.
    constexpr double limit = 1 << 28;
    if (v != v) return -(1 << 28);  // NaN
    if (v >= limit) return 1 << 28;
    if (v <= -limit) return -(1 << 28);
    return static_cast<int>(v);
}
// pixel_coord of a 32-bit value, the same number, by a clamp without
// branches where the processor has one (a run converts two coordinates a
// step): the lower limit first, which a NaN also gets.
inline int float_pixel_coord(float v) {
#if defined(__SSE2__)
    constexpr float limit = 1 << 28;
    __m128 x = _mm_max_ss(_mm_set_ss(v), _mm_set_ss(-limit));  // v unless below -limit or NaN
    x = _mm_min_ss(x, _mm_set_ss(limit));
    return _mm_cvttss_si32(x);
#else
    return pixel_coord(static_cast<double>(v));
#endif
}

// A count that grows with every operation that writes screen pixels: two
// equal readings mean that nothing was drawn in between. Inline: a run reads
// it at every step.
namespace gfx {
inline std::uint64_t pixel_writes = 0;  // written by the graphics layer only
}
inline std::uint64_t screen_writes() { return gfx::pixel_writes; }

// Start graphics. driver DETECT picks EGA / EGAHI; on return driver and mode
// hold the chosen values, or driver holds a negative result code. The path is
// where drivers would be loaded from and is ignored. Switches the video mode
// to 16 and clears the screen to palette entry 0; resets every drawing
// attribute to its default (colour 15, solid line, copy mode, solid fill in
// 15, default font size 1 horizontal, left/top justification).
void initgraph(int& driver, int& mode, const std::string& path);
int graphresult();  // the last result code, then resets it to grOk
const char* grapherrormsg(int code);
// Back to the text mode that was active before initgraph. Does nothing when
// graphics are not open.
void closegraph();
bool graphics_open();

void cleardevice();  // every pixel to 0, current position to (0, 0)
int getmaxx();       // 639
int getmaxy();       // 349
int getmaxcolor();   // 15

void setbkcolor(int colour);  // palette entry 0 shows this colour (0..15)
int getbkcolor();
void setpalette(int index, int colour);
int palette_colour(int index);  // the colour (0..15) that a pixel value shows
void setcolor(int colour);
int getcolor();
void setlinestyle(int style, unsigned pattern, int thickness);
void setwritemode(int mode);
void setfillstyle(int pattern, int colour);

void line(int x1, int y1, int x2, int y2);  // both end points drawn
// A line in a colour of its own, for draw_lines.
struct coloured_line {
    int x1, y1, x2, y2;
    int colour;
};
// The lines in order, each drawn and recorded as setcolor(colour) and then
// line(x1, y1, x2, y2) would (the colour stays that of the last line), in
// one call: a run hands its traces' segments over a few dozen at a time, and
// the usual ones (solid, thin, copied, on the screen) are drawn without the
// set-up of a call each.
void draw_lines(const coloured_line* lines, std::size_t count);
// One pixel column of a run's two traces and the step into the next: the
// lines draw_lines would be given for it, in this order:
//   when held: (x, v_lo)-(x, v_hi) and (x, i_lo)-(x, i_hi), the runs of the
//   samples within the column;
//   then (x, v_end)-(x_next, v_next) and (x, i_end)-(x_next, i_next).
// The potential's lines are in one colour, the current's in another.
struct trace_column {
    int x, v_lo, v_hi, i_lo, i_hi;
    int v_end, i_end;
    int x_next, v_next, i_next;
    bool held;
};
// The columns' lines drawn and recorded exactly as draw_lines would draw
// and record them, without writing each line out: a run's traces are a few
// hundred such columns a sweep.
void draw_trace_columns(const trace_column* columns, std::size_t count, int v_colour, int i_colour);
// draw_lines as one line() call after another (off by default), for
// comparing what the two draw and record; draw_trace_columns then gives
// draw_lines every line.
void draw_lines_one_by_one(bool on);
void moveto(int x, int y);
void lineto(int x, int y);
// line() and lineto() leave out a copy-mode line that would change no pixel
// because it repeats a recent one (on by default). Off draws every line, for
// comparing the screens.
void leave_out_repeated_lines(bool on);
int getx();
int gety();
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);  // filled, no outline
// points: n pairs (x, y). drawpoly draws n - 1 segments; fillpoly fills and
// outlines the closed polygon.
void drawpoly(int n, const int* points);
void fillpoly(int n, const int* points);
// Angles in degrees counter-clockwise from 3 o'clock.
void ellipse(int x, int y, int start_angle, int end_angle, int xradius, int yradius);
void fillellipse(int x, int y, int xradius, int yradius);
void circle(int x, int y, int radius);

// Default 8 x 8 font, scaled by charsize (1..10), horizontal or rotated a
// quarter turn counter-clockwise (VERT_DIR).
void settextstyle(int font, int direction, int charsize);
void settextjustify(int horizontal, int vertical);
void outtextxy(int x, int y, const std::string& text);
void outtext(const std::string& text);  // at the current position
int textwidth(const std::string& text);
int textheight(const std::string& text);

void putpixel(int x, int y, int colour);
int getpixel(int x, int y);
// One pixel combined with a raster operation (op_replace, op_and, op_or,
// op_xor). Nothing happens outside the screen.
void put_pixel_op(int x, int y, int colour, int op);

// The screen as 640 x 350 palette indices, row by row (for front-ends and
// tests).
const std::uint8_t* graphics_pixels();

}  // namespace platform

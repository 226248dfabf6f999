// Plot device layer: every drawing call goes to the graphics screen and, at
// the same time, to an HP-GL plotter stream (while plottingon is non-zero) and
// to the CGM metafile (while cgmon is non-zero).
//
// Coordinates:
// - screen: pixels, origin top left, y down, 0..maxx and 0..maxy;
// - world: the data units of the current graph, drawn at
//   (x * xscale + xoffset, y * yscale + yoffset); on a logarithmic axis the
//   world value is the decimal logarithm of the data value;
// - HP-GL user units equal screen pixels (the initialisation sends
//   "SC0,maxx,maxy,0");
// - CGM VDC: x right, y up, (sx * 10200 / maxx + 100,
//   (maxy - sy) * 7600 / maxy + 100).
//
// Colours are the 16 PC palette indices; the plotter pen of colour c is c + 1.
#pragma once
#include <cstdio>
#include <string>

#include "plot/transform.h"

namespace plot {

// Device switches.
extern int plottingon;           // HP-GL output on [0]
extern std::FILE* plotterfile;   // HP-GL stream (a file or "LPT1")
extern int hpgl2;                // HP-GL/2 font, label origin, PCL wrapper [1]
extern char graphon;             // graphics started by this library [0]

// Screen limits (maxx, maxy) and world-to-screen transform (xscale, xoffset,
// yscale, yoffset) are in plot/transform.h.
extern char xmode, ymode;        // 'N' or 'M' linear, 'L' logarithmic

// Colours and fill.
extern int gbackground;          // [15]
extern int glinecolor;           // [0]
extern int gtextcolor;           // [0]
extern int gaxiscolor;           // [0]
extern int markercolor;          // [1]
extern int markernum;            // [0] shape (mod 10, by pairs) and fill (mod 2)
extern int markerempty;          // [1] transparency flag of markers
extern int gtransparent;         // [1]
extern int gfill;                // [0] 0 empty, 1 solid
extern int gfillcolor;           // [1]
extern int plottercoloron;       // [1] 0: plotter fills fully shaded

// Plot window as fractions of the screen; the vertical fractions count from
// the bottom of the screen.
extern float ulx, uly, lrx, lry; // [0.12, 0.98, 0.97, 0.12]
extern char lr;                  // ['L'] side of the y axis, 'L' or 'R'
extern char tb;                  // ['B'] side of the x axis, 'B' or top
extern int axeson;               // [1]

// Text state.
extern int plotcharsize;         // [1]
extern int plotchardirection;    // [0] quarter turns counter-clockwise
extern int plotcharvcenter;      // [0] 0 bottom, 1 centre, 2 top
extern int plotcharhcenter;      // [0] 0 left, 1 centre, 2 right

// Device control.
// Opens filename for writing in text mode as plotterfile and sets plottingon;
// ends the program through leave when it cannot be opened.
void plotteropen(const std::string& filename);
// Clears plottingon, writes the PCL trailer when hpgl2 and closes the stream:
// "" when every byte reached the file, else the system's text of the failure.
std::string plotterclose();
void clearxy();
void closexy();
// Starts graphics when the display is in a text mode, sets the background,
// maxx, maxy and graphon, and writes the HP-GL preamble when plottingon.
// gen_axis_scale calls it while graphon is 0.
void init_plot_devices();
// The pen cache of setcolorplot: -1 means no pen selected on the stream yet.
void reset_pen_cache();

// Attributes.
void setcolorplot(int color);
void setfillstyleplot(int fill, int color, int transparent);
void settextstyleplot(int font, int direction, float charsize);
void settextjustifyplot(int horiz, int vert);
void setcgmjustify(int horiz, int vert);
void textheightplot(float pts);
void linewidthplot(float mm);

// Drawing. "sc" variants and the move/line/poly operations take world
// coordinates; lineplot and outtextxyplot take screen coordinates.
void lineplot(float x1, float y1, float x2, float y2);
void lineplotsc(float x1, float y1, float x2, float y2);
void outtextxyplot(float x1, float y1, const std::string& message);
void outtextxyplotsc(float x1, float y1, const std::string& message);
void movetoplot(float x, float y);
void linetoplot(float x, float y);
void polylineplot(const float* x, const float* y, int n);
// Centre in world coordinates, radius in screen pixels.
void ellipseplot(float x1, float y1, float r1);
void polygonplot(int n, const float* x, const float* y);
void barplot(float left, float top, float right, float bottom);

// World <-> screen and screen -> VDC.
float screenx(float x);
float screeny(float y);
float metax2(float x);
float metay2(float y);

}  // namespace plot

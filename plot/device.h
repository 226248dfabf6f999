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

// The device state, in four records. The defaults are in brackets.

// Device switches and the kind of each axis.
struct device_switches {
    int plottingon = 0;                // HP-GL output on [0]
    std::FILE* plotterfile = nullptr;  // HP-GL stream (a file or "LPT1")
    int hpgl2 = 1;                     // HP-GL/2 font, label origin, PCL wrapper [1]
    char graphon = 0;                  // graphics started by this library [0]
    char xmode = 'N', ymode = 'N';     // 'N' or 'M' linear, 'L' logarithmic
};
extern device_switches device;
// Screen limits (maxx, maxy) and the world-to-screen transform (xscale,
// xoffset, yscale, yoffset) are the record world of plot/transform.h.

// Colours and fill.
struct colour_state {
    int gbackground = 15;    // [15]
    int glinecolor = 0;      // [0]
    int gtextcolor = 0;      // [0]
    int gaxiscolor = 0;      // [0]
    int markercolor = 1;     // [1]
    int markernum = 0;       // [0] shape (mod 10, by pairs) and fill (mod 2)
    int markerempty = 1;     // [1] transparency flag of markers
    int gtransparent = 1;    // [1]
    int gfill = 0;           // [0] 0 empty, 1 solid
    int gfillcolor = 1;      // [1]
    int plottercoloron = 1;  // [1] 0: plotter fills fully shaded
};
extern colour_state colours;

// Plot window as fractions of the screen; the vertical fractions count from
// the bottom of the screen.
struct plot_frame {
    float ulx = 0.12f, uly = 0.98f, lrx = 0.97f, lry = 0.12f;
    char lr = 'L';  // side of the y axis, 'L' or 'R'
    char tb = 'B';  // side of the x axis, 'B' or top
    int axeson = 1;
};
extern plot_frame frame;

// Text state.
struct text_state {
    int plotcharsize = 1;
    int plotchardirection = 0;  // quarter turns counter-clockwise
    int plotcharvcenter = 0;    // 0 bottom, 1 centre, 2 top
    int plotcharhcenter = 0;    // 0 left, 1 centre, 2 right
};
extern text_state text_style;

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

// CGM metafile writer: the binary encoding of ISO 8632-3, big-endian 16-bit
// words, one picture per metafile.
//
// Element header: class in bits 15-12, identifier in bits 11-5, parameter
// length in bytes in bits 4-0 (0..30; 31 marks the long form, whose second
// word holds the partition flag in bit 15 and the length in bits 14-0; a
// list beyond 32767 bytes is split into partitions, each after a length word
// whose flag is set on all but the last). The length counts the parameter bytes
// only: a list of odd length is followed by a zero pad byte outside the count,
// as the encoding requires (so BEGIN METAFILE "vchh.cgm" has length 9 and
// header word 0029). VDC are 16-bit integers in the extent (0, 0)-(10200,
// 7600).
//
// When the file could not be created (cgmfileptr null) every writer writes
// nothing.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace plot {

struct metafile_state {
    std::FILE* cgmfileptr = nullptr;
    int cgmon = 0;         // [0] set by cgmopen, cleared by cgmclose
    int cgmpendown = 0;    // [0] an open polyline is being written
    int cgmpolycount = 0;  // [0] parameter bytes of the open polyline
    long cgmfilepos = 0;   // file position of the open polyline's header
    // [0] 0: black and white on the white page: the screen background colour
    // (cgmpaper) is written white and every other colour black (with the
    // initial background 15 that is: white stays white, all else is black).
    int cgmcoloron = 0;
    int cgmpaper = 15;  // [15] the screen background colour, set by cgmopen
};
extern metafile_state metafile;

// Longest texts and polylines the writer takes in one element; longer texts
// are cut, longer polylines (open ones and cgmpolyline alike) continue in a
// new POLYLINE element that starts at the last point. Other elements beyond
// 32767 parameter bytes (a POLYGON of more than 8191 points) are written in
// partitions.
constexpr int cgm_max_record_string = 48;
constexpr int cgm_max_text = 98;
constexpr int cgm_max_polyline_points = 8191;

// Element writing.
void swpint(std::int16_t val);
// n > 0 or n < -1: |n| 16-bit values; n = 0: no parameters.
void cgmwriterecord(int clss, int id, const std::int16_t* parms, int n);
// The string form (n = -1): a plain text written as one string parameter, or
// with a negative id (identifier -id) bytes that already hold their own count
// bytes, written one for one.
void cgmwriterecord(int clss, int id, const std::string& text);
// n points; sc non-zero maps each with metax/metay, else truncates.
void cgmwriterecordxy(int clss, int id, const float* x, const float* y, int n, int sc);
float metax(float x);
float metay(float y);
// A VDC value as written: truncated toward zero and saturated to 16 bits; NaN
// goes far outside the picture.
std::int16_t cgmvdc(double v);

// Primitives.
void cgmpoly(const float* x, const float* y, int n, int type, int sc);
void cgmpolyline(const float* x, const float* y, int n, int sc);
void cgmpolygon(const float* x, const float* y, int n, int sc);
void cgmpolylinescaled(const float* x, const float* y, int n);
void cgmtext(int x, int y, const std::string& txt);            // VDC
void cgmtextscaled(float x, float y, const std::string& txt);  // world
void cgmcircle(float x, float y, float radius);                // world centre, VDC radius
void cgmrectangle(float x1, float y1, float x2, float y2);     // world
void cgmmoveto(float x, float y);                              // world; opens a POLYLINE
void cgmlineto(float x, float y);                              // world; extends it
// Writes the header of the open polyline in place (no-op when none is open).
void cgmfinishpolyline();

// Attributes.
void cgmtextheight(int ht);
void cgmtextfont(int font);
void cgmtextindex(int index);
void cgmtextangle(float angle);  // degrees
void cgmtextjust(int horiz, int vert);
void cgminteriorstyle(int style);
void cgmcolorindex(int index, int type);
void cgmfillcolorindex(int color);
void cgmlinecolorindex(int color);
void cgmedgecolorindex(int color);
void cgmtextcolorindex(int color);
void cgmfillcolor(int r, int g, int b);
void cgmlinecolor(int r, int g, int b);
void cgmtextcolor(int r, int g, int b);
// The RGB triple that cgmcolorindex writes for an index: the colour table
// (index mod 16) while cgmcoloron is set; else white for the background
// colour cgmpaper and black for any other.
void cgmcolorrgb(int index, int& r, int& g, int& b);

// File and picture. background is the screen's background colour, the
// paper of a black-and-white metafile. cgmopen returns false (and leaves
// cgmon 0) when the file cannot be created.
bool cgmopen(const std::string& name, int background);
void cgmbeginpicture(const std::string& pic);
void cgmendpicture();
// Ends the picture and closes the file: "" when every byte reached it, else
// the system's text of the failure ("No space left on device").
std::string cgmclose();

}  // namespace plot

#include "plot/cgm.h"

#include "platform/textfile.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "plot/transform.h"

namespace plot {

metafile_state metafile;

namespace {

// Largest parameter length one length word can hold, and the partition size
// used beyond it: a multiple of 4, so no point or word is split.
constexpr int max_partition = 32767;
constexpr int partition_bytes = 32764;

// VDC of the open polyline's last point, where a polyline that outgrows one
// element continues.
std::int16_t last_x = 0, last_y = 0;

std::int16_t vdc(double v) { return cgmvdc(v); }

std::uint16_t header_word(int clss, int id, int len) {
    return static_cast<std::uint16_t>(((clss & 0xF) << 12) | ((std::abs(id) & 0x7F) << 5) | (len & 0x1F));
}

void put_word(std::uint16_t w) { swpint(static_cast<std::int16_t>(w)); }

void put_byte(unsigned char b) {
    if (metafile.cgmfileptr) std::fputc(b, metafile.cgmfileptr);
}

// Header of an element with a parameter list of `length` bytes: the short
// form up to 30 bytes, else the long form, whose first length word carries
// the partition flag when the list does not fit one partition.
void put_header(int clss, int id, int length) {
    if (length <= 30) {
        put_word(header_word(clss, id, length));
        return;
    }
    put_word(header_word(clss, id, 31));
    if (length <= max_partition) {
        put_word(static_cast<std::uint16_t>(length));
    } else {
        put_word(static_cast<std::uint16_t>(0x8000 | partition_bytes));
    }
}

// The parameter bytes of an element after its header, with the length word
// of every further partition at its place; every partition but the last has
// an even length.
void put_parameters(int length, const std::vector<unsigned char>& bytes) {
    int written = 0;
    int in_partition = length <= max_partition ? length : partition_bytes;
    for (unsigned char b : bytes) {
        if (in_partition == 0) {
            int rest = length - written;
            if (rest > max_partition) {
                put_word(static_cast<std::uint16_t>(0x8000 | partition_bytes));
                in_partition = partition_bytes;
            } else {
                put_word(static_cast<std::uint16_t>(rest));
                in_partition = rest;
            }
        }
        put_byte(b);
        ++written;
        --in_partition;
    }
}

// One whole element. The length counts the parameter bytes only; an odd list
// is followed by a zero pad byte outside the count, so that every element
// starts on a word boundary.
void put_element(int clss, int id, const std::vector<unsigned char>& bytes) {
    int length = static_cast<int>(bytes.size());
    put_header(clss, id, length);
    put_parameters(length, bytes);
    if (length % 2) put_byte(0);
}

void append_word(std::vector<unsigned char>& bytes, int v) {
    auto w = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    bytes.push_back(static_cast<unsigned char>(w >> 8));
    bytes.push_back(static_cast<unsigned char>(w & 0xFF));
}

// A string parameter: count byte, then the characters.
void append_string(std::vector<unsigned char>& bytes, const std::string& s) {
    bytes.push_back(static_cast<unsigned char>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
}

void write_words(int clss, int id, std::initializer_list<int> words) {
    cgmfinishpolyline();
    std::vector<unsigned char> bytes;
    for (int w : words) append_word(bytes, w);
    put_element(clss, id, bytes);
}

struct rgb {
    int r, g, b;
};
constexpr rgb colour_table[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},     {0, 255, 255},   {255, 0, 0},     {255, 0, 255},
    {153, 102, 41},  {204, 204, 204}, {128, 128, 128}, {204, 204, 255}, {204, 255, 204}, {204, 255, 255},
    {255, 204, 204}, {255, 204, 255}, {255, 255, 0},   {255, 255, 255},
};

// Class and identifier pairs declared in the METAFILE ELEMENT LIST.
constexpr int element_list[45][2] = {
    {0, 1},  {0, 2},  {0, 3},  {0, 4},  {0, 5},  {1, 1},  {1, 2},  {1, 3},  {1, 4},  {1, 5}, {1, 6},  {1, 7},
    {1, 10}, {1, 11}, {1, 13}, {2, 1},  {2, 2},  {2, 3},  {2, 5},  {2, 6},  {2, 7},  {3, 1}, {3, 2},  {4, 1},
    {4, 4},  {4, 7},  {4, 11}, {4, 12}, {5, 2},  {5, 3},  {5, 4},  {5, 6},  {5, 7},  {5, 8}, {5, 10}, {5, 14},
    {5, 15}, {5, 16}, {5, 18}, {5, 22}, {5, 23}, {5, 27}, {5, 28}, {5, 29}, {5, 30},
};

}  // namespace

std::int16_t cgmvdc(double v) {
    if (std::isnan(v)) return INT16_MIN;
    if (v >= 32767.0) return INT16_MAX;
    if (v <= -32768.0) return INT16_MIN;
    return static_cast<std::int16_t>(v);
}

void swpint(std::int16_t val) {
    if (!metafile.cgmfileptr) return;
    auto w = static_cast<std::uint16_t>(val);
    std::fputc(w >> 8, metafile.cgmfileptr);
    std::fputc(w & 0xFF, metafile.cgmfileptr);
}

float metax(float x) {
    return static_cast<float>((double(world.xscale) * x + world.xoffset) * 10200.0 / world.maxx + 100.0);
}

float metay(float y) {
    return static_cast<float>((world.maxy - (double(y) * world.yscale + world.yoffset)) * 7600.0 / world.maxy + 100.0);
}

void cgmfinishpolyline() {
    if (!metafile.cgmpendown) return;
    metafile.cgmpendown = 0;
    if (!metafile.cgmfileptr) return;
    long end = std::ftell(metafile.cgmfileptr);
    std::fseek(metafile.cgmfileptr, metafile.cgmfilepos, SEEK_SET);
    put_word(header_word(4, 1, 31));
    put_word(static_cast<std::uint16_t>(metafile.cgmpolycount));
    std::fseek(metafile.cgmfileptr, end, SEEK_SET);
}

void cgmwriterecord(int clss, int id, const std::int16_t* parms, int n) {
    cgmfinishpolyline();
    int count = std::abs(n);
    std::vector<unsigned char> bytes;
    bytes.reserve(2 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) append_word(bytes, parms[i]);
    put_element(clss, id, bytes);
}

void cgmwriterecord(int clss, int id, const std::string& text) {
    cgmfinishpolyline();
    std::vector<unsigned char> bytes;
    if (id < 0) {
        bytes.assign(text.begin(), text.end());
    } else {
        append_string(bytes, text.substr(0, cgm_max_record_string));
    }
    put_element(clss, id, bytes);
}

void cgmwriterecordxy(int clss, int id, const float* x, const float* y, int n, int sc) {
    cgmfinishpolyline();
    if (n < 0) n = 0;
    std::vector<unsigned char> bytes;
    bytes.reserve(4 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        append_word(bytes, sc ? vdc(metax(x[i])) : vdc(x[i]));
        append_word(bytes, sc ? vdc(metay(y[i])) : vdc(y[i]));
    }
    put_element(clss, id, bytes);
}

void cgmpoly(const float* x, const float* y, int n, int type, int sc) {
    // A polyline longer than one length word holds is written as consecutive
    // POLYLINE elements, each starting at the last point of the one before:
    // the same line, without the partitions that some readers cannot take.
    // A polygon cannot be cut, so it keeps its partitions.
    if (type == 1) {
        while (n > cgm_max_polyline_points) {
            cgmwriterecordxy(4, 1, x, y, cgm_max_polyline_points, sc);
            x += cgm_max_polyline_points - 1;
            y += cgm_max_polyline_points - 1;
            n -= cgm_max_polyline_points - 1;
        }
    }
    cgmwriterecordxy(4, type, x, y, n, sc);
}
void cgmpolyline(const float* x, const float* y, int n, int sc) { cgmpoly(x, y, n, 1, sc); }
void cgmpolygon(const float* x, const float* y, int n, int sc) { cgmpoly(x, y, n, 7, sc); }
void cgmpolylinescaled(const float* x, const float* y, int n) { cgmpolyline(x, y, n, 1); }

void cgmtext(int x, int y, const std::string& txt) {
    cgmfinishpolyline();
    std::vector<unsigned char> bytes;
    append_word(bytes, x);
    append_word(bytes, y);
    append_word(bytes, 1);  // final text
    append_string(bytes, txt.substr(0, cgm_max_text));
    put_element(4, 4, bytes);
}

void cgmtextscaled(float x, float y, const std::string& txt) { cgmtext(vdc(metax(x)), vdc(metay(y)), txt); }

void cgmcircle(float x, float y, float radius) { write_words(4, 12, {vdc(metax(x)), vdc(metay(y)), vdc(radius)}); }

void cgmrectangle(float x1, float y1, float x2, float y2) {
    write_words(4, 11, {vdc(metax(x1)), vdc(metay(y1)), vdc(metax(x2)), vdc(metay(y2))});
}

void cgmmoveto(float x, float y) {
    cgmfinishpolyline();
    if (!metafile.cgmfileptr) return;
    metafile.cgmfilepos = std::ftell(metafile.cgmfileptr);
    swpint(1);  // placeholders for the header and its length word
    swpint(2);
    last_x = vdc(metax(x));
    last_y = vdc(metay(y));
    swpint(last_x);
    swpint(last_y);
    metafile.cgmpolycount = 4;
    metafile.cgmpendown = 1;
}

void cgmlineto(float x, float y) {
    if (!metafile.cgmpendown) {
        cgmmoveto(x, y);
        return;
    }
    if (metafile.cgmpolycount / 4 >= cgm_max_polyline_points) {
        // The length word is full: continue in a new element from the last
        // point, so the line stays unbroken.
        std::int16_t px = last_x, py = last_y;
        cgmfinishpolyline();
        metafile.cgmfilepos = std::ftell(metafile.cgmfileptr);
        swpint(1);
        swpint(2);
        swpint(px);
        swpint(py);
        metafile.cgmpolycount = 4;
        metafile.cgmpendown = 1;
    }
    last_x = vdc(metax(x));
    last_y = vdc(metay(y));
    swpint(last_x);
    swpint(last_y);
    metafile.cgmpolycount += 4;
}

void cgmtextheight(int ht) { write_words(5, 15, {ht}); }
void cgmtextfont(int font) { write_words(5, 10, {font}); }
void cgmtextindex(int index) { write_words(5, 10, {index}); }

void cgmtextangle(float angle) {
    constexpr double degree = std::numbers::pi / 180.0;
    double a = double(angle) * degree;
    double up = (double(angle) + 90.0) * degree;
    auto scaled = [](double v) { return static_cast<int>(std::trunc(v * 1024.0)); };
    write_words(5, 16, {scaled(std::cos(up)), scaled(std::sin(up)), scaled(std::cos(a)), scaled(std::sin(a))});
}

void cgmtextjust(int horiz, int vert) { write_words(5, 18, {horiz, vert, 0, 0, 0, 0}); }
void cgminteriorstyle(int style) { write_words(5, 22, {style}); }

void cgmcolorrgb(int index, int& r, int& g, int& b) {
    const int i = ((index % 16) + 16) % 16;
    if (!metafile.cgmcoloron) {
        // Black and white on the white page: the screen's background colour
        // is the paper, every other colour is ink.
        r = g = b = i == ((metafile.cgmpaper % 16) + 16) % 16 ? 255 : 0;
        return;
    }
    r = colour_table[i].r;
    g = colour_table[i].g;
    b = colour_table[i].b;
}

void cgmcolorindex(int index, int type) {
    int r, g, b;
    cgmcolorrgb(index, r, g, b);
    write_words(5, type, {r, g, b});
}

void cgmfillcolorindex(int color) { cgmcolorindex(color, 23); }
void cgmlinecolorindex(int color) { cgmcolorindex(color, 4); }
void cgmedgecolorindex(int color) { cgmcolorindex(color, 29); }
void cgmtextcolorindex(int color) { cgmcolorindex(color, 14); }
void cgmfillcolor(int r, int g, int b) { write_words(5, 23, {r, g, b}); }
void cgmlinecolor(int r, int g, int b) { write_words(5, 4, {r, g, b}); }
void cgmtextcolor(int r, int g, int b) { write_words(5, 14, {r, g, b}); }

bool cgmopen(const std::string& name, int background) {
    if (metafile.cgmfileptr) cgmclose();
    metafile.cgmpaper = background;
    metafile.cgmfileptr = std::fopen(name.c_str(), "wb");
    if (!metafile.cgmfileptr) return false;
    metafile.cgmpendown = 0;
    metafile.cgmpolycount = 0;

    cgmwriterecord(0, 1, name);
    write_words(1, 1, {1});
    cgmwriterecord(1, 2, std::string("QXW CGM VER 1.0"));
    write_words(1, 3, {0});
    write_words(1, 4, {16});
    write_words(1, 5, {1, 16, 16});
    write_words(1, 6, {16});
    write_words(1, 7, {16});
    write_words(1, 10, {0, 0, 0, 255, 255, 255});
    std::vector<std::int16_t> list{45};
    for (const auto& e : element_list) {
        list.push_back(static_cast<std::int16_t>(e[0]));
        list.push_back(static_cast<std::int16_t>(e[1]));
    }
    cgmwriterecord(1, 11, list.data(), static_cast<int>(list.size()));
    cgmwriterecord(1, -13,
                   std::string("\x09"
                               "Helvetica"
                               "\x07"
                               "Tms Rmn"));

    cgmbeginpicture("picture a");
    metafile.cgmon = 1;
    return true;
}

void cgmbeginpicture(const std::string& pic) {
    cgmwriterecord(0, 3, pic);
    write_words(2, 1, {0, 0, 0});
    write_words(2, 2, {1});
    write_words(2, 3, {0});
    write_words(2, 5, {0});
    write_words(2, 6, {0, 0, 10200, 7600});
    write_words(2, 7, {255, 255, 255});
    write_words(0, 4, {});
    write_words(5, 2, {1});
    write_words(5, 3, {6});
    write_words(5, 28, {3});
    write_words(5, 27, {1});
    write_words(5, 30, {1});
    cgmlinecolor(0, 0, 0);
    cgmtextheight(194);
    cgmtextangle(0);
    cgmtextfont(1);
    write_words(5, 18, {1, 4, 0, 0, 0, 0});
}

void cgmendpicture() { write_words(0, 5, {}); }

std::string cgmclose() {
    cgmfinishpolyline();
    std::string why;
    if (metafile.cgmfileptr) {
        cgmendpicture();
        write_words(0, 2, {});
        platform::close_output(metafile.cgmfileptr, why);
        metafile.cgmfileptr = nullptr;
    }
    metafile.cgmon = 0;
    return why;
}

}  // namespace plot

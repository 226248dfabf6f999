// The graphics screen: start and close, attributes, palette and pixels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core.h"
#include "platform/display_list.h"
#include "platform/graphics_internal.h"
#include "platform/video.h"

namespace platform {

namespace {

std::uint8_t g_palette[16];
gfx::attributes& g_attr = gfx::g_attributes;
int g_result = grOk;
bool g_open = false;
int g_mode_before = mode_colour_text;

struct palette_init {
    palette_init() { core::reset_palette(); }
} g_palette_init;

constexpr std::uint16_t style_patterns[4] = {
    0xFFFF,  // SOLID_LINE
    0xCCCC,  // DOTTED_LINE: 2 on, 2 off
    0xFC78,  // CENTER_LINE: long dash, short dash
    0xF8F8,  // DASHED_LINE: 5 on, 3 off
};

}  // namespace

namespace core {
std::uint8_t* pixel_buffer() {
    ++gfx::pixel_writes;  // the caller writes through it
    return gfx::screen_pixels;
}
const std::uint8_t* palette() { return g_palette; }
void reset_palette() {
    for (int i = 0; i < 16; ++i) g_palette[i] = static_cast<std::uint8_t>(i);
}
}  // namespace core

namespace gfx {
void set_result(int code) { g_result = code; }

void span(long long x1, long long x2, long long y, int colour) {
    if (y < 0 || y >= graphics_height) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, 0LL);
    x2 = std::min(x2, static_cast<long long>(graphics_width - 1));
    if (x1 > x2) return;
    ++pixel_writes;
    std::memset(gfx::screen_pixels + y * graphics_width + x1, colour & 15, static_cast<std::size_t>(x2 - x1 + 1));
}

int fill_value() { return fill_value_of(g_attr); }
}  // namespace gfx

void initgraph(int& driver, int& mode, const std::string& /*path*/) {
    if (driver == DETECT) {
        driver = EGA;
        mode = EGAHI;
    }
    if (driver != EGA) {
        g_result = grInvalidDriver;
        driver = grInvalidDriver;
        return;
    }
    if (mode != EGAHI) {
        g_result = grInvalidMode;
        driver = grInvalidMode;
        return;
    }
    if (!g_open) g_mode_before = video_mode();
    g_open = true;
    set_video_mode(mode_ega_graphics);
    g_attr = gfx::attributes{};
    core::reset_palette();
    std::memset(gfx::screen_pixels, 0, sizeof gfx::screen_pixels);
    ++gfx::pixel_writes;
    display_list::clear();
    g_result = grOk;
}

int graphresult() {
    int r = g_result;
    g_result = grOk;
    return r;
}

const char* grapherrormsg(int code) {
    switch (code) {
    case grOk:
        return "No error";
    case grNoInitGraph:
        return "Graphics not initialised";
    case grNotDetected:
        return "Graphics hardware not detected";
    case grFileNotFound:
        return "Driver file not found";
    case grInvalidDriver:
        return "Invalid graphics driver";
    case grNoLoadMem:
        return "Not enough memory to load the driver";
    case grInvalidMode:
        return "Invalid graphics mode for the driver";
    case grError:
        return "Graphics error";
    default:
        return "Unknown graphics error";
    }
}

void closegraph() {
    if (!g_open) return;
    g_open = false;
    set_video_mode(g_mode_before);
}

bool graphics_open() { return g_open; }

void cleardevice() {
    std::memset(gfx::screen_pixels, 0, sizeof gfx::screen_pixels);
    ++gfx::pixel_writes;
    core::reset_graphics_cells();
    display_list::clear();
    g_attr.x = g_attr.y = 0;
}

int getmaxx() { return graphics_width - 1; }
int getmaxy() { return graphics_height - 1; }
int getmaxcolor() { return 15; }

void setbkcolor(int colour) { g_palette[0] = static_cast<std::uint8_t>(colour & 15); }
int getbkcolor() { return g_palette[0]; }
void setpalette(int index, int colour) { g_palette[index & 15] = static_cast<std::uint8_t>(colour & 15); }
int palette_colour(int index) { return g_palette[index & 15]; }

void setcolor(int colour) { g_attr.colour = colour & 15; }
int getcolor() { return g_attr.colour; }

void setlinestyle(int style, unsigned pattern, int thickness) {
    if (style < SOLID_LINE || style > USERBIT_LINE || (thickness != NORM_WIDTH && thickness != THICK_WIDTH)) {
        g_result = grError;
        return;
    }
    g_attr.line_style = style;
    g_attr.line_pattern = style == USERBIT_LINE ? static_cast<std::uint16_t>(pattern) : style_patterns[style];
    g_attr.thickness = thickness;
}

void setwritemode(int mode) {
    if (mode == COPY_PUT || mode == XOR_PUT) g_attr.write_mode = mode;
}

void setfillstyle(int pattern, int colour) {
    // The patterned fills (2..11) are painted solid: the programs use
    // only empty and solid fills.
    if (pattern < EMPTY_FILL || pattern > 11) {
        g_result = grError;
        return;
    }
    g_attr.fill_pattern = pattern;
    g_attr.fill_colour = colour & 15;
}

void putpixel(int x, int y, int colour) {
    gfx::plot(x, y, colour, COPY_PUT);
    display_list::add_pixel(x, y, colour, op_replace);
    core::drawn();
}

int getpixel(int x, int y) { return gfx::on_screen(x, y) ? gfx::screen_pixels[y * graphics_width + x] : 0; }

void put_pixel_op(int x, int y, int colour, int op) {
    if (!gfx::on_screen(x, y)) return;
    ++gfx::pixel_writes;
    std::uint8_t& p = gfx::screen_pixels[y * graphics_width + x];
    const std::uint8_t c = static_cast<std::uint8_t>(colour & 15);
    // The function-select register takes the operation from bits 3 and 4;
    // its low bits (a rotate count) do not apply to a single pixel.
    switch (op & 0x18) {
    case op_and:
        p = p & c;
        break;
    case op_or:
        p = p | c;
        break;
    case op_xor:
        p = p ^ c;
        break;
    default:
        p = c;
        break;
    }
    display_list::add_pixel(x, y, colour, op);
    core::drawn();
}

const std::uint8_t* graphics_pixels() { return gfx::screen_pixels; }

}  // namespace platform

#include "plot/device.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/textfile.h"
#include "platform/video.h"
#include "plot/cgm.h"
#include "plot/hpgl.h"
#include "tui/format.h"
#include "tui/leave.h"

namespace plot {

device_switches device;
colour_state colours;
plot_frame frame;
text_state text_style;

namespace {

// Colour of the last pen selection written to the plot stream; -1 none.
int current_color = -1;

// The toolkit's text-mode test: the colour or monochrome text mode.
bool display_in_text_mode() {
    int mode = platform::video_mode();
    return mode == platform::mode_colour_text || mode == platform::mode_mono_text;
}

// Drivers are built into the platform layer; the directory is not used.
const char* const driver_directory = "";

bool hpgl_on() { return device.plottingon && device.plotterfile; }

// Justification values outside 0..2 are taken as the nearest defined one.
int justification(int v) { return v < 0 ? 0 : (v > 2 ? 2 : v); }

// Cosine and sine of a whole number of quarter turns, exact.
void quarter_turn(int direction, float& c, float& s) {
    static constexpr float cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    int q = ((direction % 4) + 4) % 4;
    c = cs[q][0];
    s = cs[q][1];
}

int positive_mod(int a, int m) { return ((a % m) + m) % m; }

}  // namespace

float screenx(float x) { return static_cast<float>(double(x) * world.xscale + world.xoffset); }
float screeny(float y) { return static_cast<float>(double(y) * world.yscale + world.yoffset); }

float metax2(float x) { return static_cast<float>(double(x) * 10200.0 / world.maxx + 100.0); }
float metay2(float y) { return static_cast<float>((double(world.maxy) - y) * 7600.0 / world.maxy + 100.0); }

void reset_pen_cache() { current_color = -1; }

void plotteropen(const std::string& filename) {
    device.plottingon = 1;
    device.plotterfile = platform::fopen_text(filename, "w");
    if (!device.plotterfile) {
        device.plottingon = 0;
        tui::leave("Couldn't open the plotter file!", 1);
    }
}

std::string plotterclose() {
    device.plottingon = 0;
    if (!device.plotterfile) return "";
    if (device.hpgl2) pcl_leave_hpgl2_eject(device.plotterfile);
    std::string why;
    platform::close_output(device.plotterfile, why);
    device.plotterfile = nullptr;
    return why;
}

void clearxy() {
    platform::cleardevice();
    platform::setwritemode(platform::COPY_PUT);
    platform::setcolor(colours.gbackground);
    platform::setfillstyle(platform::SOLID_FILL, colours.gbackground);
    platform::bar(0, 0, platform::getmaxx(), platform::getmaxy());
}

void closexy() {
    platform::closegraph();
    device.graphon = 0;
}

void init_plot_devices() {
    if (display_in_text_mode()) {
        int driver = platform::DETECT, mode = 0;
        platform::initgraph(driver, mode, driver_directory);
        int code = platform::graphresult();
        if (code != platform::grOk) {
            std::printf("Graphics error: %s\n", platform::grapherrormsg(code));
            std::printf("Press any key to halt:");
            std::fflush(stdout);
            platform::read_key();
            std::exit(1);
        }
    }
    platform::setbkcolor(colours.gbackground);
    world.maxx = static_cast<float>(platform::getmaxx());
    world.maxy = static_cast<float>(platform::getmaxy());
    device.graphon = 1;
    if (hpgl_on()) {
        if (device.hpgl2) pcl_reset_enter_hpgl2(device.plotterfile);
        hpgl_device_init(device.plotterfile, world.maxx, world.maxy);
        if (device.hpgl2) hpgl_default_font(device.plotterfile);
        current_color = -1;  // the preamble selected pen 1
    }
}

void setcolorplot(int color) {
    platform::setcolor(color == 0 && colours.gbackground == 15 ? 1 : color);
    if (metafile.cgmon) cgmlinecolorindex(color);
    if (hpgl_on() && color != current_color) {
        hpgl_select_pen(device.plotterfile, color + 1);
        current_color = color;
    }
}

void setfillstyleplot(int fill, int color, int transparent) {
    colours.gfill = fill;
    colours.gfillcolor = color;
    colours.gtransparent = transparent;
    platform::setfillstyle(fill ? platform::SOLID_FILL : platform::EMPTY_FILL, color);
    if (metafile.cgmon) {
        if (transparent) {
            cgminteriorstyle(fill);
            cgmfillcolorindex(color);
        } else {
            cgminteriorstyle(1);
            cgmfillcolorindex(fill ? color : colours.gbackground);
        }
        cgmedgecolorindex(color);
    }
    if (hpgl_on()) {
        hpgl_transparency(device.plotterfile, transparent);
        int shade_colour = colours.plottercoloron ? color : 0;
        hpgl_shading(device.plotterfile, fill == 0 ? 1 : 100 - 24 * positive_mod(shade_colour, 5));
    }
}

void settextstyleplot(int font, int direction, float charsize) {
    int size = tui::whole(charsize);
    platform::settextstyle(font, positive_mod(direction, 2), size);
    text_style.plotcharsize = size;
    text_style.plotchardirection = direction;
    textheightplot((charsize + 1) * 14);
    if (metafile.cgmon) {
        cgmtextangle(static_cast<float>(direction * 90));
        setcgmjustify(text_style.plotcharhcenter, text_style.plotcharvcenter);
    }
}

void settextjustifyplot(int horiz, int vert) {
    text_style.plotcharhcenter = horiz;
    text_style.plotcharvcenter = vert;
    setcgmjustify(horiz, vert);
}

void setcgmjustify(int horiz, int vert) {
    static constexpr int cgm_horizontal[3] = {1, 2, 3};  // left, centre, right
    static constexpr int cgm_vertical[3] = {4, 3, 1};    // base, half, top
    if (metafile.cgmon) cgmtextjust(cgm_horizontal[justification(horiz)], cgm_vertical[justification(vert)]);
}

void textheightplot(float pts) {
    if (metafile.cgmon) cgmtextheight(cgmvdc(double(pts) * 1000.0 / 72.0));
    if (hpgl_on() && device.hpgl2) hpgl_font_points(device.plotterfile, pts);
}

void linewidthplot(float mm) {
    if (metafile.cgmon) {
        std::int16_t w = cgmvdc(double(mm) * 1000.0 / 25.4);
        cgmwriterecord(5, 3, &w, 1);
    }
    if (hpgl_on()) hpgl_pen_width(device.plotterfile, mm);
}

void lineplot(float x1, float y1, float x2, float y2) {
    platform::line(platform::pixel_coord(x1), platform::pixel_coord(y1), platform::pixel_coord(x2),
                   platform::pixel_coord(y2));
    if (hpgl_on()) hpgl_segment(device.plotterfile, x1, y1, x2, y2);
    if (metafile.cgmon) {
        float x[2] = {metax2(x1), metax2(x2)};
        float y[2] = {metay2(y1), metay2(y2)};
        cgmpolyline(x, y, 2, 0);
    }
}

void lineplotsc(float x1, float y1, float x2, float y2) {
    lineplot(screenx(x1), screeny(y1), screenx(x2), screeny(y2));
}

void outtextxyplot(float x1, float y1, const std::string& message) {
    int hc = justification(text_style.plotcharhcenter), vc = justification(text_style.plotcharvcenter);
    int direction = text_style.plotchardirection;
    int h = direction == 0 ? hc : 2 - vc;
    int v = direction == 0 ? vc : hc;
    platform::settextjustify(h, v);
    // Upward text left-justified on the screen starts one line height to the
    // right, so it lies beside the point like the plotter's label.
    float sx = x1;
    if (direction == 1 && h == 0) sx += static_cast<float>(platform::textheight("H"));
    platform::outtextxy(platform::pixel_coord(sx), platform::pixel_coord(y1), message);

    if (hpgl_on()) {
        float c, s;
        quarter_turn(direction, c, s);
        hpgl_label_direction(device.plotterfile, c, s);
        hpgl_pen_up_to(device.plotterfile, x1, y1);
        if (device.hpgl2) {
            hpgl_label_origin(device.plotterfile, 3 * hc + vc + 11);
        } else {
            float n = static_cast<float>(message.size());
            static constexpr float dy[3] = {0.0f, -0.25f, -0.5f};
            float dx = hc == 0 ? 0.0f : (hc == 1 ? -n / 2 : -n);
            hpgl_character_plot(device.plotterfile, dx, dy[vc]);
        }
        hpgl_label(device.plotterfile, message);
    }
    if (metafile.cgmon) {
        cgmtextcolorindex(colours.gtextcolor);
        cgmtext(cgmvdc(metax2(x1)), cgmvdc(metay2(y1)), message);
    }
}

void outtextxyplotsc(float x1, float y1, const std::string& message) {
    outtextxyplot(screenx(x1), screeny(y1), message);
}

void movetoplot(float x, float y) {
    float sx = screenx(x), sy = screeny(y);
    platform::moveto(platform::pixel_coord(sx), platform::pixel_coord(sy));
    if (hpgl_on()) hpgl_move_pen_down(device.plotterfile, sx, sy);
    if (metafile.cgmon) cgmmoveto(x, y);
}

void linetoplot(float x, float y) {
    float sx = screenx(x), sy = screeny(y);
    platform::lineto(platform::pixel_coord(sx), platform::pixel_coord(sy));
    if (hpgl_on()) hpgl_draw_to(device.plotterfile, sx, sy);
    if (metafile.cgmon) cgmlineto(x, y);
}

void polylineplot(const float* x, const float* y, int n) {
    if (device.xmode == 'L' || device.ymode == 'L' || n < 1) return;
    movetoplot(x[0], y[0]);
    for (int i = 1; i < n; ++i) linetoplot(x[i], y[i]);
}

void ellipseplot(float x1, float y1, float r1) {
    float sx = screenx(x1), sy = screeny(y1);
    int cx = platform::pixel_coord(sx), cy = platform::pixel_coord(sy);
    int r = platform::pixel_coord(r1);
    bool filled = colours.gtransparent || colours.gfill;
    if (filled) {
        platform::fillellipse(cx, cy, r, r);
    } else {
        platform::ellipse(cx, cy, 0, 360, r, r);
    }
    if (metafile.cgmon) cgmcircle(x1, y1, static_cast<float>(double(r1) * 7600.0 / world.maxy));
    if (hpgl_on()) {
        if (filled) hpgl_wedge(device.plotterfile, sx, sy, r1);
        hpgl_circle(device.plotterfile, sx, sy, r1);
    }
}

void polygonplot(int n, const float* x, const float* y) {
    if (n < 1) return;
    std::vector<int> points;
    try {
        points.resize(2 * static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        tui::leave("Not enough memory to allocate for plotting polygon.", 1);
    }
    for (int i = 0; i < n; ++i) {
        points[2 * i] = platform::pixel_coord(screenx(x[i]));
        points[2 * i + 1] = platform::pixel_coord(screeny(y[i]));
    }
    bool outline = colours.gtransparent || !colours.gfill;
    bool filled = colours.gtransparent || colours.gfill;
    if (colours.gtransparent) platform::setwritemode(platform::XOR_PUT);
    if (outline) platform::drawpoly(n, points.data());
    if (filled) platform::fillpoly(n, points.data());
    platform::setwritemode(platform::COPY_PUT);

    if (metafile.cgmon) cgmpolygon(x, y, n, 1);
    if (hpgl_on()) {
        hpgl_polygon_first(device.plotterfile, screenx(x[0]), screeny(y[0]));
        for (int i = 1; i < n; ++i) hpgl_polygon_vertex(device.plotterfile, screenx(x[i]), screeny(y[i]));
        hpgl_polygon_close(device.plotterfile);
        if (outline) hpgl_edge_polygon(device.plotterfile);
        if (filled) hpgl_fill_polygon(device.plotterfile);
    }
}

void barplot(float left, float top, float right, float bottom) {
    float x[5] = {left, left, right, right, left};
    float y[5] = {bottom, top, top, bottom, bottom};
    polygonplot(5, x, y);
}

}  // namespace plot

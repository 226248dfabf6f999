#include "plot/axis.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "platform/graphics.h"
#include "plot/cgm.h"
#include "plot/device.h"
#include "tui/format.h"

namespace plot {

namespace {

// Bounds on the tick loops: a valid axis has at most a few dozen ticks, so
// these only stop a pathological range from running away.
constexpr int max_ticks = 1000;
constexpr int max_widenings = 1000;

// Tolerance for floor and ceil of quotients that are whole numbers in exact
// arithmetic (a float 0.07 over 0.01 is 7.00000003, which must stay 7).
constexpr double whole_tolerance = 1e-5;

// Labels are formatted into a 10-character buffer: at most 9 characters.
constexpr std::size_t max_label = 9;

std::string strip_blanks(const std::string& s) {
    auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

bool vertical(char type) { return type != 'X'; }

// Screen position of a world value on the axis just scaled.
float axis_pos(char type, double v) {
    return vertical(type) ? screeny(static_cast<float>(v)) : screenx(static_cast<float>(v));
}

}  // namespace

int firstdigit(const std::string& ticlabel) {
    for (char c : ticlabel)
        if (c >= '1' && c <= '9') return c;
    return 0;
}

axis_ticks axis_scaling(float min_in, float max_in, int intervals, char mode) {
    double min = min_in, max = max_in;
    if (!std::isfinite(min) || !std::isfinite(max)) {
        min = -1;
        max = 1;
    }
    if (max == min) {
        if (min == 0) {
            min = -1;
            max = 1;
        } else {
            min = float(0.9 * min);
            max = float(1.1 * max);
        }
    }
    if (max < min) std::swap(min, max);
    if (!(max > min) || !std::isfinite(float(max)) || !std::isfinite(float(min))) {
        min = -1;
        max = 1;
    }
    if (intervals < 1) intervals = 1;

    axis_ticks t;
    if (mode == 'N' || mode == 'M') {
        double tic = 0;
        if (mode == 'N') {
            double span = max - min;
            int k = 0;
            for (int widen = 0; widen < max_widenings; ++widen) {
                for (k = intervals; k >= 1; --k) {
                    int d = firstdigit(tui::sifdig2(static_cast<float>(span / k), 1));
                    if (d == '1' || d == '2' || d == '5') break;
                }
                if (k > 3) break;
                span *= 1.1;
            }
            if (k < 1) k = 1;
            tic = std::strtod(tui::sifdig2(static_cast<float>(span / k), 1).c_str(), nullptr);
            if (!(tic > 0) || !std::isfinite(tic)) tic = span / k;
            min = std::floor(min / tic + 0.1) * tic;
            max = std::ceil(max / tic - 0.1) * tic;
            if (!(max > min)) max = min + tic;
        }
        double span = max - min;
        if (mode == 'M') tic = span / intervals;
        t.decimals = 0;
        t.width = 4;
        if (tic < 1) {
            // A tic of 0 (an empty span) or below has no decimal order.
            t.decimals = tic > 0 ? tui::whole(-std::floor(std::log10(tic))) : 0;
            t.width = t.decimals + 2;
        }
        t.min = static_cast<float>(min);
        t.max = static_cast<float>(max);
        t.span = static_cast<float>(span);
        t.tic = static_cast<float>(tic);
        return t;
    }

    // Logarithmic: the axis runs over whole multiples of the decades of its
    // ends; a non-positive minimum becomes a thousandth of the maximum.
    t.logarithmic = true;
    if (!(max > 0)) max = 1;
    double p = std::pow(10.0, std::floor(std::log10(max)));
    max = std::ceil(max / p - whole_tolerance) * p;
    if (min <= 0) min = max / 1000;
    p = std::pow(10.0, std::floor(std::log10(min) + whole_tolerance));
    min = std::floor(min / p + whole_tolerance) * p;
    t.tic = static_cast<float>(p);
    t.max = static_cast<float>(std::log10(max));
    t.min = static_cast<float>(std::log10(min));
    t.span = t.max - t.min;
    t.width = 4;
    return t;
}

void gen_axis_scale(float min, float max, char type, char mode, const char* label) {
    std::string text = label ? label : "";
    gen_axis_scale(min, max, type, mode, text);
}

void gen_axis_scale(float min, float max, char type, char mode, std::string& label) {
    if (!device.graphon) init_plot_devices();
    const bool vert = vertical(type);
    const float g = std::trunc(0.02f * world.maxy);

    int intervals = static_cast<int>(vert ? (frame.uly - frame.lry) * 12 : (frame.lrx - frame.ulx) * 16);
    if (intervals < 4) intervals = 4;
    if (mode == 'M' && !label.empty()) {
        intervals = static_cast<unsigned char>(label[0]);
        label.erase(0, 1);
    }
    const axis_ticks t = axis_scaling(min, max, intervals, mode);
    const bool logarithmic = t.logarithmic;

    const double s = vert ? world.maxy : world.maxx;
    if (vert) {
        double k = (frame.uly - frame.lry) * s / t.span;
        device.ymode = mode;
        world.yscale = static_cast<float>(-k);
        world.yoffset = static_cast<float>(s - (frame.lry * s - t.min * k));
    } else {
        double k = (frame.lrx - frame.ulx) * s / t.span;
        device.xmode = mode;
        world.xscale = static_cast<float>(k);
        world.xoffset = static_cast<float>(frame.ulx * s - t.min * k);
    }
    if (!frame.axeson) return;

    settextstyleplot(0, 0, 0);
    const float cw = static_cast<float>(platform::textwidth("A"));
    const float ch = static_cast<float>(platform::textheight("A"));
    if (metafile.cgmon) cgmtextcolorindex(colours.gtextcolor);
    settextjustifyplot(1, 1);

    // a: the axis line's x (vertical) or y (horizontal); b: the tick ends;
    // dir: the side away from the plot window (-1 or 1).
    float a, b, dir;
    int label_just;
    const float middle = axis_pos(type, t.min + double(t.span) / 2);
    if (vert) {
        settextstyleplot(0, 1, 0);
        settextjustifyplot(1, 2);
        if (frame.lr == 'L') {
            dir = -1;
            a = frame.ulx * world.maxx - g;
            label_just = 2;
        } else {
            dir = 1;
            settextstyleplot(0, 3, 0);
            a = frame.lrx * world.maxx + g;
            label_just = 0;
        }
        setcolorplot(colours.gaxiscolor);
        lineplot(a, (1 - frame.uly) * world.maxy, a, (1 - frame.lry) * world.maxy);
        setcolorplot(colours.gtextcolor);
        outtextxyplot(a + 6 * dir * cw, middle, label);
        b = a - 0.008f * world.maxx * dir;
    } else {
        settextstyleplot(0, 0, 0);
        if (frame.tb == 'B') {
            dir = 1;
            settextjustifyplot(1, 2);
            a = (1 - frame.lry) * world.maxy + g;
            label_just = 2;
        } else {
            dir = -1;
            settextjustifyplot(1, 0);
            a = (1 - frame.uly) * world.maxy - g;
            label_just = 0;
        }
        setcolorplot(colours.gaxiscolor);
        lineplot(frame.ulx * world.maxx, a, frame.lrx * world.maxx, a);
        setcolorplot(colours.gtextcolor);
        outtextxyplot(middle, a + 2.5f * dir * ch, label);
        b = a - 0.012f * world.maxy * dir;
    }
    settextstyleplot(0, 0, 0);

    auto tick = [&](float pos) {
        setcolorplot(colours.gaxiscolor);
        if (vert) {
            lineplot(a, pos, b, pos);
        } else {
            lineplot(pos, a, pos, b);
        }
    };

    if (!logarithmic) {
        float lx = 0, ly = 0;
        if (vert) {
            settextjustifyplot(label_just, 1);
            lx = a + 0.6f * dir * cw;
        } else {
            settextjustifyplot(1, label_just);
            ly = a + 0.7f * dir * ch;
        }
        const double limit = t.max + 0.1 * double(t.tic);
        for (int i = 0; i < max_ticks; ++i) {
            double val = t.min + i * double(t.tic);
            if (!(val <= limit)) break;
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%*.*f", t.width, t.decimals, val);
            std::string text = strip_blanks(buffer).substr(0, max_label);
            float pos = axis_pos(type, val);
            tick(pos);
            setcolorplot(colours.gtextcolor);
            if (vert) {
                outtextxyplot(lx, pos, text);
            } else {
                outtextxyplot(pos, ly, text);
            }
        }
        return;
    }

    double val = t.min, tic = t.tic;
    const double limit_labels = vert ? 5.0 * (frame.uly - frame.lry) : 5.0 * (frame.lrx - frame.ulx);
    if (vert) {
        settextjustifyplot(label_just, 1);
    } else {
        settextjustifyplot(1, 0);
    }
    for (int i = 0; i < max_ticks && val <= t.max + 0.0001; ++i) {
        std::string text = tui::sifdig4(static_cast<float>(std::pow(10.0, val)), 1).substr(0, max_label);
        float pos = axis_pos(type, val);
        tick(pos);
        bool forced = val >= t.max - 0.001 || (i == 0 && t.span < limit_labels);
        if (t.span < 1.5 || firstdigit(text) == '1' || forced) {
            setcolorplot(colours.gtextcolor);
            if (vert) {
                outtextxyplot(a + 5 * dir, pos, text);
            } else {
                outtextxyplot(pos, a + 12 * dir, text);
            }
        }
        val = std::log10(std::pow(10.0, val) + tic);
        if (std::pow(10.0, val) >= 9.99 * tic) tic *= 10;
    }
}

void markerlineplot(const float* x, const float* y, int n, const std::string& origlinemarker) {
    std::string options = origlinemarker.substr(0, 19);
    for (char& c : options) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&](char c) { return options.find(c) != std::string::npos; };
    const bool lines = has('L'), markers = has('M'), stop_short = has('S'), exclusive = has('X'), errors = has('E'),
               whiskers = has('W');

    float m = (frame.uly - frame.lry) * world.maxy / 60;
    if (m < 2) m = 2;
    setfillstyleplot(1, colours.gbackground == 15 && colours.markercolor == 0 ? 1 : colours.markercolor,
                     colours.markerempty);
    platform::setwritemode(exclusive ? platform::XOR_PUT : platform::COPY_PUT);

    constexpr double pi = std::numbers::pi;
    const double sin60 = std::sin(pi / 3), cos30 = std::cos(pi / 6), tan30 = std::tan(pi / 6);
    const double yms = -m / double(world.yscale), xms = m / double(world.xscale);
    const double xms1 = xms * std::sqrt(pi) / 2, yms1 = yms * std::sqrt(pi) / 2;
    const double q = std::sqrt(pi / (sin60 / 2));
    const double xms2 = q * xms / 2;
    const double yms2a = q * yms / 2 * tan30;
    const double yms2b = q * yms / 2 / cos30;
    const double dxd = xms1 * std::sqrt(2.0) / 1.2, dyd = yms1 * 1.2 * std::sqrt(2.0);

    colours.plottercoloron = 0;
    double px = -1e31, py = -1;
    const bool xlog = device.xmode == 'L', ylog = device.ymode == 'L';
    for (int i = 0; i < n; ++i) {
        if ((xlog && !(x[i] > 0)) || (ylog && !(y[i] > 0))) {
            px = -1e31;
            continue;
        }
        const double x1 = xlog ? std::log10(double(x[i])) : x[i];
        const double y1 = ylog ? std::log10(double(y[i])) : y[i];

        if (lines && px > -1e30) {
            setcolorplot(colours.glinecolor);
            double dx = 0, dy = 0;
            bool draw = true;
            if (stop_short) {
                double DX = (x1 - px) * world.xscale, DY = (y1 - py) * world.yscale;
                double slope = DY / DX;
                dx = 1.1 * m / std::sqrt(1 + slope * slope);
                dy = dx * slope;
                draw = 2 * dx < DX;  // false also for NaN
            }
            if (draw) {
                lineplot(static_cast<float>(screenx(float(px)) + dx), static_cast<float>(screeny(float(py)) + dy),
                         static_cast<float>(screenx(float(x1)) - dx), static_cast<float>(screeny(float(y1)) - dy));
            }
        }

        double ea = 0, eb = 0;
        if (markers) {
            setcolorplot(colours.markercolor);
            setfillstyleplot(colours.markernum % 2, colours.markercolor, colours.markerempty);
            const float fx = float(x1), fy = float(y1);
            switch ((colours.markernum % 10) / 2) {
            case 0:
                ellipseplot(fx, fy, m);
                ea = eb = yms;
                break;
            case 1:
                barplot(float(x1 - xms1), float(y1 + yms1), float(x1 + xms1), float(y1 - yms1));
                ea = eb = yms1;
                break;
            case 2: {
                float vx[4] = {float(x1 - xms2), float(x1 + xms2), fx, float(x1 - xms2)};
                float vy[4] = {float(y1 - yms2a), float(y1 - yms2a), float(y1 + yms2b), float(y1 - yms2a)};
                polygonplot(4, vx, vy);
                ea = yms2b;
                eb = yms2a;
                break;
            }
            case 3: {
                float vx[4] = {float(x1 - xms2), float(x1 + xms2), fx, float(x1 - xms2)};
                float vy[4] = {float(y1 + yms2a), float(y1 + yms2a), float(y1 - yms2b), float(y1 + yms2a)};
                polygonplot(4, vx, vy);
                ea = yms2a;
                eb = yms2b;
                break;
            }
            default: {
                float vx[5] = {float(x1 - dxd), fx, float(x1 + dxd), fx, float(x1 - dxd)};
                float vy[5] = {fy, float(y1 + dyd), fy, float(y1 - dyd), fy};
                polygonplot(5, vx, vy);
                ea = eb = dyd;
                break;
            }
            }
        }

        if (errors) {
            const double e = y[n + i];
            const float fx = float(x1);
            if (!ylog) {
                if (e > ea) {
                    if (whiskers) {
                        lineplotsc(float(x1 - 0.8 * xms), float(y[i] + e), float(x1 + 0.8 * xms), float(y[i] + e));
                        lineplotsc(float(x1 - 0.8 * xms), float(y[i] - e), float(x1 + 0.8 * xms), float(y[i] - e));
                    }
                    lineplotsc(fx, float(y[i] + ea), fx, float(y[i] + e));
                    lineplotsc(fx, float(y[i] - eb), fx, float(y[i] - e));
                }
            } else {
                // On a logarithmic axis the bar ends are the logarithms of
                // y + e and y - e; a lower end at or below zero has no bar.
                const double top = std::log10(double(y[i]) + e);
                if (e > 0 && top > y1 + ea) {
                    if (whiskers) lineplotsc(float(x1 - 0.8 * xms), float(top), float(x1 + 0.8 * xms), float(top));
                    lineplotsc(fx, float(y1 + ea), fx, float(top));
                }
                if (e > 0 && double(y[i]) - e > 0) {
                    const double bottom = std::log10(double(y[i]) - e);
                    if (bottom < y1 - eb) {
                        if (whiskers)
                            lineplotsc(float(x1 - 0.8 * xms), float(bottom), float(x1 + 0.8 * xms), float(bottom));
                        lineplotsc(fx, float(y1 - eb), fx, float(bottom));
                    }
                }
            }
        }
        px = x1;
        py = y1;
    }
    colours.plottercoloron = 1;
    platform::setwritemode(platform::COPY_PUT);
}

void setbordersrc(int pos, int rows, int cols) {
    if (rows < 1) rows = 1;
    if (cols < 1) cols = 1;
    int cells = rows * cols;
    int p = (((pos - 1) % cells) + cells) % cells + 1;
    int r = rows - (p - 1) / cols;
    if (r == 0) r = 1;
    int c = (p - 1) % cols + 1;
    frame.ulx = float(c - 1) / cols + 0.11f;
    frame.lry = float(r - 1) / rows + 0.1f;
    frame.lrx = float(c) / cols - 0.02f;
    frame.uly = float(r) / rows - 0.02f;
}

void setborders(int pos, int numpos) {
    if (numpos < 1) numpos = 1;
    int rows = (numpos - 1) / 3 + 1;
    int cols = numpos <= 3 ? numpos : numpos / (rows + 1) + 1;
    setbordersrc(pos, rows, cols);
}

void genplot(int pos, int numpos, int n, const float* x, const std::string& xlabel, const float* y,
             const std::string& ylabel, const std::string& markermode) {
    setborders(pos, numpos);
    std::string mode = markermode.substr(0, 9);
    bool errors = mode.find_first_of("Ee") != std::string::npos;
    float xmin = 1e37f, xmax = -1e37f, ymin = 1e37f, ymax = -1e37f;
    for (int i = 0; i < n; ++i) {
        xmin = std::min(xmin, x[i]);
        xmax = std::max(xmax, x[i]);
        float lo = y[i], hi = y[i];
        if (errors) {
            lo = y[i] - y[n + i];
            hi = y[i] + y[n + i];
        }
        ymin = std::min(ymin, std::min(lo, hi));
        ymax = std::max(ymax, std::max(lo, hi));
    }
    std::string xl = xlabel, yl = ylabel;
    gen_axis_scale(xmin, xmax, 'X', 'N', xl);
    gen_axis_scale(ymin, ymax, 'Y', 'N', yl);
    markerlineplot(x, y, n, mode);
}

}  // namespace plot

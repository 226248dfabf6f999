#include "current_clamp/trace_plot.h"

#include <cmath>
#include <vector>

#include "current_clamp/plotter_output.h"
#include "current_clamp/result_file.h"
#include "platform/file_io.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "plot/hpgl.h"
#include "tui/format.h"
#include "tui/leave.h"
#include "tui/screen.h"

namespace current_clamp {

trace_layout layout;

namespace {

// Points written since the live trace's pen-down command began; carries over
// from run to run.
int pairs = 0;

using tui::whole;

// The run duration as the time axis uses it; a duration that is not positive
// scales the axis as 1 ms.
float axis_duration(const param_vector& array) {
    float d = array[param_index::duration];
    return d > 0 ? d : 1.0f;
}

bool plotter_active(const param_vector& array) {
    return array[param_index::plotting_mode] != 0 && plotter.plotter_file != nullptr;
}

const param_vector* plot_array = nullptr;  // the vector of the plot being drawn

std::string plotter_text(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) == 230) c = 'u';
    return s;
}

}  // namespace

float device_x(int d, float t) { return float(double(t) * double(layout.tgain[d]) + double(layout.toffset[d])); }
float device_y(int d, float v) { return float(double(v) * double(layout.ygain[d]) + double(layout.yoffset1[d])); }

void yscrscale1(int device, float maxval, float minval, float minscr, float maxscr) {
    if (!(maxval > minval)) maxval = float(double(minval) + 1.0);
    double range = double(maxval) - double(minval);
    double m = layout.maxy2[device];
    if (device == 1) {
        layout.ygain[1] = float(m * (double(maxscr) - double(minscr)) / range);
        layout.yoffset1[1] = float(m * double(maxscr) - double(layout.ygain[1]) * double(maxval));
    } else {
        layout.ygain[device] = float(-m * (double(maxscr) - double(minscr)) / range);
        layout.yoffset1[device] = float(m * (1.0 - double(maxscr)) - double(layout.ygain[device]) * double(maxval));
    }
}

void bline(int device, float x1, float y1, float x2, float y2) {
    if (device == 0) {
        platform::line(platform::pixel_coord(device_x(0, x1)), platform::pixel_coord(device_y(0, y1)),
                       platform::pixel_coord(device_x(0, x2)), platform::pixel_coord(device_y(0, y2)));
    } else if (device == 1) {
        plot::hpgl_segment0(plotter.plotter_file, device_x(1, x1), device_y(1, y1), device_x(1, x2), device_y(1, y2));
    }
}

void bmoveto(int device, float x1, float y1) {
    if (device == 0) {
        platform::moveto(platform::pixel_coord(device_x(0, x1)), platform::pixel_coord(device_y(0, y1)));
    } else if (device == 1) {
        plot::hpgl_pen_down_at0(plotter.plotter_file, device_x(1, x1), device_y(1, y1));
    }
}

void btext(int device, float x1, float y1, const std::string& str) {
    if (device == 0) {
        platform::outtextxy(platform::pixel_coord(device_x(0, x1)), platform::pixel_coord(device_y(0, y1)), str);
    } else if (device == 1) {
        plot::hpgl_label_at0(plotter.plotter_file, device_x(1, x1), device_y(1, y1), str);
    }
}

void plot_message(const std::string& text, const param_vector& array) {
    std::string line = text.size() > 80 ? text.substr(0, 80) : text;
    tui::text_anymode(line, 0, 24, 15, whole(array[param_index::background_colour]) & 15);
}

void init_mirvan_graphics(const param_vector& array, const std::string& out_file_name, int replot_flag,
                          const std::string& comments) {
    using namespace param_index;
    plot_array = &array;
    if (replot_flag == 0) {
        int driver = platform::DETECT, mode = 0;
        platform::initgraph(driver, mode, "");
        if (driver < 0) {
            char msg[64];
            std::snprintf(msg, sizeof msg, "Graphics initialization error #%d ", driver);
            tui::leave(msg, 1);
        }
        platform::setfillstyle(platform::SOLID_FILL, whole(array[background_colour]) & 15);
        platform::bar(0, 0, platform::getmaxx(), platform::getmaxy());
    }
    layout.bottom_margin[0] = 0.01f;
    layout.bottom_margin[1] = 0.13f;
    layout.maxx2[0] = float(platform::getmaxx());
    layout.maxy2[0] = float(platform::getmaxy());
    layout.maxx2[1] = 7200;
    layout.maxy2[1] = 10000;

    platform::setcolor(whole(array[V_colour]) & 15);
    platform::settextjustify(platform::CENTER_TEXT, platform::TOP_TEXT);
    int mid = platform::pixel_coord(layout.maxx2[0] / 2);
    platform::outtextxy(mid, 2, "Hit `R' to restart or `Q' to quit");
    platform::outtextxy(mid, 15, comments);
    platform::settextjustify(platform::LEFT_TEXT, platform::BOTTOM_TEXT);

    const float D = axis_duration(array);
    for (int d = 0; d < 2; ++d) {
        layout.tgain[d] = float(double(layout.maxx2[d]) * 0.75 / double(D));
        layout.toffset[d] = float(double(layout.maxx2[d]) * 0.02);
    }
    layout.pr_on[1] = std::int16_t(whole(array[plotting_mode]));
    layout.pr_on[0] = 1;

    layout.vertfract[0] = parameters.weightss[0];
    layout.vertfract[1] = parameters.weightsp[0];
    if (array[plotting_mode] != 0) open_plotter(whole(array[plotting_mode]), out_file_name);

    for (int d = 0; d < 2; ++d) {
        if (layout.vertfract[d] == 0 || layout.pr_on[d] == 0) continue;
        // Above 100 percent the potential still takes only the whole height
        // (the final plot caps it the same way).
        float f = float(1.0 - (1.0 - double(layout.bottom_margin[d])) * std::fmin(double(layout.vertfract[d]), 100.0) /
                                  100.0);
        yscrscale1(d, parameters.imaxs[0], parameters.imins[0], f, 1);
        if (parameters.imins[0] <= 0 && 0 <= parameters.imaxs[0]) bline(d, 0, 0, array[duration], 0);
        float c = 0;
        std::string vlabel = tui::units(parameters.unitsl[0],
                                        float((double(parameters.imaxs[0]) - double(parameters.imins[0])) / 4.0), 1, c);
        float y1 = float((double(parameters.imaxs[0]) + double(parameters.imins[0]) - double(c)) / 2.0);
        float y2 = float(double(y1) + double(c));
        float x1 = float(1.02 * double(D));
        float ct = 0;
        std::string tlabel = tui::units("ms", float(double(D) / 10.0), 1, ct);
        float x2 = float(double(x1) + double(ct));
        bline(d, x1, y1, x2, y1);
        bline(d, x1, y1, x1, y2);
        if (d == 1) {
            tlabel = plotter_text(tlabel);
            vlabel = plotter_text(vlabel);
        }
        btext(d, float(1.03 * double(D)), float(double(y1) - 0.2 * double(c)), tlabel);
        btext(d, float(double(x1) + 0.08 * double(ct)), float((double(y1) + double(y2)) / 2.0), vlabel);
        bmoveto(d, 0, array[initial_Vm]);
    }
}

void plot_v(float Vpt, float timept) {
    if (layout.vertfract[0] != 0) {
        platform::lineto(platform::pixel_coord(device_x(0, timept)), platform::pixel_coord(device_y(0, Vpt)));
    }
    if (layout.vertfract[1] != 0 && layout.pr_on[1] != 0 && plotter.plotter_file) {
        plot::hpgl_batch_point0(plotter.plotter_file, pairs, device_x(1, timept), device_y(1, Vpt));
    }
}

void calbar(float cal, const std::string& units1, const std::string& lb1, const std::string& lb2,
            const param_vector& array) {
    const float D = axis_duration(array);
    const float y1 = 0, y2 = cal;
    const double s = cal < 0 ? -1.0 : 1.0;
    const float x1 = float(1.02 * double(D));
    float rounded = 0;
    std::string label;
    if (lb1.empty()) {
        // The gate band: the range in percent open. The head is a tenth of
        // the shaft, as on every other trace.
        label = tui::units("%open", cal, 1, rounded);
    } else {
        std::string u = units1;
        label = tui::units(u, cal, 1, rounded) + " " + lb1 + "-" + lb2;
    }
    const float x2 = float(double(x1) - 0.007 * double(D));
    const float x3 = float(double(x1) + 0.007 * double(D));
    const float y3 = float(double(y2) - s * 0.1 * double(rounded));
    const float y4 = s > 0 ? float((2.0 * double(y1) + double(y2)) / 3.0)
                           : float((2.0 * double(y2) + double(y1)) / 3.0);
    for (int d = 0; d < 2; ++d) {
        if (layout.pr_on[d] == 0 || layout.vertfract[d] == 0) continue;
        if (d == 1 && !plotter.plotter_file) continue;
        bline(d, x2, y1, x3, y1);
        bline(d, x1, y1, x1, y2);
        bline(d, x2, y3, x1, y2);
        bline(d, x3, y3, x1, y2);
        btext(d, float(1.03 * double(D)), y4, d == 1 ? plotter_text(label) : label);
    }
}

namespace {

// One trace from the records of the result file.
void plot_trace(int column, std::FILE* in, const param_vector& array) {
    const int c = column > 1 ? column - 1 : 1;
    const bool on_plotter = plotter_active(array) && layout.vertfract[1] != 0;
    if (!in) return;
    const bool on_screen = layout.vertfract[0] != 0;
    int counter = 0;
    bool first = true;
    read_record_blocks(in, [&](const record* records, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const float t = records[i][field::t];
            const float v = records[i][c];
            if (first) {
                if (on_screen)
                    platform::moveto(platform::pixel_coord(device_x(0, t)), platform::pixel_coord(device_y(0, v)));
                if (on_plotter) plot::hpgl_pen_down_at0(plotter.plotter_file, device_x(1, t), device_y(1, v));
                first = false;
            } else {
                if (on_screen)
                    platform::lineto(platform::pixel_coord(device_x(0, t)), platform::pixel_coord(device_y(0, v)));
                if (on_plotter) plot::hpgl_batch_point0(plotter.plotter_file, counter, device_x(1, t), device_y(1, v));
            }
        }
    });
    if (on_plotter && !first) plot::hpgl_batch_end0(plotter.plotter_file);
}

}  // namespace

int finish_plot_mirvan(const param_vector& array, const std::string& in_file_name, int replot_flag,
                       const std::string& comments) {
    using namespace param_index;
    const float D = axis_duration(array);
    // The file is read trace by trace in blocks, so memory stays bounded
    // whatever the run's length. A missing result file draws as an empty run.
    std::string reason;
    std::FILE* const records = platform::open_regular_file(result_file_name, reason);
    auto close_records = [&] {
        if (records) std::fclose(records);
    };
    if (array[plotting_mode] != 0 && plotter.plotter_file) plot::hpgl_batch_end0(plotter.plotter_file);

    int k = whole(array[current_colour1]);
    float totscrnfract[2];
    bool potential_only[2] = {false, false};
    for (int d = 0; d < 2; ++d) {
        const std::array<float, scaling_rows>& wt = d == 0 ? parameters.weightss : parameters.weightsp;
        double sum = 0;
        for (int row = 1; row <= 16; ++row) sum += wt[row];
        double w0 = double(wt[0]) / 100.0;
        if (w0 >= 1.0) {
            // The potential takes the whole height: no band is left for the
            // other traces on this device.
            potential_only[d] = true;
            w0 = 1.0;
            sum = 1.0;
        } else if (w0 != 0 && sum == 0) {
            sum = 10.0 * (1.0 - w0);
        }
        if (!potential_only[d]) sum = sum / (1.0 - w0);
        totscrnfract[d] = float(sum / (1.0 - double(layout.bottom_margin[d])));
    }
    float trace_top_margin[2] = {1, 1};
    float trace_bottom_margin[2] = {0, 0};
    std::int16_t plotting_gates[2] = {0, 0};

    for (int j = 1; j <= 19; ++j) {
        if (platform::key_waiting()) {
            int key = platform::read_key();
            if (key == 'R' || key == 'r') {
                close_plot_file();
                close_records();
                return 1;
            }
        }
        platform::setcolor(whole(array[current_colour1]) & 15);
        const int row = j - 1;
        const float mx = parameters.imaxs[row], mn = parameters.imins[row];
        const std::string unit = parameters.unitsl[row];
        std::string legend = parameters.legends[row];
        const std::string sublegend = parameters.sublegends[row];
        layout.vertfract[0] = parameters.weightss[row];
        layout.vertfract[1] = parameters.weightsp[row];
        for (int d = 0; d < 2; ++d) {
            if (j == 1) {
                double w0 = std::fmin(double(layout.vertfract[d]), 100.0);
                layout.vertfract[d] = potential_only[d]
                                          ? float(w0 / 100.0 * double(totscrnfract[d]) *
                                                  (1.0 - double(layout.bottom_margin[d])))
                                          : float(double(totscrnfract[d]) * (1.0 - double(layout.bottom_margin[d])) *
                                                  double(layout.vertfract[d]) / 100.0);
            } else if (potential_only[d]) {
                layout.vertfract[d] = 0;
            }
        }
        if (layout.vertfract[1] != 0 && array[plotting_mode] != 0 && plotter.plotter_file)
            plot::hpgl_select_pen_nl(plotter.plotter_file, (j % 8) + 1);

        float c = 0;
        for (int d = 0; d < 2; ++d) {
            if (layout.vertfract[d] == 0 || layout.pr_on[d] == 0) continue;
            if (d == 1 && !plotter.plotter_file) continue;
            if (j < 18) {
                trace_bottom_margin[d] = float(double(trace_top_margin[d]) -
                                               double(layout.vertfract[d]) / double(totscrnfract[d]));
                yscrscale1(d, mx, mn, trace_bottom_margin[d], trace_top_margin[d]);
                std::string u = unit;
                tui::units(u, float((double(mx) - double(mn)) / 2.0), 1, c);
                if (double(mx) + double(mn) < 0) c = -c;
                trace_top_margin[d] = trace_bottom_margin[d];
            }
            if (j == 17) {
                plotting_gates[d] = std::int16_t(std::fabs(layout.vertfract[d]) < 32767 ? int(layout.vertfract[d]) : 0);
                platform::setcolor(whole(array[gate_colour1]) & 15);
                legend.clear();
                c = mx;
                btext(d, float(1.22 * double(D)), float(0.7 * double(mx)), get_gatename(whole(array[gate_selector1])));
            }
            if (j > 17) layout.vertfract[d] = plotting_gates[d];
            if (j == 18 && layout.vertfract[d] != 0) {
                platform::setcolor(whole(array[gate_colour2]) & 15);
                btext(d, float(1.22 * double(D)), float(0.4 * double(mx)), get_gatename(whole(array[gate_selector2])));
            }
            if (j == 19 && layout.vertfract[d] != 0) {
                platform::setcolor(whole(array[gate_colour3]) & 15);
                btext(d, float(1.22 * double(D)), float(0.1 * double(mx)), get_gatename(whole(array[gate_selector3])));
            }
            if (j == 2) {
                const float h = array[holding], s = array[stim_start], e = array[stim_end], a = array[stim_amplitude];
                const float Dd = array[duration];
                const float ha = float(double(h) + double(a));
                if (s >= Dd) {
                    bline(d, 0, h, Dd, h);
                } else {
                    bline(d, 0, h, s, h);
                    bline(d, s, h, s, ha);
                    if (e >= Dd) {
                        bline(d, s, ha, Dd, ha);
                    } else {
                        bline(d, s, ha, e, ha);
                        bline(d, e, ha, e, h);
                        bline(d, e, h, Dd, h);
                    }
                }
            }
        }
        if (layout.vertfract[0] != 0 || layout.vertfract[1] != 0) {
            if (j == 4) {
                platform::setcolor(whole(array[calcium_colour]) & 15);
            } else if (j == 1) {
                platform::setcolor(whole(array[V_colour]) & 15);
            } else if (j < 16) {
                platform::setcolor(k & 15);
                k = k == whole(array[current_colour1]) ? whole(array[current_colour2]) : whole(array[current_colour1]);
            }
            if (j > 1 && j < 18) calbar(c, unit, legend, sublegend, array);
            if (j > 2) plot_trace(j, records, array);
            if (replot_flag != 0 && j == 1) {
                platform::setcolor(whole(array[current_colour1]) & 15);
                plot_trace(1, records, array);
            }
        }
    }
    close_records();
    if (array[plotting_mode] != 0 && plotter.plotter_file) {
        // The annotation in a band of seven lines below the traces, starting
        // at 1 % of the run's time.
        yscrscale1(1, 7, 0.05f, 0.01f, layout.bottom_margin[1]);
        const float x = float(0.01 * double(array[param_index::duration] > 0 ? array[param_index::duration] : 1.0f) *
                                  double(layout.tgain[1]) +
                              double(layout.toffset[1]));
        finish_plotter(in_file_name, comments, x, [](int n) { return device_y(1, float(n)); });
    }
    if (whole(array[plotting_mode]) == 4) {
        std::string note = run_plot_command();
        if (!note.empty()) plot_message(note, array);
    } else {
        std::string note = plotter_destination_note();
        if (!note.empty()) plot_message(note, array);
    }
    return 0;
}

}  // namespace current_clamp

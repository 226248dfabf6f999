#include "voltage_clamp/gate_curves.h"

#include <cctype>

#include "model/gate_table.h"
#include "platform/textfile.h"
#include "plot/axis.h"
#include "plot/cgm.h"
#include "plot/device.h"
#include "tui/format.h"
#include "tui/screen.h"
#include "voltage_clamp/output_files.h"
#include "voltage_clamp/parameters.h"

namespace voltage_clamp {

gate_curve_state gate_plot;

std::string steady_state_title(const std::string& gate_name) {
    if (gate_name.empty()) return " infinity, I ";
    std::string t(1, static_cast<char>(std::toupper(static_cast<unsigned char>(gate_name[0]))));
    return t + " infinity, I " + gate_name.substr(1);
}

std::string time_constant_title(const std::string& gate_name) {
    if (gate_name.empty()) return "Tau , I  (ms)";
    return "Tau " + gate_name.substr(0, 1) + ", I " + gate_name.substr(1) + " (ms)";
}

void x_y_graph2(const float* x, const float* tau, float* gateinf, int n, int gate, float mpower) {
    using namespace param_index;
    gate_plot.gate_curve_notes.clear();
    const std::string name = model::gate_name(gate);

    float xmin = 1e30f, xmax = -1e30f, taumin = 1e30f, taumax = -1e30f, infmin = 1e30f, infmax = -1e30f;
    for (int i = 0; i < n; ++i) {
        if (x[i] < xmin) xmin = x[i];
        if (x[i] > xmax) xmax = x[i];
        if (tau[i] < taumin) taumin = tau[i];
        if (tau[i] > taumax) taumax = tau[i];
        if (gateinf[i] < infmin) infmin = gateinf[i];
        if (gateinf[i] > infmax) infmax = gateinf[i];
    }

    plot::frame.ulx = 0.15f;
    plot::frame.uly = 0.95f;
    plot::frame.lrx = 0.85f;
    plot::frame.lry = 0.15f;
    const int c19 = tui::whole(parameters.array[voltage_colour]);
    const int c20 = tui::whole(parameters.array[current_colour]);
    plot::colours.gbackground = tui::whole(parameters.array[background_colour]);
    plot::colours.glinecolor = plot::colours.gaxiscolor = plot::colours.gtextcolor = plot::colours.markercolor = c20;
    plot::clearxy();

    if (gate_plot.plotting != 0) {
        plot::device.plotterfile = platform::fopen_text("tau&inf.plt", "w");
        if (plot::device.plotterfile) {
            plot::device.plottingon = 1;
            // The HP-GL preamble is written by the device initialisation,
            // which runs while graphon is 0: a new plot file always gets it.
            plot::device.graphon = 0;
        } else {
            gate_plot.gate_curve_notes.push_back("Couldn't create tau&inf.plt: no HP-GL copy of the gate curves");
        }
    }
    if (!plot::cgmopen("vchh.cgm", plot::colours.gbackground))
        gate_plot.gate_curve_notes.push_back("Couldn't create vchh.cgm: no metafile of the gate curves");

    plot::gen_axis_scale(xmin, xmax, 'X', 'N', "MEMBRANE POTENTIAL (mV)");

    std::string title = steady_state_title(name);
    plot::frame.lr = 'R';
    plot::gen_axis_scale(infmin, infmax, 'Y', 'N', title);
    plot::markerlineplot(x, gateinf, n, "mls");
    if (!title.empty() && title[0] == 'M') {
        int exponent = static_cast<int>(mpower);
        for (int i = 0; i < n; ++i) gateinf[i] = static_cast<float>(tui::power(gateinf[i], exponent));
    }
    plot::markerlineplot(x, gateinf, n, "l");

    std::string title2 = time_constant_title(name);
    plot::frame.lr = 'L';
    plot::colours.glinecolor = plot::colours.markercolor = plot::colours.gaxiscolor = plot::colours.gtextcolor = c19;
    plot::gen_axis_scale(taumin, taumax, 'Y', 'N', title2);
    plot::markerlineplot(x, tau, n, "mls");

    if (plot::device.plottingon) {
        std::string why;
        if (!platform::close_output(plot::device.plotterfile, why))
            gate_plot.gate_curve_notes.push_back(output_fault("tau&inf.plt", why));
        plot::device.plotterfile = nullptr;
        plot::device.plottingon = 0;
        plot::device.graphon = 0;
    }
    if (plot::metafile.cgmon) {
        const std::string why = plot::cgmclose();
        if (!why.empty()) gate_plot.gate_curve_notes.push_back(output_fault("vchh.cgm", why));
    }

    for (std::size_t k = 0; k < gate_plot.gate_curve_notes.size(); ++k)
        tui::text_anymode(gate_plot.gate_curve_notes[k].substr(0, 79), 0, static_cast<int>(1 + k), c20 & 15,
                          plot::colours.gbackground & 15);
}

}  // namespace voltage_clamp

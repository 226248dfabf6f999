// The run screen of every shipped example, drawn as a run draws it (traces
// per step, marker and peak marks, the gate-curve plot), is the same pixel
// for pixel whether the graphics layer leaves out repeated lines or draws
// every one.
#include <gtest/gtest.h>

#include <cstdint>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/currents.h"
#include "model/gate_table.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "voltage_clamp/engine.h"
#include "voltage_clamp/gate_curves.h"
#include "voltage_clamp/parameters.h"
#include "voltage_clamp/protocol.h"
#include "voltage_clamp/run_screen.h"

namespace vc = voltage_clamp;
namespace fs = std::filesystem;
using namespace vc::param_index;

namespace {

using screen = std::vector<std::uint8_t>;

screen pixels() {
    const std::uint8_t* p = platform::graphics_pixels();
    return {p, p + platform::graphics_width * platform::graphics_height};
}

// The screens after every sweep of a run of `example`, and after its
// gate-curve plot when the run draws one. With `crossing`, the current's
// zero line is put on the potential's, so that the two traces cross and
// overlap.
std::vector<screen> run_screens(const fs::path& example, bool crossing) {
    vc::parameter_file file;
    std::string error, comment;
    bool missing = false;
    EXPECT_TRUE(vc::load_parameter_file(example.string(), file, error, missing)) << error;
    vc::protocol_vector stim{};
    vc::array.fill(0.0f);
    vc::apply_parameter_file(file, comment, stim);
    vc::array[text_output] = 0;  // no output files: the screen is the subject
    vc::array[plotting_mode] = 0;
    if (crossing) vc::array[current_zero] = vc::array[voltage_zero];
    if (vc::array[curve_gate] > 22.0f) vc::array[curve_gate] = 22.0f;
    if (vc::array[curve_gate] < 1.0f) vc::array[curve_gate] = 1.0f;
    model::read_vmodels();
    EXPECT_EQ(vc::run_refusal(stim), "");
    vc::prepare_run(stim);
    std::string prefix;
    vc::init_vc_graphics(vc::swp_dur, comment, prefix);
    vc::sweep_hooks hooks;
    hooks.sample = vc::cont_vc_plot;
    hooks.marker = vc::meas2;
    std::vector<screen> screens;
    const int sweeps = vc::sweeps_to_run(stim, vc::protocol_size);
    for (int j = 0; j < sweeps; ++j) {
        const vc::sweep_result r = vc::run_sweep(stim, j, hooks);
        if (vc::peak_reported(r)) vc::meas3(r.Imin, r.Vmin, r.timemin, r.timemin1);
        vc::flag2 = 0;
        screens.push_back(pixels());
    }
    const int gate = static_cast<int>(vc::array[curve_gate]);
    if (vc::vv[0] != 0.0f && vc::one_potential_per_sweep(stim, vc::protocol_size)) {
        vc::x_y_graph2(vc::vv.data(), vc::tauv.data(), vc::infv.data(), sweeps, gate,
                       static_cast<float>(model::activation_exponent(gate)));
        screens.push_back(pixels());
    }
    platform::closegraph();
    return screens;
}

TEST(RunDrawing, EveryShippedExampleLooksTheSameWithRepeatedLinesLeftOut) {
    platform::start_headless("");
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("zeltro_drawing_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The gate-curve plot reads the gate names from the table and writes
    // its metafile here.
    fs::copy_file(fs::path(ZELTRO_DATA_DIR) / "vmodels.val", dir / "vmodels.val",
                  fs::copy_options::overwrite_existing);
    fs::current_path(dir);
    int examples = 0;
    for (const auto& entry : fs::directory_iterator(ZELTRO_DATA_DIR)) {
        if (entry.path().extension() != ".vc") continue;
        ++examples;
        for (bool crossing : {false, true}) {
            SCOPED_TRACE(entry.path().filename().string() + (crossing ? ", traces crossing" : ""));
            platform::leave_out_repeated_lines(false);
            const std::vector<screen> every_line = run_screens(entry.path(), crossing);
            platform::leave_out_repeated_lines(true);
            const std::vector<screen> repeats_left_out = run_screens(entry.path(), crossing);
            ASSERT_EQ(repeats_left_out.size(), every_line.size());
            for (std::size_t k = 0; k < every_line.size(); ++k)
                EXPECT_TRUE(repeats_left_out[k] == every_line[k]) << "screen " << k << " differs";
        }
    }
    EXPECT_GE(examples, 4);
    fs::current_path(old);
    fs::remove_all(dir);
}

}  // namespace

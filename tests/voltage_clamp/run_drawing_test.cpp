// The run screen of every shipped example, drawn as a run draws it (traces
// per step, marker and peak marks, the gate-curve plot), is the same pixel
// for pixel as the unoptimised drawing: every segment of both traces drawn
// at every step, and the graphics layer drawing every line it is given.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>

#include <filesystem>
#include <string>
#include <vector>

#include "model/currents.h"
#include "model/gate_table.h"
#include "platform/display_list.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "tests/support/temp_folder.h"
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

// The traces drawn plainly: both segments of every step, in the colours
// and screen coordinates of the run screen.
float last_x = 0, last_v = 0, last_i = 0;
void every_segment(float Vm, float Itotal, float tme) {
    const float x = tme * vc::run_screen.timescale + vc::run_screen.toffset;
    const float v = vc::run_screen.voffset - Vm * vc::run_screen.vgain;
    const float i = vc::run_screen.ioffset - Itotal * vc::run_screen.igain;
    if (vc::run_screen.flag2 == 0) {
        vc::run_screen.flag2 = 1;
    } else {
        using platform::pixel_coord;
        platform::setcolor(static_cast<int>(vc::parameters.array[voltage_colour]) & 15);
        platform::line(pixel_coord(last_x), pixel_coord(last_v), pixel_coord(x), pixel_coord(v));
        platform::setcolor(static_cast<int>(vc::parameters.array[current_colour]) & 15);
        platform::line(pixel_coord(last_x), pixel_coord(last_i), pixel_coord(x), pixel_coord(i));
    }
    last_x = x;
    last_v = v;
    last_i = i;
}

// A change to an example's set that makes its run draw differently.
struct variant {
    const char* name;
    void (*apply)(float duration);
};
const variant variants[] = {
    {"as shipped", [](float) {}},
    // The current's zero line on the potential's, so that the two traces
    // cross and overlap, and both time markers taken during each sweep.
    {"traces crossing",
     [](float duration) {
         vc::parameters.array[current_zero] = vc::parameters.array[voltage_zero];
         vc::parameters.array[marker1] = 0.3f * duration;
         vc::parameters.array[marker2] = 0.6f * duration;
     }},
    {"crossing in one colour",
     [](float) {
         vc::parameters.array[current_zero] = vc::parameters.array[voltage_zero];
         vc::parameters.array[current_colour] = vc::parameters.array[voltage_colour];
     }},
    // Both traces far beyond the top and bottom of the screen.
    {"clipped at the screen's edges",
     [](float) {
         vc::parameters.array[full_scale_voltage] /= 16.0f;
         vc::parameters.array[full_scale_current] /= 16.0f;
     }},
    // Many steps to a pixel column, and fewer steps than columns (steep
    // segments across columns).
    {"fine steps", [](float) { vc::parameters.array[steps] = 12000; }},
    {"coarse steps", [](float) { vc::parameters.array[steps] = 150; }},
};

// How a run is drawn: every segment plainly; sample by sample with each
// line handed over on its own (the reference for the recorded picture); or
// as the program draws it, a block of samples at a time, its lines handed
// over together (with key tests after every sample, or none, as a batch run
// makes it).
enum class drawing { every_segment, sample_by_sample, in_blocks, in_blocks_untested };

// The recorded picture as text: every operation with its attributes, points
// and characters.
std::string recorded_picture() {
    std::string out;
    for (const platform::draw_op& op : platform::display_ops()) {
        out += std::to_string(static_cast<int>(op.kind)) + " " + std::to_string(op.colour) + " " +
               std::to_string(op.fill) + " " + std::to_string(op.line_style) + " " + std::to_string(op.mode) + " " +
               std::to_string(op.line_pattern) + " " + std::to_string(op.x) + "," + std::to_string(op.y) + " " +
               std::to_string(op.x2) + "," + std::to_string(op.y2) + ":";
        for (const platform::draw_point& p : platform::display_points(op))
            out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        out += " '" + std::string(platform::display_text(op)) + "'\n";
    }
    return out;
}

// The screens after every sweep of a run of `example` changed by `change`,
// and after its gate-curve plot when the run draws one; `pictures` receives
// the recorded picture after every sweep.
std::vector<screen> run_screens(const fs::path& example, const variant& change, drawing how,
                                std::vector<std::string>* pictures = nullptr) {
    vc::parameter_file file;
    std::string error, comment;
    bool missing = false;
    EXPECT_TRUE(vc::load_parameter_file(example.string(), file, error, missing)) << error;
    vc::protocol_vector stim{};
    vc::parameters.array.fill(0.0f);
    vc::apply_parameter_file(file, comment, stim);
    vc::parameters.array[text_output] = 0;  // no output files: the screen is the subject
    vc::parameters.array[plotting_mode] = 0;
    change.apply(vc::sweep_duration(stim, vc::parameters.protocol_size));
    if (vc::parameters.array[curve_gate] > 22.0f) vc::parameters.array[curve_gate] = 22.0f;
    if (vc::parameters.array[curve_gate] < 1.0f) vc::parameters.array[curve_gate] = 1.0f;
    model::read_vmodels();
    EXPECT_EQ(vc::run_refusal(stim), "");
    vc::prepare_run(stim);
    platform::leave_out_repeated_lines(how != drawing::every_segment);
    const bool in_blocks = how == drawing::in_blocks || how == drawing::in_blocks_untested;
    platform::draw_lines_one_by_one(!in_blocks);
    std::string prefix;
    vc::init_vc_graphics(vc::run_data.swp_dur, comment, prefix);
    vc::sweep_hooks hooks;
    hooks.sample = how == drawing::every_segment ? every_segment : vc::cont_vc_plot;
    if (in_blocks) hooks.samples = vc::cont_vc_plot_samples;
    // Key tests as a run makes them, answered without a key.
    if (how == drawing::in_blocks) hooks.poll = [] { return platform::key_waiting() ? 1 : 0; };
    hooks.marker = vc::meas2;
    std::vector<screen> screens;
    const int sweeps = vc::sweeps_to_run(stim, vc::parameters.protocol_size);
    for (int j = 0; j < sweeps; ++j) {
        const vc::sweep_result r = vc::run_sweep(stim, j, hooks);
        if (vc::peak_reported(r)) vc::meas3(r.Imin, r.Vmin, r.timemin, r.timemin1);
        vc::finish_vc_plot(vc::run_data.swp_dur, vc::run_data.deltat, vc::run_data.V1, vc::run_data.I, r.samples);
        vc::run_screen.flag2 = 0;
        screens.push_back(pixels());
        if (pictures) pictures->push_back(recorded_picture());
    }
    const int gate = static_cast<int>(vc::parameters.array[curve_gate]);
    if (vc::run_data.vv[0] != 0.0f && vc::one_potential_per_sweep(stim, vc::parameters.protocol_size)) {
        vc::x_y_graph2(vc::run_data.vv.data(), vc::run_data.tauv.data(), vc::run_data.infv.data(), sweeps, gate,
                       static_cast<float>(model::activation_exponent(gate)));
        screens.push_back(pixels());
    }
    platform::closegraph();
    platform::draw_lines_one_by_one(false);
    return screens;
}

TEST(RunDrawing, EveryShippedExampleLooksAsWithEverySegmentDrawn) {
    platform::start_headless("");
    // The gate-curve plot reads the gate names from the table and writes
    // its metafile here.
    const test_support::inside_temp_folder work("zeltro_drawing");
    work.copy_in(fs::path(ZELTRO_DATA_DIR) / "vmodels.val");
    int examples = 0;
    for (const auto& entry : fs::directory_iterator(ZELTRO_DATA_DIR)) {
        if (entry.path().extension() != ".vc") continue;
        ++examples;
        for (const variant& change : variants) {
            SCOPED_TRACE(entry.path().filename().string() + ", " + change.name);
            const std::vector<screen> unoptimised = run_screens(entry.path(), change, drawing::every_segment);
            std::vector<std::string> reference_pictures, pictures;
            const std::vector<screen> by_sample = run_screens(entry.path(), change, drawing::sample_by_sample,
                                                              &reference_pictures);
            ASSERT_EQ(by_sample.size(), unoptimised.size());
            for (std::size_t k = 0; k < unoptimised.size(); ++k)
                EXPECT_TRUE(by_sample[k] == unoptimised[k]) << "screen " << k << " differs, sample by sample";
            for (const drawing how : {drawing::in_blocks, drawing::in_blocks_untested}) {
                SCOPED_TRACE(how == drawing::in_blocks ? "in blocks" : "in blocks, no key tests");
                const std::vector<screen> in_blocks = run_screens(entry.path(), change, how, &pictures);
                ASSERT_EQ(in_blocks.size(), unoptimised.size());
                for (std::size_t k = 0; k < unoptimised.size(); ++k)
                    EXPECT_TRUE(in_blocks[k] == unoptimised[k]) << "screen " << k << " differs";
                // The picture is recorded as the lines drawn one by one record it.
                ASSERT_EQ(pictures.size(), reference_pictures.size());
                for (std::size_t k = 0; k < pictures.size(); ++k)
                    EXPECT_EQ(pictures[k], reference_pictures[k]) << "recorded picture after sweep " << k;
                pictures.clear();
            }
        }
    }
    EXPECT_GE(examples, 4);
}

}  // namespace

// Figures: the current graphics picture replayed from its display list into
// vector and raster files (SVG, PDF, PNG through cairo), so that lines stay
// lines and labels stay text.
//
// The figure shows the 640 x 350 screen at the 4:3 shape a monitor gave it:
// 640 x 480 points (SVG, PDF) and 1280 x 960 pixels (PNG). A picture that the
// display list could not keep whole is written as its pixels instead.
#pragma once
#include <string>
#include <vector>

namespace platform {

enum class figure_style {
    screen,  // the screen's own colours
    print,   // white background, dark traces, colours kept apart
};

constexpr double figure_width_points = 640;
constexpr double figure_height_points = 480;
constexpr int figure_png_scale = 2;

// Write NAME.svg, NAME.pdf and NAME.png of the current graphics picture.
// Each file is written under a temporary name and renamed into place only
// when all three are complete, so a failure leaves none of them half
// written. false with a message naming the file otherwise.
bool write_figure(const std::string& name, figure_style style, std::string& error);

// The three file names write_figure writes for NAME.
std::vector<std::string> figure_files(const std::string& name);

// The next unused name figNNN (fig001, fig002, ...) in the current folder,
// for a figure the user asks for interactively.
std::string next_figure_name();

}  // namespace platform

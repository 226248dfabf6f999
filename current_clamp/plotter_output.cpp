#include "current_clamp/plotter_output.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/textfile.h"
#include "plot/hpgl.h"
#include "tui/leave.h"
#include "tui/strings.h"

namespace current_clamp {

plotter_stream plotter;

namespace {

std::string plotter_fault;

bool last_went_to_printer = false;

// Is the command found in a directory of PATH?
bool command_installed(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace

void close_plot_file() {
    std::string why;
    if (plotter.plotter_file && !platform::close_output(plotter.plotter_file, why) && plotter_fault.empty())
        plotter_fault = plotter.plotter_file_name + " could not be written: " + why;
    plotter.plotter_file = nullptr;
}

std::string take_plotter_fault() {
    std::string fault = plotter_fault;
    plotter_fault.clear();
    return fault;
}

void open_plotter(int mode, const std::string& out_file_name) {
    close_plot_file();
    last_went_to_printer = mode == 1 || mode == 2;
    plotter.plotter_file_name = last_went_to_printer ? "LPT1" : out_file_name;
    if (mode >= 1 && mode <= 4) plotter.plotter_file = platform::fopen_text(plotter.plotter_file_name, "w");
    if (!plotter.plotter_file) tui::leave("Error in generating plotter output", 1);
    plotter.lj3 = mode == 2 ? 1 : 0;
    if (plotter.lj3) {
        plot::pcl_landscape(plotter.plotter_file);
        plot::pcl_enter_hpgl2(plotter.plotter_file);
    }
    plot::hpgl_rotated_init(plotter.plotter_file);
}

std::vector<std::string> annotation_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i < 6 && std::getline(in, line); ++i) {
    }
    std::string buffer;
    for (int i = 0; i < 17 && std::getline(in, line); ++i) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        tui::strip_spaces(line);
        for (char& c : line) {
            if (static_cast<unsigned char>(c) == 230) c = 'u';
            if (static_cast<unsigned char>(c) == 225) c = 'B';
        }
        std::size_t blank = line.find(' ');
        std::string value = line.substr(0, blank);
        std::string prompt = blank == std::string::npos ? "" : line.substr(blank + 1);
        buffer += prompt + ": " + value + ", ";
        if (buffer.size() > 60) {
            lines.push_back(buffer);
            buffer.clear();
        }
    }
    if (!buffer.empty()) lines.push_back(buffer);
    return lines;
}

void finish_plotter(const std::string& in_file_name, const std::string& comments, float x,
                    const std::function<float(int)>& line_y) {
    const platform::file_contents file = platform::read_file(platform::host_path(in_file_name + ".cc"));
    if (!file.ok()) tui::leave("Parameter file not found!", 1);
    int n = 0;
    for (const std::string& line : annotation_lines(file.text)) {
        ++n;
        plot::hpgl_label_at0(plotter.plotter_file, x, line_y(n), line);
    }
    ++n;
    plot::hpgl_label_at0(plotter.plotter_file, x, line_y(n), comments);
    if (plotter.lj3) {
        plot::pcl_leave_hpgl2(plotter.plotter_file);
        plot::pcl_reset(plotter.plotter_file);
    }
    close_plot_file();
}

std::string plotter_destination_note() {
    if (!last_went_to_printer) return "";
    last_went_to_printer = false;
    return "Plotter output sent to " + platform::printer_destination();
}

std::string run_plot_command() {
    if (!command_installed(plot_command))
        return std::string("Plot command \"") + plot_command + "\" is not installed; the plot is in the plot file.";
    platform::run_command(plot_command);
    return "";
}

}  // namespace current_clamp

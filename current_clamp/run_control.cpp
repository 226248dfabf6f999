#include "current_clamp/run_control.h"

#include <cstdio>

#include "current_clamp/engine.h"
#include "current_clamp/menu_fields.h"
#include "current_clamp/parameters.h"
#include "current_clamp/plot_scaling_editor.h"
#include "current_clamp/plotter_output.h"
#include "current_clamp/result_file.h"
#include "current_clamp/trace_plot.h"
#include "model/model_editor.h"
#include "platform/file_io.h"
#include "platform/graphics.h"
#include "tui/key_help.h"
#include "tui/keys.h"
#include "tui/leave.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "tui/timing.h"

namespace current_clamp {

std::string elapsed_time_line(std::int32_t begintime, std::int32_t endtime) {
    char line[64];
    std::snprintf(line, sizeof line, "Elapsed time = %5.2f minutes",
                  double(tui::ms_between(begintime, endtime)) / 60.0 / 1000.0);
    return line;
}

namespace {

// A result file to replot: a regular file that opens for reading (a folder
// or a FIFO of that name is not one).
bool result_file_exists() {
    std::string reason;
    std::FILE* f = platform::open_regular_file(result_file_name, reason);
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The menu's state; locals of the entry function in spirit.
struct menu_state {
    std::string in_file_name;
    std::string oldprmname;
    std::string out_file_name = "cc.plt";
    std::string comments;
    int menu_pos = 0;
    int replot_flag = 0;
    float oldstim[8] = {};
    int loopstop = 0;
    std::int32_t begintime = 0, endtime = 0;
};

constexpr int fkeys[] = {10,          tui::key_f3,  tui::key_f4, tui::key_f5,     tui::key_f6, tui::key_f7,
                         tui::key_f8, tui::key_f10, 'q',         tui::key_alt_f4, tui::key_f1};

// The keys of the menu and of the plot screen, for the help box of F1.
constexpr tui::key_help menu_keys[] = {
    {"Up Down", "previous or next parameter"},
    {"Left Right", "parameter in the other column"},
    {"Home End", "first or last parameter"},
    {"Enter", "take the value, next parameter"},
    {"digits . - E", "type a new value (replaces the field)"},
    {"F2", "edit the value in place instead"},
    {"Ins Del Backspace", "insert mode, delete a character"},
    {"F3", "edit the comment line"},
    {"F4", "read a parameter file (file chooser)"},
    {"F5", "edit the comment, then save under a name"},
    {"F6", "replot the last run"},
    {"F7", "replot the last run and run again over it"},
    {"F8", "edit the trace layout (ranges, weights)"},
    {"Alt+F4", "edit the gate model table"},
    {"F10", "save as param.cc and run"},
    {"Esc q", "quit (Esc first undoes an edit)"},
    {"F1", "this help"},
};
constexpr tui::key_help plot_keys[] = {
    {"any key", "back to the menu"},
    {"F1", "this help"},
};

void draw_menu(menu_state& m) {
    // A file read since the last draw may hold fewer parameters.
    if (m.menu_pos >= parameters.num_params) m.menu_pos = parameters.num_params > 0 ? parameters.num_params - 1 : 0;
    tui::cls(0, 0, 79, 24, tui::back_global);
    if (m.loopstop != 0) tui::center1(elapsed_time_line(m.begintime, m.endtime), 0, 15, tui::back_global);
    tui::center1("MIRVAN Ver. 2.0   F2:Edit a value, F10:Start, ESC:Quit", 1, 14, tui::back_global);
    tui::center1("F3:Comment, F4:Read file, F5:Write, F6:Replot, F7:Overlay, F8:Layout", 2, 14, tui::back_global);
    read_str2("Comments: ", m.comments, 3, 3, tui::display_only);
    for (int i = 0; i < parameters.num_params; ++i) {
        int k = i;
        read_fp2(fkeys, k, parameters.array[i], tui::display_only);
    }
    m.replot_flag = 0;
    for (int i = 0; i < 4; ++i) m.oldstim[4 + i] = parameters.array[1 + i];
}

// A run, from the automatic save to the key after the final plot.
void run(menu_state& m) {
    std::string param_name = "param";
    write_cc_parms(param_name, parameters.array, m.comments, 0);
    run_report report = run_simulation(parameters.array, m.comments, m.out_file_name, m.replot_flag);
    m.begintime = report.begintime;
    m.endtime = report.endtime;
    m.loopstop = report.loopstop;
    if (report.draw_final_plot)
        m.loopstop = finish_plot_mirvan(parameters.array, m.in_file_name, m.replot_flag, m.comments);
    close_plot_file();
    const std::string plot_fault = take_plotter_fault();
    if (!plot_fault.empty()) report.message = report.message.empty() ? plot_fault : report.message + "; " + plot_fault;
    if (!report.message.empty()) {
        plot_message(report.message, parameters.array);
        if (!report.draw_final_plot) tui::retkey_with_help(plot_keys);
    }
    if (m.loopstop == 0) tui::retkey_with_help(plot_keys);
    platform::closegraph();
    m.loopstop = 1;
}

// F6 and F7: the last result drawn again, with the stimulus that was in force
// when the menu was last drawn. Returns 1 when the drawing was broken off.
int replot(menu_state& m) {
    for (int i = 0; i < 4; ++i) {
        m.oldstim[i] = parameters.array[1 + i];
        parameters.array[1 + i] = m.oldstim[4 + i];
    }
    close_plot_file();
    init_mirvan_graphics(parameters.array, m.out_file_name, 0, m.comments);
    m.replot_flag = 1;
    int broken = finish_plot_mirvan(parameters.array, m.in_file_name, 1, m.comments);
    for (int i = 0; i < 4; ++i) parameters.array[1 + i] = m.oldstim[i];
    return broken;
}

}  // namespace

void run_mirvan(int argc, char** argv) {
    menu_state m;
    m.in_file_name = argc > 1 ? argv[1] : "param";
    m.oldprmname = m.in_file_name;
    read_cc_parms(m.in_file_name, parameters.array, m.comments, 1);

    while (true) {
        if (tui::get_mode() != 7) {
            tui::back_global = 1;
            tui::txtcolor = 7;
        }
        draw_menu(m);
        bool redraw = false;
        while (!redraw) {
            float& val = parameters.array[m.menu_pos];
            int key = read_fp2(fkeys, m.menu_pos, val, 4);
            switch (key) {
            case tui::key_f8:
                edit_plot();
                redraw = true;
                break;
            case tui::key_f3:
                read_str2("Comments: ", m.comments, 3, 3, 0);
                break;
            case tui::key_f5:
                read_str2("Comments: ", m.comments, 3, 3, 0);
                write_cc_parms(m.oldprmname, parameters.array, m.comments, 1);
                redraw = true;
                break;
            case tui::key_f4:
                read_cc_parms(m.oldprmname, parameters.array, m.comments, 0);
                redraw = true;
                break;
            case tui::key_alt_f4:
                model::edit_models();
                redraw = true;
                break;
            case tui::key_esc:
            case 'q':
                tui::leave("Done!", 0);
            case tui::key_f10:
                run(m);
                redraw = true;
                break;
            case tui::key_f6:
                if (!result_file_exists()) break;
                if (replot(m) == 0) {
                    m.replot_flag = 0;
                    tui::retkey_with_help(plot_keys);
                }
                m.replot_flag = 0;
                platform::closegraph();
                redraw = true;
                break;
            case tui::key_f1:
                tui::show_key_help(menu_keys);
                break;
            case tui::key_f7:
                if (!result_file_exists()) break;
                replot(m);
                m.replot_flag = 1;
                run(m);
                redraw = true;
                break;
            default:
                break;
            }
        }
    }
}

}  // namespace current_clamp

#include "voltage_clamp/run_control.h"

#include <cctype>
#include <cstdlib>

#include "model/currents.h"
#include "model/gate_table.h"
#include "model/model_editor.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/shell.h"
#include "tui/format.h"
#include "tui/key_help.h"
#include "tui/keys.h"
#include "tui/line_editor.h"
#include "tui/screen.h"
#include "voltage_clamp/engine.h"
#include "voltage_clamp/gate_curves.h"
#include "voltage_clamp/output_files.h"
#include "voltage_clamp/parameter_menu.h"
#include "voltage_clamp/protocol_screen.h"
#include "voltage_clamp/run_screen.h"

namespace voltage_clamp {

namespace {

std::string oldprmname = "param";
std::string comments;
protocol_vector stim{};
int menu_pos = 0;
bool sstep = false;
int lkey = 0;
bool restart_requested = false;

// The run without the keyboard in progress, or nullptr.
const batch_observer* g_batch = nullptr;
std::string g_batch_error;
int g_batch_sweep = 0, g_batch_markers = 0;

void batch_marker(float Itotal, float Vm, float tme) {
    meas2(Itotal, Vm, tme);
    if (g_batch->marker) g_batch->marker(g_batch_sweep, ++g_batch_markers, Itotal, Vm, tme);
}

// A final screen of a run without the keyboard; the first failure is kept.
void batch_final_screen(const char* screen) {
    std::string error;
    if (g_batch->final_screen && !g_batch->final_screen(screen, error) && g_batch_error.empty()) g_batch_error = error;
}

// The keys of each screen that waits for them, for the help box of F1.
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
    {"F5", "save the parameters under a name"},
    {"F6", "edit the voltage protocol"},
    {"Alt+F4", "edit the gate model table"},
    {"F9", "run one sweep at a time"},
    {"F10", "save as param.vc and run every sweep"},
    {"Esc Q", "quit (Esc first undoes an edit)"},
    {"F1", "this help"},
};
constexpr tui::key_help sweep_keys[] = {
    {"N", "end this sweep, go on with the next"},
    {"R", "stop the run, back to the menu"},
    {"Q", "quit the program"},
    {"F9", "pause after this sweep"},
    {"F10", "no pause after the sweeps"},
    {"F1", "this help"},
};
constexpr tui::key_help pause_keys[] = {
    {"F9", "run the next sweep"},
    {"F10", "run the remaining sweeps without pausing"},
    {"R", "stop the run, back to the menu"},
    {"Q", "quit the program"},
    {"F1", "this help"},
};
constexpr tui::key_help curve_wait_keys[] = {
    {"any key", "show the gate curves of the run"},
    {"F1", "this help"},
};
constexpr tui::key_help end_keys[] = {
    {"Q (upper case)", "quit the program"},
    {"any other key", "back to the menu"},
    {"F1", "this help"},
};

[[noreturn]] void quit_program() {
    // A quit in the middle of a run still completes what its outputs hold.
    close_run_outputs();
    platform::closegraph();
    tui::cls(0, 0, 79, 24, 0);
    tui::set_curs(0, 0);
    std::exit(0);
}

// A key pressed during a sweep. Non-zero ends the sweep at once.
int run_key() {
    if (!platform::key_waiting()) return 0;
    flush_vc_plot();  // the screen complete before a key is handled (help box, screenshot)
    int key = tui::retkey();
    if (key == tui::key_f1) {
        tui::show_key_help(sweep_keys);
        return 0;
    }
    lkey = key;
    if (sstep && key == tui::key_f10) sstep = false;
    if (key == tui::key_f9) sstep = true;
    int upper = key < 256 ? std::toupper(key) : key;
    if (upper == 'R') {
        restart_requested = true;
        return 1;
    }
    if (upper == 'N') return 1;
    if (upper == 'Q') quit_program();
    return 0;
}

// After a sweep in single-step mode: F9 one more sweep, F10 the rest freely,
// R back to the menu, Q end the program.
void single_step_pause() {
    while (lkey != tui::key_f9) {
        int key = tui::retkey_with_help(pause_keys);
        if (key == tui::key_f10) {
            sstep = false;
            break;
        }
        if (key == 'R' || key == 'r') {
            restart_requested = true;
            break;
        }
        if (key == 'Q' || key == 'q') quit_program();
        if (key == tui::key_f9) break;
    }
    lkey = 0;
}

void show_notes(const std::vector<std::string>& notes, int colour) {
    for (std::size_t k = 0; k < notes.size() && k < 3; ++k)
        tui::text_anymode(notes[k].substr(0, 79), 0, static_cast<int>(1 + k), colour & 15, 0);
}

// One run; false when it was refused (with a message on the menu).
bool run() {
    using namespace param_index;
    std::string refusal = run_refusal(stim);
    if (!refusal.empty()) {
        if (g_batch) {
            g_batch_error = refusal;
            return false;
        }
        show_message(refusal);
        sstep = false;
        return false;
    }
    if (parameters.array[curve_gate] > 22.0f) parameters.array[curve_gate] = 22.0f;
    if (parameters.array[curve_gate] < 1.0f) parameters.array[curve_gate] = 1.0f;
    std::string param_name = "param";
    // A run without the keyboard leaves the parameter files as they are.
    if (!g_batch && !write_parameters(param_name, comments, stim, 0)) {
        sstep = false;
        return false;
    }
    model::read_vmodels();
    prepare_run(stim);

    std::string fileprefix;
    init_vc_graphics(run_data.swp_dur, comments, fileprefix);
    show_notes(run_screen.run_notes, tui::whole(parameters.array[current_colour]));
    restart_requested = false;
    if (g_batch) {
        if (fileprefix == fallback_output_name || (parameters.array[text_output] == 2.0f && !run_screen.fp3) ||
            (parameters.array[plotting_mode] != 0.0f && !run_screen.fp2)) {
            for (const std::string& note : run_screen.run_notes)
                if (note.rfind("Couldn't", 0) == 0 && g_batch_error.empty()) g_batch_error = note;
        }
    }

    sweep_hooks hooks;
    hooks.sample = cont_vc_plot;
    hooks.samples = cont_vc_plot_samples;
    hooks.marker = g_batch ? batch_marker : meas2;
    hooks.poll = g_batch ? nullptr : run_key;
    const int sweeps = sweeps_to_run(stim, parameters.protocol_size);
    int started = 0;
    for (int j = 0; j < sweeps && !restart_requested; ++j) {
        if (parameters.array[text_output] == 2.0f && run_screen.fp3) write_table_sweep(run_screen.fp3, j + 1);
        ++started;
        g_batch_sweep = j;
        g_batch_markers = 0;
        sweep_result r = run_sweep(stim, j, hooks);
        gate_plot.plotting = tui::whole(parameters.array[plotting_mode]);
        if (peak_reported(r)) meas3(r.Imin, r.Vmin, r.timemin, r.timemin1);
        finish_vc_plot(run_data.swp_dur, run_data.deltat, run_data.V1, run_data.I, r.samples);
        run_screen.flag2 = 0;
        if (parameters.array[text_output] == 1.0f) {
            std::string name = trace_file_name(fileprefix, j);
            std::string fault;
            if (!write_trace_file(name, run_data.deltat, run_data.V1, run_data.I, r.samples, fault)) {
                show_run_fault(fault);
                if (g_batch && g_batch_error.empty()) g_batch_error = fault;
            }
        }
        if (g_batch && g_batch->sweep_end) g_batch->sweep_end(j, r);
        // R already asked to go back to the menu: no pause after that sweep.
        if (sstep && !restart_requested) single_step_pause();
    }

    const int gate = tui::whole(parameters.array[curve_gate]);
    const bool gate_curves = parameters.array[curve_gate] > 0.0f && run_data.vv[0] != 0.0f &&
                             one_potential_per_sweep(stim, parameters.protocol_size);
    if (g_batch) batch_final_screen("run");
    if (gate_curves) {
        if (!restart_requested && !g_batch) tui::retkey_with_help(curve_wait_keys);
        // Only the sweeps that ran have entries in the gate-curve store.
        int n = started < max_sweeps ? started : max_sweeps;
        x_y_graph2(run_data.vv.data(), run_data.tauv.data(), run_data.infv.data(), n, gate,
                   static_cast<float>(model::activation_exponent(gate)));
        if (g_batch) batch_final_screen("gates");
    }

    const std::string table_fault = close_measurement_table();
    if (!table_fault.empty()) {
        show_run_fault(table_fault);
        if (g_batch && g_batch_error.empty()) g_batch_error = table_fault;
    }
    std::string plot_fault;
    const bool plotted = close_plot_stream(plot_fault);
    if (!plot_fault.empty()) {
        show_run_fault(plot_fault);
        if (g_batch && g_batch_error.empty()) g_batch_error = plot_fault;
    }
    // The command gets the plot file only when it is complete.
    if (plotted && plot_fault.empty() && parameters.array[plotting_mode] == 4.0f) platform::run_command("h");

    if (!restart_requested && !g_batch) {
        int key = platform::read_key();
        while (key == tui::key_f1) {
            tui::show_key_help(end_keys);
            key = platform::read_key();
        }
        if (key == 'Q') quit_program();
    }
    platform::closegraph();
    run_data.V1.clear();
    run_data.V1.shrink_to_fit();
    run_data.I.clear();
    run_data.I.shrink_to_fit();
    return true;
}

void draw_menu() {
    sstep = false;
    lkey = 0;
    tui::cls(0, 0, 79, 24, tui::back_global);
    tui::center1(std::string("ZELTRO Version ") + zeltro_version, 0, 14, tui::back_global);
    tui::center1("F2:Edit mode, F3:Comment, F4:Read Parameter File, F5:Save Parameter File", 1, 14, tui::back_global);
    tui::center1("F6:Edit Protocol, F9:Single Step, F10:GO, ESC: Quit", 2, 14, tui::back_global);
    read_str2("Comments: ", comments, 3, 4, tui::display_only, 60);
    if (parameters.num_params == 0)
        show_message("No parameter file loaded: F4 reads one");
    else
        draw_parameters(menu_pos);
}

}  // namespace

bool run_batch(const std::string& comment, const protocol_vector& protocol, const batch_observer& observer,
               std::string& error) {
    comments = comment;
    stim = protocol;
    g_batch = &observer;
    g_batch_error.clear();
    const bool ran = run();
    g_batch = nullptr;
    error = g_batch_error;
    return ran && error.empty();
}

int zeltro_main(int argc, char** argv) {
    oldprmname = argc == 2 ? argv[1] : "param";
    read_parameters(oldprmname, comments, stim, 1);

    bool redraw = true;
    for (;;) {
        if (redraw) {
            if (tui::get_mode() != 7) {  // not monochrome
                tui::back_global = 1;
                tui::txtcolor = 7;
            }
            draw_menu();
            redraw = false;
        }
        int shown_page = menu_page_of(menu_pos);
        int key;
        if (parameters.num_params > 0) {
            int field = menu_pos;
            key = read_fp2(menu_pos, parameters.array[field], tui::xy_movement);
        } else {
            tui::set_curs(0, 25);
            key = tui::retkey();
        }
        switch (key) {
        case tui::key_esc:
        case 'q':
        case 'Q':
            quit_program();
        case tui::key_f10:
        case tui::key_f9:
            sstep = key == tui::key_f9;
            // A refused run leaves its message on the menu.
            redraw = run();
            break;
        case tui::key_f6:
            read_stim(stim);
            redraw = true;
            break;
        case tui::key_f3:
            read_str2("Comments: ", comments, 3, 4, 0, 60);
            break;
        case tui::key_f5:
            write_parameters(oldprmname, comments, stim, 1);
            draw_menu();
            if (!parameter_write_error().empty()) show_message(parameter_write_error());
            break;
        case tui::key_f4:
            read_parameters(oldprmname, comments, stim, 0);
            if (menu_pos >= parameters.num_params) menu_pos = 0;
            redraw = true;
            break;
        case tui::key_alt_f4:
            model::edit_models();
            redraw = true;
            break;
        case tui::key_f1:
            tui::show_key_help(menu_keys);
            break;
        default:
            break;
        }
        if (!redraw && parameters.num_params > 0 && menu_page_of(menu_pos) != shown_page) draw_parameters(menu_pos);
    }
}

}  // namespace voltage_clamp

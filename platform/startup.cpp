// Start-up: the platform options, the choice of front-end and starting it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/core.h"
#include "platform/file_io.h"
#include "platform/headless.h"
#include "platform/options.h"
#include "platform/system.h"

namespace platform {

namespace {

ui_kind g_ui = ui_kind::headless;

[[noreturn]] void usage_error(const std::string& program, const std::string& message) {
    std::fprintf(stderr, "%s: %s (see --help)\n", program.c_str(), message.c_str());
    std::exit(2);
}

bool has_display() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

ui_kind current_ui() { return g_ui; }

void start_headless(const std::string& key_script) {
    core::install_handlers();
    g_ui = ui_kind::headless;
    set_frontend(core::make_scripted_frontend(key_script, "text", nullptr));
}

void start(int& argc, char** argv, const std::string& program_name, const std::string& version) {
    start(argc, argv, program_name, version, program_options{});
}

void start(int& argc, char** argv, const std::string& program_name, const std::string& version,
           const program_options& program) {
    // Before any front-end starts, so that ours are the handlers it finds
    // (ncurses puts in its own only where it finds none).
    core::install_handlers();
    const platform_options options = parse_platform_options(std::vector<std::string>(argv + 1, argv + argc),
                                                            program.names);
    if (!options.error.empty()) usage_error(program_name, options.error);
    if (options.help) {
        std::printf("usage: %s [options] [arguments]\n"
                    "  --ui=window|terminal|headless  where to show the screens (default: a window\n"
                    "                                 when a display is available, else the terminal,\n"
                    "                                 else headless with a key script on standard input)\n"
                    "  --keys=FILE                    drive the program from a key script (headless\n"
                    "                                 unless --ui is given)\n"
                    "  --graphics=symbols|sixel|kitty how the terminal shows the graphics screen\n"
                    "                                 (default: an image where the terminal shows\n"
                    "                                 one, else symbols)\n"
                    "  --help                         this text\n"
                    "  --version                      the version\n"
                    "%s",
                    program_name.c_str(), program.help.c_str());
        std::exit(0);
    }
    if (options.version) {
        std::printf("%s %s\n", program_name.c_str(), version.c_str());
        std::exit(0);
    }
    // What remains is the program's own command line, kept for as long as
    // the program runs.
    static std::vector<std::string> own_arguments;
    own_arguments = options.rest;
    argc = 1;
    for (std::string& a : own_arguments) argv[argc++] = a.data();
    argv[argc] = nullptr;
    // Saves killed before their rename leave their temporary files here.
    remove_abandoned_saves(".");

    std::string script, keys_file = options.keys_file;
    if (options.have_keys) {
        const file_contents file = read_file(keys_file, key_script_limit, file_kind::regular_or_pipe);
        if (!file.ok()) {
            std::fprintf(stderr, "%s: cannot read the key script %s: %s\n", program_name.c_str(), keys_file.c_str(),
                         file.reason.c_str());
            std::exit(2);
        }
        script = file.text;
    }

    const frontend_choice choice = choose_frontend(options, program.unattended, has_display(), isatty(0) && isatty(1));
    std::unique_ptr<frontend> display;
    std::string why, no_window;
    if (choice.try_window) {
        display = make_window_frontend(why);
        if (display) {
            g_ui = ui_kind::window;
        } else if (choice.must_open) {
            std::fprintf(stderr, "%s: cannot open the window: %s\n", program_name.c_str(), why.c_str());
            std::exit(1);
        } else {
            no_window = why;
        }
    }
    if (!display && choice.try_terminal) {
        // No --graphics: images where the terminal shows them, else symbols.
        display = make_terminal_frontend(options.graphics, why);
        if (display) {
            g_ui = ui_kind::terminal;
        } else if (choice.must_open) {
            std::fprintf(stderr, "%s: cannot use the terminal: %s\n", program_name.c_str(), why.c_str());
            std::exit(1);
        }
    }
    // One line when the window the environment asked for could not open, so
    // that a program that goes on elsewhere is not a mystery.
    if (!no_window.empty())
        std::fprintf(stderr, "%s: cannot open the window: %s; %s\n", program_name.c_str(), no_window.c_str(),
                     display ? "using the terminal" : "going on without a display");
    if (display && !options.have_keys) {
        set_frontend(std::move(display));
        return;
    }
    if (!display) {
        g_ui = ui_kind::headless;
        if (!options.have_keys && choice.keys_from_standard_input) {
            keys_file = "standard input";
            const file_contents input = read_standard_input(key_script_limit);
            if (!input.ok()) {
                std::fprintf(stderr, "%s: cannot read the key script from standard input: %s\n", program_name.c_str(),
                             input.reason.c_str());
                std::exit(2);
            }
            script = input.text;
        } else if (!options.have_keys) {
            keys_file = "no key script (unattended run)";
        }
    }
    set_frontend(core::make_scripted_frontend(script, keys_file, std::move(display)));
}

}  // namespace platform

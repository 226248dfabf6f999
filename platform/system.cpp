// Start-up: platform options, the choice of front-end, presentation pacing,
// and a shut-down that always restores the terminal.
#include "platform/system.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/core.h"
#include "platform/file_io.h"
#include "platform/headless.h"
#include "platform/options.h"

namespace platform {

namespace {

// Owned through a raw pointer so that no static destructor runs after the
// atexit handler has shut it down.
frontend*& g_frontend = core::installed_frontend;
ui_kind g_ui = ui_kind::headless;
bool g_handlers_installed = false;
void (*volatile g_signal_restore)() = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

// The signals that end the program with the terminal restored first: those
// that ask it to end, and those of a crash (abort() and uncaught exceptions
// included). A signal that was ignored when the program started stays
// ignored.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous_actions[NSIG];
std::chrono::nanoseconds g_last_present{};
std::chrono::nanoseconds g_present_cost{};
core::clock_function g_pacing_clock = nullptr;
// At most 60 frames a second; and where a frame costs more than an eighth
// of that, the pause after it is eight times its cost, so that presenting
// never takes more than a ninth of a run's time. (A frame's cost as seen
// here leaves out the work it causes in other processes, the terminal
// reading what was written or the display server; hence the wide margin.)
constexpr std::chrono::microseconds frame_interval{1000000 / 60};
constexpr int pause_per_cost = 8;

// Restores the terminal, then hands the signal to what handled it before
// (the default action, or a sanitizer's report): a signal that was sent is
// raised again, to be delivered once this handler returns; a fault recurs
// when the faulting instruction runs again.
void on_signal(int sig, siginfo_t* info, void*) {
    if (void (*restore)() = g_signal_restore) {
        g_signal_restore = nullptr;
        restore();
    }
    sigaction(sig, &g_previous_actions[sig], nullptr);
    if (info == nullptr || info->si_code <= 0 || (sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL))
        raise(sig);
}

// An exception nobody caught: the terminal first, then the usual report.
[[noreturn]] void on_terminate() {
    end_display();
    if (g_previous_terminate) g_previous_terminate();
    std::abort();
}

void install_handlers() {
    if (g_handlers_installed) return;
    g_handlers_installed = true;
    std::atexit(end_display);
    g_previous_terminate = std::set_terminate(on_terminate);
    for (int sig : ending_signals) {
        struct sigaction previous {};
        if (sigaction(sig, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_sigaction = on_signal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &g_previous_actions[sig]);
    }
}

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

namespace core {

void set_signal_restore(void (*restore)()) { g_signal_restore = restore; }

// Processor time of all the program's threads.
std::chrono::nanoseconds process_time() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void set_pacing_clock(clock_function clock) { g_pacing_clock = clock; }
clock_function pacing_clock() { return g_pacing_clock; }

std::chrono::nanoseconds pacing_now() {
    if (g_pacing_clock) return g_pacing_clock();
    return std::chrono::steady_clock::now().time_since_epoch();
}

void present_now() {
    if (!g_frontend) return;
    const auto start = pacing_now();
    const auto start_time = process_time();
    g_frontend->present();
    g_last_present = pacing_now();
    // A frame costs its wall time, or more where a renderer works on
    // several threads at once (a software OpenGL does): the processor time
    // it took from the run.
    const auto used = g_pacing_clock ? std::chrono::nanoseconds{} : process_time() - start_time;
    g_present_cost = std::max(g_last_present - start, used);
}

}  // namespace core

void set_frontend(std::unique_ptr<frontend> fe) {
    if (g_frontend) {
        g_frontend->shutdown();
        delete g_frontend;
    }
    g_frontend = fe.release();
    install_handlers();
}

void end_program_from_frontend() {
    end_display();
    std::exit(0);
}

ui_kind current_ui() { return g_ui; }

void present_if_due() {
    if (!g_frontend) return;
    const auto pause = std::max<std::chrono::nanoseconds>(frame_interval, pause_per_cost * g_present_cost);
    if (core::pacing_now() - g_last_present >= pause) core::present_now();
}

void end_display() {
    frontend* fe = g_frontend;
    if (!fe) return;
    g_frontend = nullptr;
    fe->shutdown();
    delete fe;
}

void start_headless(const std::string& key_script) {
    install_handlers();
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
    install_handlers();
    const platform_options options =
        parse_platform_options(std::vector<std::string>(argv + 1, argv + argc), program.names);
    if (!options.error.empty()) usage_error(program_name, options.error);
    if (options.help) {
        std::printf(
            "usage: %s [options] [arguments]\n"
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
                std::fprintf(stderr, "%s: cannot read the key script from standard input: %s\n",
                             program_name.c_str(), input.reason.c_str());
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

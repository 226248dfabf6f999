// The platform's command-line options and the choice of front-end, as pure
// functions: start() applies them to the real environment.
#pragma once
#include <string>
#include <vector>

namespace platform {

// What the platform options say. Each option with a value may be written
// "--ui=window" or "--ui window".
struct platform_options {
    std::string ui;         // "window", "terminal", "headless", or "" for the default
    std::string keys_file;  // --keys: the key script (have_keys)
    bool have_keys = false;
    std::string graphics;           // "symbols", "sixel", "kitty", or "" for the default
    bool help = false;              // --help was given (parsing stopped there)
    bool version = false;           // --version was given (parsing stopped there)
    std::vector<std::string> rest;  // the program's own arguments, in their order
    std::string error;              // why the command line is refused, "" when it is not
};

// Read the platform options from args (the arguments after the program's
// name). program_names are the program's own options ("--run"), which are
// passed on in rest with their values; any other argument that starts with
// "--" is refused. Parsing stops at the first refusal, --help or --version.
platform_options parse_platform_options(const std::vector<std::string>& args,
                                        const std::vector<std::string>& program_names = {});

// Which front-end to start, given the options and the environment.
struct frontend_choice {
    bool try_window = false;    // open a window first
    bool try_terminal = false;  // then, or instead, take the terminal
    bool must_open = false;     // --ui asked for the one tried: failing to start it ends the program
    // Where the keys come from when no window or terminal was started and no
    // key script was given: standard input as a key script, or nowhere (an
    // unattended run ends at its first wait for a key).
    bool keys_from_standard_input = false;
};
// unattended: the program runs a batch job; has_display: a window system is
// announced (DISPLAY, WAYLAND_DISPLAY); on_terminal: standard input and
// output are terminals.
frontend_choice choose_frontend(const platform_options& options, bool unattended, bool has_display, bool on_terminal);

}  // namespace platform

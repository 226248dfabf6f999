// Start-up, front-ends and shut-down of our PC.
#pragma once
#include <string>
#include <vector>

namespace platform {

enum class ui_kind { window, terminal, headless };

// Read the platform options (--ui=window|terminal|headless, --keys=FILE,
// --graphics=symbols|sixel|kitty, --help, --version) and remove them from
// argc/argv; start the chosen front-end. --help and --version print and exit
// with status 0; a bad option prints a message and exits with status 2.
// program_name and version are used for --help and --version.
void start(int& argc, char** argv, const std::string& program_name, const std::string& version);

// The program's own options, which start leaves in argv for the program to
// read after it: each name ("--run") may be written "--run VALUE" or
// "--run=VALUE". An unattended program (a batch run) starts headless without
// a key script unless --ui or --keys says otherwise. help is added to the
// text of --help.
struct program_options {
    std::vector<std::string> names;
    bool unattended = false;
    std::string help;
};
void start(int& argc, char** argv, const std::string& program_name, const std::string& version,
           const program_options& program);

// Headless start for tests: keys come from the key script text.
void start_headless(const std::string& key_script);

ui_kind current_ui();

// Present the video state now if a frame is due (front-ends call this from
// the platform calls; drawing never needs to).
void present_if_due();

// Shut the front-end down and restore the terminal. Idempotent; also run at
// exit and on SIGINT, SIGTERM and SIGHUP.
void end_display();

// Save the current screen (text or graphics) as a 16-colour PNG; the text
// screen as 25 lines of 80 UTF-8 characters.
bool save_png(const std::string& path);
std::string text_screen_utf8();

// What the program's user sees at exit when the key script ran out.
constexpr int exit_key_script_ended = 3;

}  // namespace platform

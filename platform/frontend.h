// The interface between our PC's state and the front-ends that show it.
//
// The core (video, graphics, keyboard queue, clock ...) knows one front-end at
// a time through this interface; the programs never see it. One thread: the
// core calls into the front-end from inside platform calls (a key test, a key
// read, a drawing call when a frame is due).
#pragma once
#include <memory>
#include <string>

namespace platform {

class frontend {
public:
    virtual ~frontend() = default;

    // Show the current video state: text memory, cursor position and shape,
    // or the graphics pixels with the palette, depending on video_mode().
    virtual void present() = 0;

    // Collect pending input events and push their PC key codes with
    // push_key(). With wait true, block until at least one key is queued (or
    // the user closed the window: then call end_program_from_frontend()).
    // Called by key_waiting() at most every few milliseconds of wall time
    // and by read_key() with wait true.
    virtual void pump(bool wait) = 0;

    // The speaker: start a square wave of freq_hz (0 = silence).
    virtual void tone(unsigned freq_hz) = 0;

    // Hand the terminal or window back while a command runs, and take it
    // again afterwards.
    virtual void suspend() = 0;
    virtual void resume() = 0;

    // Restore the terminal / close the window. Called once.
    virtual void shutdown() = 0;

    // A test for a waiting key found the queue empty. A front-end driven by a
    // key script counts these (its @poll delays are measured in tests); the
    // others need not know.
    virtual void key_tested() {}
    // Whether key_tested does anything now. While it does not, and no typed
    // key waits, the core answers key tests without calling it.
    virtual bool counts_key_tests() const { return false; }

    // A short message for the user that must not change the picture (the
    // files an F12 figure went to): the window's title, the terminal's
    // title, or standard error without a display.
    virtual void tell(const std::string& message);
};

// Front-end factories. Each returns nullptr (with a reason in `why`) when it
// cannot start, so the caller can fall back to another.
std::unique_ptr<frontend> make_window_frontend(std::string& why);
std::unique_ptr<frontend> make_terminal_frontend(const std::string& graphics_mode, std::string& why);
// Keys come from a key script; @shot and @text save screens when the program
// next waits for a key; when the script is used up while the program waits,
// the program ends with "key script ended" and exit_key_script_ended.
std::unique_ptr<frontend> make_headless_frontend(const std::string& key_script);

// Install a front-end (replacing and shutting down any previous one).
void set_frontend(std::unique_ptr<frontend> fe);

// The window was closed or the terminal hung up: end the program cleanly
// (restores the display, exit status 0).
[[noreturn]] void end_program_from_frontend();

}  // namespace platform

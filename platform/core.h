// Internals shared by the translation units of the platform core. Not for
// the programs: they use the public headers only.
#pragma once
#include <chrono>
#include <cstdint>

#include "platform/frontend.h"

namespace platform::core {

// Set by set_frontend and end_display only. Inline, as active_frontend: a
// run looks at it at every key test.
inline frontend* installed_frontend = nullptr;

// The installed front-end, or nullptr.
inline frontend* active_frontend() { return installed_frontend; }

// Once, before any front-end starts (so that ours are the handlers it
// finds): restore the display at exit, on an uncaught exception and on the
// signals that end the program.
void install_handlers();

// The monotonic clock that paces presentation and the collecting of input
// events. Tests put in a clock of their own, which then stands for all time
// (processor time included), so that pacing is tested without depending on
// how loaded the machine is; nullptr puts the system's clocks back. Times
// taken from one clock mean nothing on another, so a change of clock starts
// the pacing afresh: frames, pumps and the key tests' clock reads.
using clock_function = std::chrono::nanoseconds (*)();
void set_pacing_clock(clock_function clock);
// The key tests' part of that: the next key test reads the clock and pumps.
void restart_key_test_pacing();
// The replacement clock, or nullptr while the system's clocks are used.
clock_function pacing_clock();
// Now, on the replacement clock or on the system's precise monotonic clock.
std::chrono::nanoseconds pacing_now();

// A front-end that puts the terminal into a mode of its own registers how
// to hand it back from a signal handler (a crash, or a signal that ends the
// program): the function may use async-signal-safe calls only. nullptr when
// nothing needs restoring.
void set_signal_restore(void (*restore)());

// Present now, unconditionally, and note the time and what it cost.
void present_now();

// Let the front-end collect its input events (at most every few
// milliseconds) and present a frame when one is due. Key tests do this.
void service_frontend();
// The key tests answered inline (quiet_key_tests) are counted as calls of
// service_frontend again; called when the answer might change (a key is
// pushed, the front-end changes) and by service_frontend itself.
void hand_back_quiet_key_tests();

// Called by the drawing operations: every so many calls it does what a key
// test does for the front-end, so that a long drawing without key tests is
// still shown and the window stays responsive. Cheap the rest of the time.
inline unsigned drawing_calls = 0;
inline void drawn() {
    if ((++drawing_calls & 63) == 0) service_frontend();
}

// F12 on the graphics screen writes the picture as a figure and is not
// queued: true when the key was taken so.
bool take_figure_key(int code);

// Graphics-mode character cells: the character last written to each cell
// (bios_read_char reads it back), reset when the mode changes.
void reset_graphics_cells();
const std::uint8_t* graphics_cells();

// Graphics pixels, 640 x 350 palette indices, writable by the core.
std::uint8_t* pixel_buffer();
// The 16-entry palette as colour numbers.
const std::uint8_t* palette();
void reset_palette();

}  // namespace platform::core

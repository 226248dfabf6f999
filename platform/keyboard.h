// The keyboard BIOS: a queue of PC key codes that the front-end fills.
//
// A key code is the character (1..255) for keys that produce one, otherwise
// 256 + the PC scan code (F1 = 315 .. F10 = 324, Home 327, Up 328, PgUp 329,
// Left 331, Right 333, End 335, Down 336, PgDn 337, Ins 338, Del 339,
// Alt+F4 363, Ctrl+End 373, Ctrl+Home 375).
#pragma once
#include <cstddef>

namespace platform {

namespace core {
// Key tests already known to find no key and to need nothing but counting
// towards the front-end's next pump (see key_waiting): the test before them
// found the queue without typed keys and a front-end that does not count
// tests. Anything that could change that answer first hands them back.
inline unsigned quiet_key_tests = 0;
bool key_waiting_in_full();
}  // namespace core

// Is a key waiting (not counting pasted characters)? Cheap: looks at the
// in-memory queue; the front-end pumps its events at most every few
// milliseconds of wall time. Inline: a run tests after every step, and most
// tests only count.
inline bool key_waiting() {
    if (core::quiet_key_tests != 0) {
        --core::quiet_key_tests;
        return false;
    }
    return core::key_waiting_in_full();
}
// Takes, at once, up to `most` of the key tests that key_waiting would
// answer false inline with nothing else to do: returns how many. A caller
// that tests after each step, key_waiting first, may leave out that many.
inline std::size_t take_quiet_key_tests(std::size_t most) {
    const std::size_t taken = most < core::quiet_key_tests ? most : core::quiet_key_tests;
    core::quiet_key_tests -= static_cast<unsigned>(taken);
    return taken;
}
// Drawing that a caller holds back while it tests for keys (a run's traces,
// handed to the graphics layer a few hundred lines at a time): a key test
// that may let the front-end show the screen calls `draw` first, so that
// what is shown is what drawing at once would show. Null when nothing is
// held back. A caller that finds a key waiting draws what it holds before
// it handles the key.
void hold_back_drawing(void (*draw)());
// Wait for a key and return its code. Presents the screen first.
int read_key();
// Empty the type-ahead.
void flush_keys();
// Put a key into the queue (front-ends and tests).
void push_key(int code);
// Put a character of a paste into the queue: read_key delivers it in its
// turn, but key_waiting does not see it and flush_keys keeps it, so that a
// paste types as if each character were typed when the program asks for it.
void push_pasted_key(int code);

}  // namespace platform

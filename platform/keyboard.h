// The keyboard BIOS: a queue of PC key codes that the front-end fills.
//
// A key code is the character (1..255) for keys that produce one, otherwise
// 256 + the PC scan code (F1 = 315 .. F10 = 324, Home 327, Up 328, PgUp 329,
// Left 331, Right 333, End 335, Down 336, PgDn 337, Ins 338, Del 339,
// Alt+F4 363, Ctrl+End 373, Ctrl+Home 375).
#pragma once

namespace platform {

// Is a key waiting (not counting pasted characters)? Cheap: looks at the in-memory queue; the front-end pumps
// its events at most every few milliseconds of wall time.
bool key_waiting();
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

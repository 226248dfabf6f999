// Decoding what a terminal sends for a key into PC key codes.
//
// Pure functions over literal tables of the sequences that xterm, tmux,
// screen, rxvt and the Linux console send; the terminal front-end uses them
// for sequences its terminfo entry does not describe.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where a byte sequence that starts with ESC stands: it may still grow
// (more bytes belong to it), it is a complete control sequence, or it is no
// control sequence (ESC followed by an ordinary key: an Alt combination).
enum class sequence_state { incomplete, complete, not_a_sequence };
sequence_state terminal_sequence_state(std::string_view seq);

// The PC key code of a complete sequence (ESC included, e.g. "\x1b[1;5H" ->
// 375), 0 when it stands for no key we know.
int decode_terminal_sequence(std::string_view seq);

// The PC key code of a character the terminal sent on its own: Enter as CR
// or LF gives 13, DEL and BS give Backspace (8), control characters are
// themselves, other characters their CP437 code; 0 when CP437 has none.
int decode_terminal_character(char32_t c);

// The code of a key pressed with Alt, from the code it gives alone (the
// terminal sends ESC before the key): Alt+F4 from F4, Alt+Q from 'q'. 0 when
// the key has no Alt code.
int alt_code_of(int pc_code);

// Every sequence the decoder knows, with its code: the fallbacks the terminal
// front-end hands to ncurses for the sequences terminfo leaves out.
std::vector<std::pair<std::string, int>> known_terminal_sequences();

}  // namespace platform

// The terminal front-end's input: terminal key sequences decoded to PC key
// codes, Esc told from the start of a sequence, and the wait for a key.
#include <poll.h>

#include <cstdlib>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/keydecode_curses.h"
#include "platform/keydecode_terminal.h"
#include "platform/terminal_frontend_internal.h"

namespace platform::terminal {

namespace {

// Bracketed paste: the terminal sends a paste between these.
constexpr std::string_view paste_start = "\x1b[200~";
constexpr std::string_view paste_end = "\x1b[201~";
constexpr int paste_gap_ms = 1000;

}  // namespace

void terminal_frontend::setup_keys() {
    // Sequences the terminfo entry leaves out get private codes; the ones it
    // describes keep its codes, decoded from their sequence when the code's
    // meaning is not fixed (F13 and up, the extended Ctrl and Alt keys).
    for (const auto& [seq, code] : known_terminal_sequences()) {
        const int bound = key_defined(seq.c_str());
        if (bound == 0) {
            define_key(seq.c_str(), private_key_code(code));
        } else if (bound > 0 && decode_curses_key(bound) == 0) {
            bound_keys_.emplace(bound, code);
        }
    }
}

int terminal_frontend::read_key_now(wint_t& ch, int timeout_ms) {
    wtimeout(stdscr, timeout_ms);
    const int r = wget_wch(stdscr, &ch);
    nodelay(stdscr, TRUE);
    return r;
}

int terminal_frontend::decode_key_code(int curses_code) {
    if (const int code = decode_curses_key(curses_code)) return code;
    if (auto it = bound_keys_.find(curses_code); it != bound_keys_.end()) return it->second;
    // A key terminfo describes that our fallbacks do not know: decode what
    // it sends.
    if (const char* seq = keybound(curses_code, 0)) {
        const int code = decode_terminal_sequence(seq);
        std::free(const_cast<char*>(seq));
        bound_keys_.emplace(curses_code, code);
        return code;
    }
    return 0;
}

// After an ESC that ncurses did not match to a key: a control sequence it
// does not know (decoded here, or dropped), an Alt combination (ESC before a
// key), or Esc alone.
int terminal_frontend::decode_escape() {
    wint_t ch = 0;
    int r = read_key_now(ch, 0);
    if (r == ERR) return 27;
    if (r == KEY_CODE_YES) {
        if (ch == KEY_RESIZE) {
            resized();
            return 27;
        }
        return alt_code_of(decode_key_code(static_cast<int>(ch)));
    }
    if (ch == '[' || ch == 'O') {
        std::string seq = "\x1b";
        seq += static_cast<char>(ch);
        while (terminal_sequence_state(seq) == sequence_state::incomplete) {
            r = read_key_now(ch, escape_delay_ms);
            if (r != OK || ch > 0x7F) break;
            seq += static_cast<char>(ch);
        }
        if (seq == paste_start) {
            read_paste();
            return 0;
        }
        if (terminal_sequence_state(seq) == sequence_state::complete) return decode_terminal_sequence(seq);
        // Longer than any key, still in its parameters: a terminal's reply
        // (the device attributes, answered too late): read to its final
        // byte and dropped, so that its digits are not typed.
        if (seq.size() > 2 && static_cast<unsigned char>(seq.back()) >= 0x20 &&
            static_cast<unsigned char>(seq.back()) < 0x40) {
            while (read_key_now(ch, escape_delay_ms) == OK && !(ch >= 0x40 && ch <= 0x7E)) {
            }
            return 0;
        }
        // ESC [ alone (or broken off): Alt+[, or Alt+O.
        if (seq.size() == 2) return alt_code_of(seq[1]);
        return 0;
    }
    if (ch == 27) {
        // ESC ESC: Esc twice, or Alt before a key that sends a sequence.
        const int second = decode_escape();
        if (second == 27) {
            deliver(27);
            return 27;
        }
        const int alt = alt_code_of(second);
        return alt ? alt : second;
    }
    return alt_code_of(decode_terminal_character(static_cast<char32_t>(ch)));
}

void terminal_frontend::deliver(int code, bool pasted) {
    // Keys typed while the too-small message hides the screen would act
    // unseen.
    if (code <= 0 || COLS < text_columns || LINES < text_rows) return;
    if (pasted)
        push_pasted_key(code);
    else
        push_key(code);
    queued_ = true;
}

// Between the bracketed paste's start and end sequences: characters only, each
// delivered as pasted. Sequences inside are dropped; a paste whose end does
// not come within paste_gap_ms is taken as ended.
void terminal_frontend::read_paste() {
    for (;;) {
        wint_t ch = 0;
        const int r = read_key_now(ch, paste_gap_ms);
        if (r == ERR) return;
        if (r == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) resized();
            continue;
        }
        if (ch == 27) {
            std::string seq = "\x1b";
            while (terminal_sequence_state(seq) == sequence_state::incomplete) {
                if (read_key_now(ch, paste_gap_ms) != OK || ch > 0x7F) break;
                seq += static_cast<char>(ch);
            }
            if (seq == paste_end) return;
            continue;
        }
        const int code = ch == '\n' ? 13 : decode_terminal_character(static_cast<char32_t>(ch));
        if (code > 0 && code < 256) deliver(code, true);
    }
}

// Reads every key that has arrived; true when one was queued.
bool terminal_frontend::drain_input() {
    queued_ = false;
    for (;;) {
        wint_t ch = 0;
        const int r = wget_wch(stdscr, &ch);
        if (r == ERR) return queued_;
        if (r == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) {
                resized();
                present();
                continue;
            }
            deliver(decode_key_code(static_cast<int>(ch)));
        } else if (ch == 27) {
            deliver(decode_escape());
        } else {
            deliver(decode_terminal_character(static_cast<char32_t>(ch)));
        }
    }
}

void terminal_frontend::pump(bool wait) {
    if (stopped_ || suspended_) return;
    if (drain_input() || !wait) return;
    int silent_wakeups = 0;
    for (;;) {
        pollfd p{fileno(in_), POLLIN, 0};
        const int n = poll(&p, 1, 500);
        if (drain_input()) return;
        if (n > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) end_program_from_frontend();
        // Readable but nothing to read: the terminal is gone.
        if (n > 0 && ++silent_wakeups > 50) end_program_from_frontend();
        if (n == 0) silent_wakeups = 0;
    }
}

}  // namespace platform::terminal

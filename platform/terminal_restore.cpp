// Giving the terminal back: at the end, around a command that runs in the
// terminal (suspend and resume), and from a signal handler, where ncurses
// cannot be used.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core.h"
#include "platform/terminal_frontend_internal.h"

namespace platform::terminal {

namespace {

// What a signal handler needs to hand the terminal back without ncurses:
// the terminal's modes from before we started, and the bytes that undo what
// we changed (attributes, cursor shape and visibility, keypad mode, the
// alternate screen). Filled while no signal handler can use it.
struct signal_restore_state {
    int in_fd = -1, out_fd = -1;
    termios modes{};
    bool have_modes = false;
    char bytes[512] = {};
    std::size_t length = 0;
};
signal_restore_state g_signal_restore;

// Bracketed paste on and off: the terminal marks what is pasted.
constexpr const char* paste_marks_on = "\x1b[?2004h";
constexpr const char* paste_marks_off = "\x1b[?2004l";

// A terminfo string with its padding delays ($<5>) left out: they are for
// ncurses to carry out, not to send. "" when the terminal has none.
std::string capability_bytes(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    if (!s || s == reinterpret_cast<char*>(-1)) return {};
    std::string bytes;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            if (const char* end = std::strchr(p, '>')) {
                p = end;
                continue;
            }
        }
        bytes += *p;
    }
    return bytes;
}

}  // namespace

void record_terminal_modes(int fd) { g_signal_restore.have_modes = tcgetattr(fd, &g_signal_restore.modes) == 0; }

// Async-signal-safe. The modes are set at once, not after the output has
// drained: a terminal that has gone away must not hold the handler.
void restore_from_signal() {
    const int saved_errno = errno;
    const signal_restore_state& s = g_signal_restore;
    for (std::size_t done = 0; done < s.length;) {
        const ssize_t n = write(s.out_fd, s.bytes + done, s.length - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    if (s.have_modes) tcsetattr(s.in_fd, TCSANOW, &s.modes);
    errno = saved_errno;
}

void terminal_frontend::prepare_leaving() {
    // Without an alternate screen our screen would stay above the shell's
    // prompt: it is cleared instead.
    leaving_.clear();
    if (capability_bytes("rmcup").empty()) {
        leaving_ = capability_bytes("clear");
        if (leaving_.empty()) leaving_ = "\r\n";
    } else {
        leaving_ = capability_bytes("rmcup");
    }
    write_raw(paste_marks_on);
}

std::string terminal_frontend::cursor_reset() const {
    if (!have_cursor_shapes_) return {};
    return cursor_reset_seq_.empty() ? std::string("\x1b[0 q") : cursor_reset_seq_;
}

void terminal_frontend::arm_signal_restore() {
    core::set_signal_restore(nullptr);
    std::string bytes;
    if (graphics_ == graphics_output::kitty) bytes += "\x1b_Ga=d\x1b\\";
    bytes += capability_bytes("sgr0");
    bytes += cursor_reset();
    bytes += capability_bytes("cnorm");
    bytes += capability_bytes("rmkx");
    bytes += paste_marks_off;
    bytes += leaving_;
    signal_restore_state& s = g_signal_restore;
    s.in_fd = fileno(in_);
    s.out_fd = fileno(out_);
    s.length = std::min(bytes.size(), sizeof s.bytes);
    std::memcpy(s.bytes, bytes.data(), s.length);
    core::set_signal_restore(restore_from_signal);
}

void terminal_frontend::suspend() {
    if (stopped_ || suspended_) return;
    write_raw(cursor_reset() + paste_marks_off);
    if (image_on_screen_) forget_screen();
    core::set_signal_restore(nullptr);
    endwin();
    suspended_ = true;
}

void terminal_frontend::resume() {
    if (stopped_ || !suspended_) return;
    suspended_ = false;
    core::set_signal_restore(restore_from_signal);
    write_raw(paste_marks_on);
    clearok(curscr, TRUE);
    refresh();
    full_ = true;
    last_look_ = cursor_look::hidden;
    present();
}

void terminal_frontend::shutdown() {
    if (stopped_) return;
    core::set_signal_restore(nullptr);
    if (!suspended_) {
        if (image_on_screen_ && graphics_ == graphics_output::kitty) write_raw("\x1b_Ga=d\x1b\\");
        write_raw(cursor_reset() + paste_marks_off);
        curs_set(1);
        endwin();
        // endwin has put the alternate screen away where there is one.
        if (capability_bytes("rmcup").empty()) write_raw(leaving_);
    }
    delscreen(screen_);
    screen_ = nullptr;
    stopped_ = true;
}

}  // namespace platform::terminal

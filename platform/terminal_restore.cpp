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

std::string terminal_frontend::cursor_reset() const {
    if (!have_cursor_shapes_) return {};
    return cursor_reset_seq_.empty() ? std::string("\x1b[0 q") : cursor_reset_seq_;
}

void terminal_frontend::arm_signal_restore() {
    core::set_signal_restore(nullptr);
    std::string bytes;
    if (graphics_ == graphics_output::kitty) bytes += "\x1b_Ga=d\x1b\\";
    auto capability = [&bytes](const char* name) {
        const char* s = tigetstr(const_cast<char*>(name));
        if (!s || s == reinterpret_cast<char*>(-1)) return false;
        // Padding delays ($<5>) are for ncurses to carry out, not to send.
        for (const char* p = s; *p; ++p) {
            if (p[0] == '$' && p[1] == '<') {
                const char* end = std::strchr(p, '>');
                if (end) {
                    p = end;
                    continue;
                }
            }
            bytes += *p;
        }
        return true;
    };
    capability("sgr0");
    bytes += cursor_reset();
    capability("cnorm");
    capability("rmkx");
    // Without an alternate screen the shell's prompt goes below our screen.
    if (!capability("rmcup")) bytes += "\r\n";
    signal_restore_state& s = g_signal_restore;
    s.in_fd = fileno(in_);
    s.out_fd = fileno(out_);
    s.length = std::min(bytes.size(), sizeof s.bytes);
    std::memcpy(s.bytes, bytes.data(), s.length);
    core::set_signal_restore(restore_from_signal);
}

void terminal_frontend::suspend() {
    if (stopped_ || suspended_) return;
    write_raw(cursor_reset());
    if (image_on_screen_) forget_screen();
    core::set_signal_restore(nullptr);
    endwin();
    suspended_ = true;
}

void terminal_frontend::resume() {
    if (stopped_ || !suspended_) return;
    suspended_ = false;
    core::set_signal_restore(restore_from_signal);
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
        write_raw(cursor_reset());
        curs_set(1);
        endwin();
    }
    delscreen(screen_);
    screen_ = nullptr;
    stopped_ = true;
}

}  // namespace platform::terminal

// The terminal front-end's start: the locale, ncurses on the given streams,
// the terminal's modes, and the factories.
#include "platform/terminal_frontend.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>
#include <cstdio>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/terminal_frontend_internal.h"

namespace platform::terminal {

bool terminal_frontend::start(std::string& why) {
    // Wide characters need a UTF-8 character type; the C locale has none.
    if (!std::setlocale(LC_CTYPE, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
        why = "TERM is not set";
        return false;
    }
    set_escdelay(escape_delay_ms);
    record_terminal_modes(fileno(in_));
    screen_ = newterm(nullptr, out_, in_);
    if (!screen_) {
        why = std::string("the terminal type \"") + term + "\" is unknown";
        return false;
    }
    set_term(screen_);
    // Until it has once come back from endwin, ncurses writes its buffer out
    // after every cursor move (it cannot tell a screen from a program that
    // only moves the cursor): a full screen went out as a hundred writes to
    // the terminal. Leaving and coming back at once, before anything is
    // drawn, makes every later update one write; the terminal sees its
    // alternate screen entered, left and entered again, and nothing else.
    endwin();
    doupdate();
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    // Ctrl+S and Ctrl+Q are keys, not flow control.
    termios modes;
    if (tcgetattr(fileno(in_), &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
        tcsetattr(fileno(in_), TCSANOW, &modes);
        def_prog_mode();
    }
    setup_colours();
    setup_keys();
    setup_cursor_shapes();
    prepare_leaving();
    arm_signal_restore();
    return true;
}

void terminal_frontend::tone(unsigned freq_hz) {
    if (stopped_ || suspended_) return;
    // A terminal has no speaker to tune: the bell rings when a tone starts.
    if (freq_hz != 0 && !tone_on_) beep();
    tone_on_ = freq_hz != 0;
}

// The terminal's title: it says the message without touching the cells.
void terminal_frontend::tell(const std::string& message) {
    if (stopped_ || suspended_) return;
    std::fprintf(out_, "\033]2;%s\007", message.c_str());
    std::fflush(out_);
}

}  // namespace platform::terminal

namespace platform {

std::unique_ptr<frontend> make_terminal_frontend_on(std::FILE* in, std::FILE* out, const std::string& graphics_mode,
                                                    std::string& why) {
    if (!isatty(fileno(in)) || !isatty(fileno(out))) {
        why = "standard input and output are not a terminal";
        return nullptr;
    }
    graphics_output graphics = graphics_output::symbols;
    std::fflush(out);
    if (!choose_graphics_output(graphics_mode, fileno(in), fileno(out), graphics, why)) return nullptr;
    auto fe = std::make_unique<terminal::terminal_frontend>(in, out, graphics);
    if (!fe->start(why)) return nullptr;
    return fe;
}

std::unique_ptr<frontend> make_terminal_frontend(const std::string& graphics_mode, std::string& why) {
    return make_terminal_frontend_on(stdin, stdout, graphics_mode, why);
}

}  // namespace platform

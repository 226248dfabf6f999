#include "platform/terminal_frontend.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/core.h"
#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/keydecode_curses.h"
#include "platform/keydecode_terminal.h"
#include "platform/terminal_graphics.h"
#include "platform/video.h"

// Last: curses defines macros that would clash with our names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace platform {

std::string terminal_too_small_message(int columns, int lines) {
    return "The terminal is " + std::to_string(columns) + " x " + std::to_string(lines) +
           "; enlarge it to at least 80 x 25.";
}

namespace {

// How the terminal shows colours.
enum class colour_depth { sixteen, eight, none };

// Esc alone is told from the start of a key's sequence after this long.
constexpr int escape_delay_ms = 25;

// A cursor in the terminal's terms: hidden, an underline or a block.
enum class cursor_look { hidden, underline, block };

cursor_look look_of(int x, int y, int start, int end) {
    if (x < 0 || x >= text_columns || y < 0 || y >= text_rows) return cursor_look::hidden;
    if (start > end) return cursor_look::hidden;
    // Shapes up to scan line 8 are meant for an 8-line cell (the programs
    // use 7..8 for the underline and 1..8 for the block), larger ones for a
    // 16-line cell. A cursor that starts below the middle is an underline.
    const int cell_lines = end > 8 ? 16 : 8;
    return start > cell_lines / 2 ? cursor_look::underline : cursor_look::block;
}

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

class terminal_frontend final : public frontend {
public:
    terminal_frontend(std::FILE* in, std::FILE* out, graphics_output graphics) : in_(in), out_(out), graphics_(graphics) {}

    bool start(std::string& why);

    void present() override;
    void pump(bool wait) override;
    void tone(unsigned freq_hz) override;
    void suspend() override;
    void resume() override;
    void shutdown() override;

private:
    std::FILE* in_;
    std::FILE* out_;
    graphics_output graphics_;
    SCREEN* screen_ = nullptr;
    colour_depth depth_ = colour_depth::none;
    bool have_cursor_shapes_ = false;
    std::string cursor_shape_seq_;  // Ss capability or DECSCUSR, with %d for the shape
    std::string cursor_reset_seq_;
    std::map<int, int> bound_keys_;  // terminfo key codes decoded from their sequences
    graphics_renderer renderer_;

    bool suspended_ = false;
    bool stopped_ = false;
    bool full_ = true;
    bool too_small_shown_ = false;
    bool image_on_screen_ = false;
    int last_mode_ = -1;
    std::uint8_t text_shadow_[text_memory_size] = {};
    std::vector<std::uint8_t> pixel_shadow_;
    std::uint8_t palette_shadow_[16] = {};
    cursor_look last_look_ = cursor_look::hidden;
    int last_cursor_x_ = -1, last_cursor_y_ = -1;
    bool tone_on_ = false;

    int origin_x() const { return COLS > text_columns ? (COLS - text_columns) / 2 : 0; }
    int origin_y() const { return LINES > text_rows ? (LINES - text_rows) / 2 : 0; }

    void setup_colours();
    void setup_keys();
    void setup_cursor_shapes();
    void put_cell(int y, int x, char32_t ch, int fg, int bg, attr_t extra);
    void put_text_cell(int y, int x, std::uint8_t ch, std::uint8_t attr, bool mono);
    void present_text(bool mono);
    void present_graphics();
    void show_too_small();
    void set_cursor_look(cursor_look look);
    void write_raw(const std::string& s);
    void forget_screen();
    void arm_signal_restore();

    // Keys.
    bool drain_input();
    int read_key_now(wint_t& ch, int timeout_ms);
    int decode_key_code(int curses_code);
    int decode_escape();
};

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
    g_signal_restore.have_modes = tcgetattr(fileno(in_), &g_signal_restore.modes) == 0;
    screen_ = newterm(nullptr, out_, in_);
    if (!screen_) {
        why = std::string("the terminal type \"") + term + "\" is unknown";
        return false;
    }
    set_term(screen_);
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
    arm_signal_restore();
    return true;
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
    if (have_cursor_shapes_) bytes += cursor_reset_seq_.empty() ? std::string("\x1b[0 q") : cursor_reset_seq_;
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

void terminal_frontend::setup_colours() {
    if (!has_colors()) return;
    start_color();
    // Pair 0 is black on black like every other pair of equal colours.
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    if (COLORS >= 16 && COLOR_PAIRS >= 256) {
        depth_ = colour_depth::sixteen;
        for (int fg = 0; fg < 16; ++fg)
            for (int bg = 0; bg < 16; ++bg)
                if (fg || bg) init_pair(static_cast<short>(fg * 16 + bg), static_cast<short>(fg), static_cast<short>(bg));
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        depth_ = colour_depth::eight;
        for (int fg = 0; fg < 8; ++fg)
            for (int bg = 0; bg < 8; ++bg)
                if (fg || bg) init_pair(static_cast<short>(fg * 8 + bg), static_cast<short>(fg), static_cast<short>(bg));
    }
}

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

void terminal_frontend::setup_cursor_shapes() {
    char* ss = tigetstr(const_cast<char*>("Ss"));
    char* se = tigetstr(const_cast<char*>("Se"));
    if (ss && ss != reinterpret_cast<char*>(-1)) {
        cursor_shape_seq_ = ss;
        if (se && se != reinterpret_cast<char*>(-1)) cursor_reset_seq_ = se;
        have_cursor_shapes_ = true;
        return;
    }
    // xterm and its relatives know DECSCUSR even where terminfo is silent.
    const char* term = std::getenv("TERM");
    const std::string t = term ? term : "";
    for (const char* prefix : {"xterm", "tmux", "screen", "rxvt", "foot", "alacritty", "kitty", "wezterm", "vte"})
        if (t.rfind(prefix, 0) == 0) {
            have_cursor_shapes_ = true;
            break;
        }
}

void terminal_frontend::write_raw(const std::string& s) {
    if (s.empty()) return;
    std::fwrite(s.data(), 1, s.size(), out_);
    std::fflush(out_);
}

void terminal_frontend::set_cursor_look(cursor_look look) {
    if (look == cursor_look::hidden) {
        curs_set(0);
        return;
    }
    curs_set(1);
    if (!have_cursor_shapes_) return;
    // DECSCUSR: 1 blinking block, 3 blinking underline.
    const int shape = look == cursor_look::block ? 1 : 3;
    if (!cursor_shape_seq_.empty())
        write_raw(tiparm(cursor_shape_seq_.c_str(), shape));
    else
        write_raw("\x1b[" + std::to_string(shape) + " q");
}

void terminal_frontend::put_cell(int y, int x, char32_t ch, int fg, int bg, attr_t extra) {
    attr_t attrs = extra;
    int pair = 0;
    if (fg == bg) ch = U' ';
    switch (depth_) {
        case colour_depth::sixteen:
            pair = ansi_of_pc_colour(fg) * 16 + ansi_of_pc_colour(bg);
            break;
        case colour_depth::eight:
            // Bright foregrounds as bold; backgrounds have eight colours.
            pair = ansi_of_pc_colour(fg & 7) * 8 + ansi_of_pc_colour(bg & 7);
            if (fg & 8) attrs |= A_BOLD;
            break;
        case colour_depth::none:
            if (bg != 0) attrs |= A_REVERSE;
            if (fg & 8) attrs |= A_BOLD;
            break;
    }
    wchar_t text[2] = {static_cast<wchar_t>(ch), 0};
    cchar_t cell;
    setcchar(&cell, text, attrs, static_cast<short>(pair), nullptr);
    mvadd_wch(y, x, &cell);
}

void terminal_frontend::put_text_cell(int y, int x, std::uint8_t ch, std::uint8_t attr, bool mono) {
    int fg = attr & 15, bg = (attr >> 4) & 7;
    attr_t extra = 0;
    if (mono) {
        // The monochrome adapter: reverse video, underline, bright, hidden.
        const bool bright = (attr & 8) != 0;
        if ((attr & 0x77) == 0x70) {
            fg = 0;
            bg = 7;
        } else if ((attr & 0x77) == 0) {
            fg = bg = 0;
        } else {
            if ((attr & 7) == 1) extra |= A_UNDERLINE;
            fg = bright ? 15 : 7;
            bg = 0;
        }
    }
    put_cell(y, x, cp437_unicode[ch], fg, bg, extra);
}

void terminal_frontend::forget_screen() {
    if (image_on_screen_ && graphics_ == graphics_output::kitty) write_raw("\x1b_Ga=d\x1b\\");
    image_on_screen_ = false;
    clearok(curscr, TRUE);
    erase();
}

void terminal_frontend::show_too_small() {
    if (too_small_shown_) return;
    forget_screen();
    set_cursor_look(cursor_look::hidden);
    const std::string message = terminal_too_small_message(COLS, LINES);
    // Wrapped at the terminal's width, from the top left.
    int y = 0;
    for (std::size_t at = 0; at < message.size() && y < LINES; at += static_cast<std::size_t>(COLS), ++y)
        mvaddnstr(y, 0, message.c_str() + at, COLS);
    wnoutrefresh(stdscr);
    doupdate();
    too_small_shown_ = true;
    full_ = true;
}

void terminal_frontend::present_text(bool mono) {
    const std::uint8_t* text = text_memory();
    const cursor_look look = look_of(cursor_x(), cursor_y(), cursor_shape_start(), cursor_shape_end());
    const bool cursor_moved = look != cursor_look::hidden && (cursor_x() != last_cursor_x_ || cursor_y() != last_cursor_y_);
    if (!full_ && look == last_look_ && !cursor_moved && std::memcmp(text, text_shadow_, text_memory_size) == 0)
        return;
    if (full_) forget_screen();
    const int ox = origin_x(), oy = origin_y();
    for (int i = 0; i < text_memory_size; i += 2) {
        if (!full_ && text[i] == text_shadow_[i] && text[i + 1] == text_shadow_[i + 1]) continue;
        const int cell = i / 2;
        put_text_cell(oy + cell / text_columns, ox + cell % text_columns, text[i], text[i + 1], mono);
    }
    std::memcpy(text_shadow_, text, text_memory_size);
    if (look != cursor_look::hidden) move(oy + cursor_y(), ox + cursor_x());
    wnoutrefresh(stdscr);
    doupdate();
    if (full_ || look != last_look_) set_cursor_look(look);
    last_look_ = look;
    last_cursor_x_ = cursor_x();
    last_cursor_y_ = cursor_y();
    full_ = false;
}

void terminal_frontend::present_graphics() {
    const std::uint8_t* pixels = graphics_pixels();
    constexpr std::size_t pixel_count = static_cast<std::size_t>(graphics_width) * graphics_height;
    std::uint8_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = static_cast<std::uint8_t>(palette_colour(i) & 15);
    if (!full_ && pixel_shadow_.size() == pixel_count && std::memcmp(pixels, pixel_shadow_.data(), pixel_count) == 0 &&
        std::memcmp(palette, palette_shadow_, sizeof palette) == 0)
        return;
    pixel_shadow_.assign(pixels, pixels + pixel_count);
    std::memcpy(palette_shadow_, palette, sizeof palette);

    // The largest area of the text screen's proportions, centred.
    const int columns = std::min(COLS, LINES * text_columns / text_rows);
    const int rows = std::min(LINES, columns * text_rows / text_columns);
    const int ox = (COLS - columns) / 2, oy = (LINES - rows) / 2;
    if (full_) forget_screen();
    if (full_ || last_look_ != cursor_look::hidden) set_cursor_look(cursor_look::hidden);
    last_look_ = cursor_look::hidden;

    if (graphics_ == graphics_output::symbols) {
        const std::vector<symbol_cell> cells = renderer_.symbols(pixels, graphics_width, graphics_height, palette, columns, rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const symbol_cell& cell = cells[static_cast<std::size_t>(r) * columns + c];
                put_cell(oy + r, ox + c, cell.symbol, cell.fg, cell.bg, 0);
            }
        wnoutrefresh(stdscr);
        doupdate();
    } else {
        winsize size{};
        int cell_width = 10, cell_height = 20;
        if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0 && size.ws_col > 0 &&
            size.ws_row > 0) {
            cell_width = size.ws_xpixel / size.ws_col;
            cell_height = size.ws_ypixel / size.ws_row;
        }
        const std::string image = renderer_.image(graphics_, pixels, graphics_width, graphics_height, palette, columns,
                                                  rows, cell_width, cell_height);
        // Put the cursor where the image goes with ncurses, so that it
        // knows where the cursor is once the image is written around it.
        move(oy, ox);
        wnoutrefresh(stdscr);
        doupdate();
        write_raw("\x1b" "7" + image + "\x1b" "8");
        image_on_screen_ = true;
    }
    full_ = false;
}

void terminal_frontend::present() {
    if (suspended_ || stopped_) return;
    if (COLS < text_columns || LINES < text_rows) {
        show_too_small();
        return;
    }
    too_small_shown_ = false;
    const int mode = video_mode();
    if (mode != last_mode_) full_ = true;
    last_mode_ = mode;
    if (mode == mode_ega_graphics)
        present_graphics();
    else
        present_text(mode == mode_mono_text);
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
            full_ = true;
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
        if (terminal_sequence_state(seq) == sequence_state::complete) return decode_terminal_sequence(seq);
        // ESC [ alone (or broken off): Alt+[, or Alt+O.
        if (seq.size() == 2) return alt_code_of(seq[1]);
        return 0;
    }
    if (ch == 27) {
        // ESC ESC: Esc twice, or Alt before a key that sends a sequence.
        const int second = decode_escape();
        if (second == 27) {
            push_key(27);
            return 27;
        }
        const int alt = alt_code_of(second);
        return alt ? alt : second;
    }
    return alt_code_of(decode_terminal_character(static_cast<char32_t>(ch)));
}

// Reads every key that has arrived; true when one was queued.
bool terminal_frontend::drain_input() {
    bool queued = false;
    for (;;) {
        wint_t ch = 0;
        const int r = wget_wch(stdscr, &ch);
        if (r == ERR) return queued;
        int code = 0;
        if (r == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) {
                full_ = true;
                present();
                continue;
            }
            code = decode_key_code(static_cast<int>(ch));
        } else if (ch == 27) {
            code = decode_escape();
        } else {
            code = decode_terminal_character(static_cast<char32_t>(ch));
        }
        if (code > 0) {
            push_key(code);
            queued = true;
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

void terminal_frontend::tone(unsigned freq_hz) {
    if (stopped_ || suspended_) return;
    // A terminal has no speaker to tune: the bell rings when a tone starts.
    if (freq_hz != 0 && !tone_on_) beep();
    tone_on_ = freq_hz != 0;
}

void terminal_frontend::suspend() {
    if (stopped_ || suspended_) return;
    if (have_cursor_shapes_) write_raw(cursor_reset_seq_.empty() ? std::string("\x1b[0 q") : cursor_reset_seq_);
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
        if (have_cursor_shapes_) write_raw(cursor_reset_seq_.empty() ? std::string("\x1b[0 q") : cursor_reset_seq_);
        curs_set(1);
        endwin();
    }
    delscreen(screen_);
    screen_ = nullptr;
    stopped_ = true;
}

}  // namespace

std::unique_ptr<frontend> make_terminal_frontend_on(std::FILE* in, std::FILE* out, const std::string& graphics_mode,
                                                    std::string& why) {
    graphics_output graphics = graphics_output::symbols;
    if (!choose_graphics_output(graphics_mode, graphics, why)) return nullptr;
    if (!isatty(fileno(in)) || !isatty(fileno(out))) {
        why = "standard input and output are not a terminal";
        return nullptr;
    }
    auto fe = std::make_unique<terminal_frontend>(in, out, graphics);
    if (!fe->start(why)) return nullptr;
    return fe;
}

std::unique_ptr<frontend> make_terminal_frontend(const std::string& graphics_mode, std::string& why) {
    return make_terminal_frontend_on(stdin, stdout, graphics_mode, why);
}

}  // namespace platform

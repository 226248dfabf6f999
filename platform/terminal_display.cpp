// The terminal front-end's display: colours, the text screen as cells, the
// cursor's shape, and the message shown while the terminal is too small.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/terminal_frontend.h"
#include "platform/terminal_frontend_internal.h"
#include "platform/video.h"

namespace platform {

std::string terminal_too_small_message(int columns, int lines) {
    return "The terminal is " + std::to_string(columns) + " x " + std::to_string(lines) +
           "; enlarge it to at least 80 x 25.";
}

}  // namespace platform

namespace platform::terminal {

cursor_look look_of(int x, int y, int start, int end) {
    if (x < 0 || x >= text_columns || y < 0 || y >= text_rows) return cursor_look::hidden;
    if (start > end) return cursor_look::hidden;
    // Shapes up to scan line 8 are meant for an 8-line cell (the programs
    // use 7..8 for the underline and 1..8 for the block), larger ones for a
    // 16-line cell. A cursor that starts below the middle is an underline.
    const int cell_lines = end > 8 ? 16 : 8;
    return start > cell_lines / 2 ? cursor_look::underline : cursor_look::block;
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
                if (fg || bg)
                    init_pair(static_cast<short>(fg * 16 + bg), static_cast<short>(fg), static_cast<short>(bg));
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        depth_ = colour_depth::eight;
        for (int fg = 0; fg < 8; ++fg)
            for (int bg = 0; bg < 8; ++bg)
                if (fg || bg)
                    init_pair(static_cast<short>(fg * 8 + bg), static_cast<short>(fg), static_cast<short>(bg));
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

cchar_t terminal_frontend::cell_of(char32_t ch, int fg, int bg, attr_t extra) const {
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
    return cell;
}

void terminal_frontend::put_cell(int y, int x, char32_t ch, int fg, int bg, attr_t extra) {
    const cchar_t cell = cell_of(ch, fg, bg, extra);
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
    const bool cursor_moved = look != cursor_look::hidden &&
                              (cursor_x() != last_cursor_x_ || cursor_y() != last_cursor_y_);
    if (!full_ && look == last_look_ && !cursor_moved && text_shadow_.same_screen(text)) return;
    if (full_) forget_screen();
    const int ox = origin_x(), oy = origin_y();
    for (int i = 0; i < text_memory_size; i += 2) {
        if (!full_ && text_shadow_.same_cell(text, i)) continue;
        const int cell = i / 2;
        put_text_cell(oy + cell / text_columns, ox + cell % text_columns, text[i], text[i + 1], mono);
    }
    text_shadow_.remember(text);
    if (look != cursor_look::hidden) move(oy + cursor_y(), ox + cursor_x());
    wnoutrefresh(stdscr);
    doupdate();
    if (full_ || look != last_look_) set_cursor_look(look);
    last_look_ = look;
    last_cursor_x_ = cursor_x();
    last_cursor_y_ = cursor_y();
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

}  // namespace platform::terminal

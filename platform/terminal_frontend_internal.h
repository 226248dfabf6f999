// The terminal front-end's class, shared by its translation units: the
// display (terminal_display.cpp: the text screen, colours, the cursor, the
// too-small message), the graphics screen (terminal_graphics_display.cpp),
// input decoding (terminal_input.cpp), and start-up and giving the terminal
// back (terminal_frontend.cpp, terminal_restore.cpp). Not for the programs.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/change_shadow.h"
#include "platform/frontend.h"
#include "platform/terminal_graphics.h"
#include "platform/terminal_line_art.h"
#include "platform/video.h"

// Last: curses defines macros that would clash with our names.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace platform::terminal {

// How the terminal shows colours.
enum class colour_depth { sixteen, eight, none };

// Esc alone is told from the start of a key's sequence after this long.
constexpr int escape_delay_ms = 25;

// A cursor in the terminal's terms: hidden, an underline or a block.
enum class cursor_look { hidden, underline, block };

cursor_look look_of(int x, int y, int start, int end);

// Keeps the terminal's modes from before we started, for restore_from_signal.
void record_terminal_modes(int fd);

// Registered with the core as the way to give the terminal back from a
// signal handler; async-signal-safe.
void restore_from_signal();

class terminal_frontend final : public frontend {
public:
    terminal_frontend(std::FILE* in, std::FILE* out, graphics_output graphics)
        : in_(in), out_(out), graphics_(graphics) {}

    bool start(std::string& why);

    void present() override;
    void pump(bool wait) override;
    void tone(unsigned freq_hz) override;
    void tell(const std::string& message) override;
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
    line_art_cache line_art_cache_;
    std::vector<symbol_cell> shown_cells_;  // the graphics screen's cells as last put on the screen

    bool suspended_ = false;
    bool stopped_ = false;
    bool full_ = true;
    bool too_small_shown_ = false;
    bool image_on_screen_ = false;
    int last_mode_ = -1;
    text_shadow text_shadow_;
    graphics_shadow graphics_shadow_;
    cursor_look last_look_ = cursor_look::hidden;
    int last_cursor_x_ = -1, last_cursor_y_ = -1;
    bool tone_on_ = false;

    int origin_x() const { return COLS > text_columns ? (COLS - text_columns) / 2 : 0; }
    int origin_y() const { return LINES > text_rows ? (LINES - text_rows) / 2 : 0; }

    // Display.
    void setup_colours();
    void setup_cursor_shapes();
    // A cell in the terminal's colours, and putting one on the screen.
    cchar_t cell_of(char32_t ch, int fg, int bg, attr_t extra) const;
    void put_cell(int y, int x, char32_t ch, int fg, int bg, attr_t extra);
    void put_text_cell(int y, int x, std::uint8_t ch, std::uint8_t attr, bool mono);
    void present_text(bool mono);
    void present_graphics();
    void show_too_small();
    // The terminal's size changed: everything is drawn again, the too-small
    // message too (it names the size).
    void resized() {
        full_ = true;
        too_small_shown_ = false;
    }
    void set_cursor_look(cursor_look look);
    void write_raw(const std::string& s);
    void forget_screen();

    // Giving the terminal back.
    std::string leaving_;    // the bytes that put our screen away at the end
    void prepare_leaving();  // also turns on the marks of pasted text
    void arm_signal_restore();
    std::string cursor_reset() const;  // the bytes that put the cursor shape back, or ""

    // Keys.
    bool queued_ = false;  // a key was queued since drain_input began
    void setup_keys();
    void deliver(int code, bool pasted = false);
    void read_paste();
    bool drain_input();
    int read_key_now(wint_t& ch, int timeout_ms);
    int decode_key_code(int curses_code);
    int decode_escape();
};

}  // namespace platform::terminal

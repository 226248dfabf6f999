// The PC video BIOS and text screen memory, in software.
//
// One instance per program. Drawing changes this state only; the front-end
// presents it when the program waits for or tests for a key, or when a frame
// is due (at most 60 times a second).
#pragma once
#include <cstdint>

namespace platform {

constexpr int text_columns = 80;
constexpr int text_rows = 25;

// BIOS video modes the system uses.
constexpr int mode_colour_text = 3;
constexpr int mode_mono_text = 7;
constexpr int mode_ega_graphics = 16;  // 640 x 350, 16 colours, 8 x 14 cells

// Current BIOS video mode (function 0Fh). 3 at start.
int video_mode();
// Switch modes (function 00h): clears the screen of the new mode.
void set_video_mode(int mode);

// Text screen memory: 25 rows of 80 cells, 2 bytes a cell (CP437 character,
// then attribute), a row every 160 bytes. The colour (0xB800) and monochrome
// (0xB000) segments both address this one block. Writes here show at the next
// presentation.
std::uint8_t* text_memory();
constexpr int text_memory_size = text_columns * text_rows * 2;

// Hardware cursor of page 0 (function 02h). A row of 25 or more hides it;
// a row or column outside 0..255 is stored as 255 (off the screen).
void set_cursor_position(int x, int y);
int cursor_x();
int cursor_y();
// Cursor shape (function 01h): scan lines start to end, each 0..15.
void set_cursor_shape(int start, int end);
int cursor_shape_start();
int cursor_shape_end();

// Blank the window of cells with the given inclusive corners (function 06h,
// line count 0). In a text mode `fill` is the attribute byte written with a
// blank character; in graphics it is the pixel colour of the cells.
// Corners outside the screen are clipped; nothing happens when bottom < top
// or right < left.
void bios_blank_window(int top, int left, int bottom, int right, std::uint8_t fill);

// Write one character at the cursor (function 09h, count 1, page 0).
// Text mode: character and attribute into screen memory.
// Graphics: the 8-pixel-wide glyph of the mode's font at the cursor cell in
// colour (attr & 15); with bit 7 of attr set the glyph is combined with the
// pixels already there by exclusive or, otherwise glyph pixels are replaced
// and the other pixels of the cell stay as they were.
void bios_write_char(std::uint8_t character, std::uint8_t attr);

// Read character and attribute at the cursor (function 08h, page 0):
// attribute * 256 + character. In graphics modes the attribute is 0 and the
// character is the one last written to that cell, or 32.
std::uint16_t bios_read_char();

}  // namespace platform

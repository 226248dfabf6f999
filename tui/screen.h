// Screen text and boxes in character cells, on the text screen and on the
// graphics screen alike.
//
// Cells: column x 0..79, row y 0..24, x first. Colours are the 16 PC palette
// numbers. Characters are bytes of code page 437; strings are byte strings in
// that code page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display_list.h"

namespace tui {

// Screen background, initially 0; the menus set it to 1 unless the display is
// monochrome (video mode 7). The toolkit's editors clear fields with it.
extern std::int16_t back_global;
// Normal field text colour, initially 7.
extern std::int16_t txtcolor;
// Initially 1; the software cursor's colour in mode 16 is fore_global ^ 15.
extern std::int16_t fore_global;

// The BIOS video mode (3 colour text, 7 monochrome text, 16 EGA graphics).
int get_mode();
// 1 if the video mode is 3 or 7, else 0.
int text_mode();

// Hardware cursor of page 0 to cell (x, y); row 25 parks it off screen.
void set_curs(int x, int y);
// Hardware cursor shape: scan lines start to end, each taken modulo 16.
// (7, 8) is the underline of overwrite mode, (1, 8) the block of insert mode.
void define_cursor(int start, int end);
// Software cursor on a graphics screen at cell (x, y): type 0 an underline,
// any other a block. Drawn by exclusive or, so a second identical call
// removes it. Does nothing on a text screen.
void cursor(int x, int y, int type);

// Text screen: the string into screen memory from (x, y) with attribute
// ((back & 7) << 4) | (fore & 15); the hardware cursor does not move. Cells
// past column 79 are not written.
void text_tmode(const std::string& string, int x, int y, int fore, int back);
// Text screen: one character through the BIOS at (x, y) with attribute
// fore | ((back & 7) << 4) (fore not masked); moves the cursor there.
void char_tmode(int character, int x, int y, int fore, int back);
// Graphics screen: one character per cell from (x, y) rightwards (no wrap);
// returns the string's length.
int text_gmode(const std::string& string, int x, int y, int fore, int back);
// Graphics screen: the cell is filled with back, then the glyph drawn in fore.
void char_gmode(int character, int x, int y, int fore, int back);
// The text-mode form on a text screen, else the graphics form.
void text_anymode(const std::string& string, int x, int y, int fore, int back);
void char_anymode(int character, int x, int y, int fore, int back);
// One character with a raw BIOS attribute (text) or colour (graphics).
void char_hmode(int character, int x, int y, int color);
// Character and attribute at (x, y): stores the character, returns
// attribute * 256 + character. Moves the cursor there.
int read_char(int& character, int x, int y);

// Blank the cells of the rectangle with inclusive corners (x1, y1), (x2, y2):
// attribute background * 16 on a text screen (background 8..15 sets the
// blink bit), pixel colour background on a graphics screen. Nothing when
// y2 < y1.
void cls(int x1, int y1, int x2, int y2, int background);
// Column at which a string is centred on the 80-column screen:
// (80 - length) / 2 rounded down; 0 for strings of 80 characters or more.
int center_pos(const std::string& message);
// The string centred on the row through text_anymode.
void center1(const std::string& message, int row, int fore, int back);
// Frame of double lines; the cells inside are not touched.
void double_text_box(int ulx, int uly, int lrx, int lry, int fore, int back);
// Frame of single lines; the inside is blanked in fore on back.
void single_text_box(int ulx, int uly, int lrx, int lry, int fore, int back);

// The one save slot: save_bkg copies the text-screen rectangle (characters
// and attributes, inclusive corners, clipped to the screen) into it,
// replacing whatever it held; restore_bkg copies it back to the same
// rectangle and empties the slot. A restore with an empty slot does nothing.
void save_bkg(int ulx, int uly, int lrx, int lry);
void restore_bkg(int ulx, int uly, int lrx, int lry);

// A rectangle of cells kept by its caller rather than in the one slot, on a
// text screen (characters and attributes) or a graphics screen (the pixels of
// the cells, and the picture's display list), so that a box can be shown over
// a screen that itself holds the slot (the file chooser) and then removed
// without a trace. restore_rect puts it back on the screen mode it was taken
// from and does nothing after a change of mode.
struct saved_rect {
    int mode = -1;
    int left = 0, top = 0, right = -1, bottom = -1;  // cells, clipped to the screen
    std::vector<std::uint8_t> bytes;                 // text cells or pixels, row after row
    platform::display_list::saved_list picture;      // graphics only
};
saved_rect save_rect(int ulx, int uly, int lrx, int lry);
void restore_rect(const saved_rect& saved);

}  // namespace tui

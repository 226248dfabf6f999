// The graphics screen in the terminal: as cells of symbols, or as a sixel or
// kitty image placed over the text screen's area.
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

#include "platform/graphics.h"
#include "platform/terminal_line_art.h"
#include "platform/terminal_frontend_internal.h"

namespace platform::terminal {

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
        const std::vector<symbol_cell> cells =
            line_art_cells(pixels, graphics_width, graphics_height, palette, columns, rows, texts_of_picture());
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
        std::string image = renderer_.image(graphics_, pixels, graphics_width, graphics_height, palette, columns,
                                            rows, cell_width, cell_height);
        // Nothing may scroll: a picture that reaches the last row would move
        // the cursor below it, scrolling the screen up a row. A kitty image
        // is told not to move the cursor; a sixel image that reaches the
        // bottom goes in sixel display mode, which draws it from the top left
        // corner without moving the cursor.
        std::string before, after;
        int at_x = ox, at_y = oy;
        if (graphics_ == graphics_output::kitty) {
            const std::string command = "\x1b_Ga=T,";
            if (const std::size_t at = image.find(command); at != std::string::npos)
                image.insert(at + command.size(), "C=1,");
        } else if (oy + rows >= LINES) {
            before = "\x1b[?80h";
            after = "\x1b[?80l";
            at_x = at_y = 0;
        }
        // Put the cursor where the image goes with ncurses, so that it
        // knows where the cursor is once the image is written around it.
        move(at_y, at_x);
        wnoutrefresh(stdscr);
        doupdate();
        write_raw("\x1b" "7" + before + image + after + "\x1b" "8");
        image_on_screen_ = true;
    }
    full_ = false;
}

}  // namespace platform::terminal

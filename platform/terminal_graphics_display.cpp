// The graphics screen in the terminal: as cells of symbols, or as a sixel or
// kitty image placed over the text screen's area.
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

#include "platform/graphics.h"
#include "platform/terminal_frontend_internal.h"
#include "platform/terminal_line_art.h"

namespace platform::terminal {

namespace {

constexpr int max_sixel_pixels = 1000;

}  // namespace

void terminal_frontend::present_graphics() {
    const std::uint8_t* pixels = graphics_pixels();
    constexpr std::size_t pixel_count = static_cast<std::size_t>(graphics_width) * graphics_height;
    std::uint8_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = static_cast<std::uint8_t>(palette_colour(i) & 15);
    // Cells of symbols: the line art's cache holds the last frame's pixels.
    const bool symbols = graphics_ == graphics_output::symbols;
    if (!full_ && (symbols ? line_art_cache_.holds(pixels, pixel_count, palette)
                           : graphics_shadow_.same(pixels, pixel_count, palette)))
        return;
    if (!symbols) graphics_shadow_.remember(pixels, pixel_count, palette);

    // The largest area of the text screen's proportions, centred.
    const int columns = std::min(COLS, LINES * text_columns / text_rows);
    const int rows = std::min(LINES, columns * text_rows / text_columns);
    const int ox = (COLS - columns) / 2, oy = (LINES - rows) / 2;
    if (full_) forget_screen();
    if (full_ || last_look_ != cursor_look::hidden) set_cursor_look(cursor_look::hidden);
    last_look_ = cursor_look::hidden;

    if (symbols) {
        std::vector<symbol_cell> cells = line_art_cells(pixels, graphics_width, graphics_height, palette, columns, rows,
                                                        texts_of_picture(), &line_art_cache_);
        // Only the cells that differ from those put last time are put again
        // (after a full redraw every cell is), so that the screen's lines
        // that did not change are not compared again. Blanks and dots go in
        // runs of a row at a time; each stores the same cell as putting it
        // alone, and none moves the cursor. The last cell is put alone, and
        // last: where it leaves the cursor is where ncurses leaves the
        // terminal's cursor, as after putting every cell.
        const bool all = full_ || shown_cells_.size() != cells.size();
        const std::size_t last = cells.size() - 1;
        std::vector<cchar_t> run;
        int run_start = 0;
        const auto put_run = [&](int r) {
            if (!run.empty()) mvadd_wchnstr(oy + r, ox + run_start, run.data(), static_cast<int>(run.size()));
            run.clear();
        };
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * columns + c;
                const symbol_cell& cell = cells[i];
                const bool put = all || cell != shown_cells_[i];
                const bool dots = cell.symbol == U' ' ||
                                  (cell.symbol >= braille_blank && cell.symbol < braille_blank + 256);
                if (!put || !dots || i == last) {
                    put_run(r);
                    if (put && i != last) put_cell(oy + r, ox + c, cell.symbol, cell.fg, cell.bg, 0);
                    continue;
                }
                if (run.empty()) run_start = c;
                run.push_back(cell_of(cell.symbol, cell.fg, cell.bg, 0));
            }
            put_run(r);
        }
        const symbol_cell& final_cell = cells[last];
        put_cell(oy + rows - 1, ox + columns - 1, final_cell.symbol, final_cell.fg, final_cell.bg, 0);
        shown_cells_ = std::move(cells);
        wnoutrefresh(stdscr);
        doupdate();
    } else {
        winsize size{};
        int cell_width = 10, cell_height = 20;
        if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0 &&
            size.ws_col > 0 && size.ws_row > 0) {
            cell_width = size.ws_xpixel / size.ws_col;
            cell_height = size.ws_ypixel / size.ws_row;
        }
        // Nothing may scroll: a sixel picture that reaches the last row moves
        // the cursor below it, scrolling the screen up a row (sixel display
        // mode, which would not, is not kept to the screen's bottom alike by
        // terminals). Such a picture is drawn one row shorter, the whole
        // picture over the other rows. A kitty image is told not to move the
        // cursor.
        int image_columns = columns, image_rows = rows, image_x = ox, image_y = oy;
        if (graphics_ == graphics_output::sixel) {
            // Terminals refuse sixel pictures past a largest size (xterm's
            // default is 1000 x 1000 pixels) and then show nothing: a larger
            // area gets a picture of that size, centred.
            const double scale = std::min({1.0, static_cast<double>(max_sixel_pixels) / (columns * cell_width),
                                           static_cast<double>(max_sixel_pixels) / (rows * cell_height)});
            image_columns = std::max(1, static_cast<int>(columns * scale));
            image_rows = std::max(1, static_cast<int>(rows * scale));
            image_x = ox + (columns - image_columns) / 2;
            image_y = oy + (rows - image_rows) / 2;
            if (image_y + image_rows >= LINES) image_rows = std::max(1, LINES - 1 - image_y);
        }
        std::string image = renderer_.image(graphics_, pixels, graphics_width, graphics_height, palette, image_columns,
                                            image_rows, cell_width, cell_height);
        if (graphics_ == graphics_output::kitty) {
            const std::string command = "\x1b_Ga=T,";
            if (const std::size_t at = image.find(command); at != std::string::npos)
                image.insert(at + command.size(), "C=1,");
        }
        // Put the cursor where the image goes with ncurses, so that it
        // knows where the cursor is once the image is written around it.
        move(image_y, image_x);
        wnoutrefresh(stdscr);
        doupdate();
        write_raw("\x1b"
                  "7" +
                  image +
                  "\x1b"
                  "8");
        image_on_screen_ = true;
    }
    full_ = false;
}

}  // namespace platform::terminal

#include "tui/screen.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/graphics.h"
#include "platform/video.h"
#include "tui/leave.h"
#include "tui/pattern_lines.h"

namespace tui {

namespace {

constexpr int row_bytes = platform::text_columns * 2;

// The one save slot: a rectangle of text-screen cells, row after row.
struct save_slot {
    bool full = false;
    int row_length = 0;  // bytes per row
    int rows = 0;
    std::vector<std::uint8_t> cells;
};
save_slot slot;

// A rectangle of cells clipped to the text screen; empty when nothing of it
// lies on the screen.
struct cell_rect {
    int left, top, right, bottom;
    bool empty() const { return right < left || bottom < top; }
};

cell_rect clip_to_screen(int ulx, int uly, int lrx, int lry) {
    return {std::max(ulx, 0), std::max(uly, 0), std::min(lrx, platform::text_columns - 1),
            std::min(lry, platform::text_rows - 1)};
}

}  // namespace

int get_mode() { return platform::video_mode(); }

int text_mode() {
    const int mode = get_mode();
    return mode == platform::mode_colour_text || mode == platform::mode_mono_text ? 1 : 0;
}

void set_curs(int x, int y) { platform::set_cursor_position(x, y); }

void define_cursor(int start, int end) { platform::set_cursor_shape(start & 15, end & 15); }

void cursor(int x, int y, int type) {
    if (text_mode()) return;  // the hardware cursor serves text screens
    // Every graphics mode of this system has 8 x 14 cells (EGA mode 16); the
    // two-colour mode of old machines had 8 x 8 cells drawn in colour 1.
    int height = 14;
    int first = 12;
    int color = (fore_global ^ 15) & 15;
    if (get_mode() == 6) {
        height = 8;
        first = 7;
        color = 1;
    }
    if (type != 0) first = 0;
    for (int i = first; i < height; ++i)
        line1(x * 8, y * height + i, x * 8 + 8, y * height + i, color, platform::op_xor);
}

void text_tmode(const std::string& string, int x, int y, int fore, int back) {
    if (y < 0 || y >= platform::text_rows) return;
    const std::uint8_t attr = static_cast<std::uint8_t>(((back & 7) << 4) | (fore & 15));
    std::uint8_t* mem = platform::text_memory();
    // The image of at most 80 cells is clipped to the row: no cell is written
    // outside the screen or wrapped onto the next row.
    const int n = std::min<int>(static_cast<int>(string.size()), platform::text_columns);
    for (int i = 0; i < n; ++i) {
        const int col = x + i;
        if (col < 0) continue;
        if (col >= platform::text_columns) break;
        mem[col * 2 + y * row_bytes] = static_cast<std::uint8_t>(string[i]);
        mem[col * 2 + y * row_bytes + 1] = attr;
    }
}

void char_tmode(int character, int x, int y, int fore, int back) {
    set_curs(x, y);
    platform::bios_write_char(static_cast<std::uint8_t>(character),
                              static_cast<std::uint8_t>(fore | ((back & 7) << 4)));
}

int text_gmode(const std::string& string, int x, int y, int fore, int back) {
    for (std::size_t i = 0; i < string.size(); ++i)
        char_gmode(static_cast<std::uint8_t>(string[i]), x + static_cast<int>(i), y, fore, back);
    return static_cast<int>(string.size());
}

void char_gmode(int character, int x, int y, int fore, int back) {
    if (x < 0 || x >= platform::text_columns || y < 0 || y >= platform::text_rows) return;
    platform::bios_blank_window(y, x, y, x, static_cast<std::uint8_t>(back));
    set_curs(x, y);
    // Exclusive or of (fore ^ back) over a cell of back leaves the glyph in
    // fore and every other pixel in back, whatever was drawn there before.
    platform::bios_write_char(static_cast<std::uint8_t>(character),
                              static_cast<std::uint8_t>(((fore ^ back) & 0x7F) | 0x80));
}

void text_anymode(const std::string& string, int x, int y, int fore, int back) {
    if (text_mode())
        text_tmode(string, x, y, fore, back);
    else
        text_gmode(string, x, y, fore, back);
}

void char_anymode(int character, int x, int y, int fore, int back) {
    if (text_mode())
        char_tmode(character, x, y, fore, back);
    else
        char_gmode(character, x, y, fore, back);
}

void char_hmode(int character, int x, int y, int color) {
    set_curs(x, y);
    platform::bios_write_char(static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(color));
}

int read_char(int& character, int x, int y) {
    set_curs(x, y);
    const int value = platform::bios_read_char();
    character = value & 0xFF;
    return value;
}

void cls(int x1, int y1, int x2, int y2, int background) {
    if (y2 < y1) return;
    const int fill = text_mode() ? background * 16 : background;
    platform::bios_blank_window(y1, x1, y2, x2, static_cast<std::uint8_t>(fill));
}

int center_pos(const std::string& message) {
    const int length = static_cast<int>(message.size());
    return length >= platform::text_columns ? 0 : (platform::text_columns - length) / 2;
}

void center1(const std::string& message, int row, int fore, int back) {
    text_anymode(message, center_pos(message), row, fore, back);
}

namespace {

// A frame of the given line characters; with blank_inside the cells between
// the side lines are blanked too.
void text_box(int ulx, int uly, int lrx, int lry, int fore, int back, char tl, char horiz, char tr, char vert, char bl,
              char br, bool blank_inside) {
    const int w = lrx - ulx;
    const int h = lry - uly;
    const std::string line(static_cast<std::size_t>(std::max(w - 1, 0)), horiz);
    text_anymode(std::string(1, tl) + line + std::string(1, tr), ulx, uly, fore, back);
    for (int i = 1; i < h; ++i) {
        if (blank_inside) {
            const std::string inside(static_cast<std::size_t>(std::max(w - 1, 0)), ' ');
            text_anymode(std::string(1, vert) + inside + std::string(1, vert), ulx, uly + i, fore, back);
        } else {
            text_anymode(std::string(1, vert), ulx, uly + i, fore, back);
            text_anymode(std::string(1, vert), lrx, uly + i, fore, back);
        }
    }
    text_anymode(std::string(1, bl) + line + std::string(1, br), ulx, lry, fore, back);
}

}  // namespace

void double_text_box(int ulx, int uly, int lrx, int lry, int fore, int back) {
    text_box(ulx, uly, lrx, lry, fore, back, '\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC', false);
}

void single_text_box(int ulx, int uly, int lrx, int lry, int fore, int back) {
    text_box(ulx, uly, lrx, lry, fore, back, '\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9', true);
}

void save_bkg(int ulx, int uly, int lrx, int lry) {
    const cell_rect r = clip_to_screen(ulx, uly, lrx, lry);
    slot = save_slot{};
    if (r.empty()) {
        slot.full = true;
        return;
    }
    slot.row_length = (r.right - r.left + 1) * 2;
    slot.rows = r.bottom - r.top + 1;
    try {
        slot.cells.resize(static_cast<std::size_t>(slot.row_length) * slot.rows);
    } catch (const std::bad_alloc&) {
        leave("Out of memory error in TEXTBKG.", 1);
    }
    const std::uint8_t* mem = platform::text_memory();
    for (int row = 0; row < slot.rows; ++row)
        std::memcpy(&slot.cells[static_cast<std::size_t>(row) * slot.row_length],
                    mem + r.left * 2 + (r.top + row) * row_bytes, slot.row_length);
    slot.full = true;
}

saved_rect save_rect(int ulx, int uly, int lrx, int lry) {
    saved_rect s;
    const cell_rect r = clip_to_screen(ulx, uly, lrx, lry);
    s.mode = get_mode();
    if (r.empty()) return s;
    s.left = r.left, s.top = r.top, s.right = r.right, s.bottom = r.bottom;
    if (text_mode()) {
        const int length = (r.right - r.left + 1) * 2;
        const std::uint8_t* mem = platform::text_memory();
        for (int row = r.top; row <= r.bottom; ++row)
            s.bytes.insert(s.bytes.end(), mem + r.left * 2 + row * row_bytes,
                           mem + r.left * 2 + row * row_bytes + length);
        return s;
    }
    for (int y = r.top * 14; y < (r.bottom + 1) * 14; ++y)
        for (int x = r.left * 8; x < (r.right + 1) * 8; ++x)
            s.bytes.push_back(static_cast<std::uint8_t>(platform::getpixel(x, y)));
    s.picture = platform::display_list::save();
    return s;
}

void restore_rect(const saved_rect& s) {
    if (s.mode != get_mode() || s.right < s.left || s.bottom < s.top) return;
    std::size_t k = 0;
    if (text_mode()) {
        const int length = (s.right - s.left + 1) * 2;
        std::uint8_t* mem = platform::text_memory();
        for (int row = s.top; row <= s.bottom; ++row, k += length)
            std::memcpy(mem + s.left * 2 + row * row_bytes, &s.bytes[k], length);
        return;
    }
    for (int y = s.top * 14; y < (s.bottom + 1) * 14; ++y)
        for (int x = s.left * 8; x < (s.right + 1) * 8; ++x) platform::putpixel(x, y, s.bytes[k++]);
    platform::display_list::restore(s.picture);
}

void restore_bkg(int ulx, int uly, int lrx, int lry) {
    if (!slot.full) return;
    const cell_rect r = clip_to_screen(ulx, uly, lrx, lry);
    if (!r.empty()) {
        // The caller passes the corners of the save; a different rectangle
        // gets no more than the slot holds.
        const int length = std::min((r.right - r.left + 1) * 2, slot.row_length);
        const int rows = std::min(r.bottom - r.top + 1, slot.rows);
        std::uint8_t* mem = platform::text_memory();
        for (int row = 0; row < rows; ++row)
            std::memcpy(mem + r.left * 2 + (r.top + row) * row_bytes,
                        &slot.cells[static_cast<std::size_t>(row) * slot.row_length], length);
    }
    slot = save_slot{};
}

}  // namespace tui

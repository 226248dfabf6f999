#include "tui/key_help.h"

#include <algorithm>
#include <string>

#include "tui/keys.h"
#include "tui/line_editor.h"
#include "tui/screen.h"

namespace tui {

namespace {

constexpr int max_rows = 19;  // entries; with the frame, title and footer the box fits 25 rows
constexpr int box_fore = 0;   // black on light grey, apart from any screen's colours
constexpr int box_back = 7;
constexpr std::string_view title = " Keys (F1) ";
constexpr std::string_view footer = "Any key closes this box";

}  // namespace

void show_key_help(std::span<const key_help> keys) {
    const std::size_t rows = std::min<std::size_t>(keys.size(), max_rows);
    std::size_t key_width = 0, what_width = footer.size();
    for (std::size_t i = 0; i < rows; ++i) {
        key_width = std::max(key_width, keys[i].keys.size());
        what_width = std::max(what_width, keys[i].what.size());
    }
    // Frame, a blank column each side, the keys, two blanks, the texts.
    const int inner = static_cast<int>(std::min<std::size_t>(key_width + 2 + what_width, 76));
    const int width = inner + 4;
    const int height = static_cast<int>(rows) + 4;  // frame, entries, a blank row, the footer
    const int ulx = (80 - width) / 2, uly = (25 - height) / 2;
    const int lrx = ulx + width - 1, lry = uly + height - 1;

    const saved_rect under = save_rect(ulx, uly, lrx, lry);
    single_text_box(ulx, uly, lrx, lry, box_fore, box_back);
    text_anymode(std::string(title), ulx + 2, uly, box_fore, box_back);
    for (std::size_t i = 0; i < rows; ++i) {
        std::string line(keys[i].keys);
        line.resize(key_width + 2, ' ');
        line += keys[i].what;
        line.resize(static_cast<std::size_t>(inner), ' ');
        text_anymode(line, ulx + 2, uly + 1 + static_cast<int>(i), box_fore, box_back);
    }
    text_anymode(std::string(footer), ulx + 2, lry - 1, box_fore, box_back);
    retkey();
    restore_rect(under);
}

int retkey_with_help(std::span<const key_help> keys) {
    for (;;) {
        const int key = retkey();
        if (key != key_f1) return key;
        show_key_help(keys);
    }
}

}  // namespace tui

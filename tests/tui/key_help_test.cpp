#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "headless_screen.h"
#include "platform/display_list.h"
#include "platform/graphics.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tui/key_help.h"
#include "tui/keys.h"
#include "tui/screen.h"

using namespace tui_test;

namespace {

constexpr tui::key_help some_keys[] = {
    {"F10", "go"},
    {"Alt+F4", "the gate model table"},
    {"Esc", "quit"},
};

// Every cell a different character and colour, so that a cell put back in
// the wrong place shows.
void fill_text_screen() {
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) tui::char_tmode(33 + (x + 3 * y) % 90, x, y, (x + y) % 16, y % 8);
}

std::vector<std::uint8_t> pixels() {
    const std::uint8_t* p = platform::graphics_pixels();
    return {p, p + platform::graphics_width * platform::graphics_height};
}

struct picture_summary {
    std::size_t ops, bytes;
    bool complete;
    bool operator==(const picture_summary&) const = default;
};
picture_summary picture() {
    return {platform::display_ops().size(), platform::display_list_bytes(), platform::display_list_complete()};
}

}  // namespace

// The box shows the keys over the screen; the key that closes it is
// swallowed, and every cell comes back, attributes included. The screen's own
// save slot, in use at the time (as in the file chooser), still holds what it
// held.
TEST(KeyHelp, TextScreenBoxShowsTheKeysAndPutsEveryCellBack) {
    test_support::inside_temp_folder dir;
    start_screen("@text box.txt x Enter");
    fill_text_screen();
    tui::save_bkg(50, 1, 72, 8);
    const std::string before = text_copy();

    tui::show_key_help(some_keys);
    EXPECT_EQ(first_difference(before, text_copy()), "");
    const std::string box = test_support::read_file("box.txt");
    for (const char* text : {"Keys (F1)", "Alt+F4  the gate model table", "Esc     quit", "Any key closes this box"})
        EXPECT_NE(box.find(text), std::string::npos) << text << "\n" << box;

    tui::cls(0, 0, 79, 24, 0);
    tui::restore_bkg(50, 1, 72, 8);
    for (int y = 1; y <= 8; ++y)
        for (int x = 50; x <= 72; ++x) {
            ASSERT_EQ(char_at(x, y), static_cast<std::uint8_t>(before[x * 2 + y * 160])) << x << ", " << y;
            ASSERT_EQ(attr_at(x, y), static_cast<std::uint8_t>(before[x * 2 + y * 160 + 1])) << x << ", " << y;
        }
    EXPECT_EQ(tui::retkey(), tui::key_enter);
}

TEST(KeyHelp, GraphicsScreenBoxPutsEveryPixelAndThePictureBack) {
    start_screen("x");
    int driver = platform::DETECT, mode = 0;
    platform::initgraph(driver, mode, "");
    for (int k = 0; k < 40; ++k) {
        platform::setcolor(1 + k % 15);
        platform::line(0, k * 9, 639, 349 - k * 9);
    }
    tui::text_anymode("a label under the box", 30, 12, 14, 0);
    const std::vector<std::uint8_t> before = pixels();
    const picture_summary drawn = picture();

    tui::show_key_help(some_keys);
    EXPECT_TRUE(pixels() == before);
    EXPECT_TRUE(picture() == drawn);
}

TEST(KeyHelp, RetkeyWithHelpShowsTheBoxForF1AndReturnsTheNextKey) {
    struct row {
        const char* keys;
        int expected;
    } rows[] = {
        {"x", 'x'},
        {"F1 Esc F10", tui::key_f10},  // Esc only closes the box
        {"F1 F1 F1 F1 q", 'q'},        // F1 inside the box closes it; the next F1 opens it again
    };
    for (const row& r : rows) {
        start_screen(r.keys);
        fill_text_screen();
        const std::string before = text_copy();
        EXPECT_EQ(tui::retkey_with_help(some_keys), r.expected) << r.keys;
        EXPECT_EQ(first_difference(before, text_copy()), "") << r.keys;
    }
}

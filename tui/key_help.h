// The key help of a screen: F1 shows a box of the screen's keys and what they
// do over whatever the screen shows, text or graphics; any key closes it and
// the cells under it come back exactly as they were.
#pragma once
#include <span>
#include <string_view>

namespace tui {

struct key_help {
    std::string_view keys;  // as the keyboard names them: "F10", "Alt+F4", "Up Down"
    std::string_view what;  // what they do on this screen
};

// The box, centred on the screen, one row per entry (at most 19 rows, each
// cut to fit the 80 columns); waits for one key, which it swallows, and puts
// back what the box covered. The screen's own save slot is not used, so a
// screen that holds it (the file chooser) keeps it.
void show_key_help(std::span<const key_help> keys);

// retkey for a screen that waits for one key: F1 shows the screen's help
// and reads again, so F1 never reaches the screen; any other key is returned.
int retkey_with_help(std::span<const key_help> keys);

}  // namespace tui

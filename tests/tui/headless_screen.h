// A headless screen for toolkit tests: keys from a key script, the text
// screen read back cell by cell.
#pragma once
#include <cstdint>
#include <string>

#include "platform/system.h"
#include "platform/video.h"
#include "tui/line_editor.h"
#include "tui/screen.h"

namespace tui_test {

// Fresh colour text screen, default colours, overwrite mode, and the keys.
inline void start_screen(const std::string& keys, int mode = platform::mode_colour_text) {
    platform::start_headless(keys);
    platform::set_video_mode(mode);
    tui::back_global = 0;
    tui::txtcolor = 7;
    tui::fore_global = 1;
    tui::typeover = 0;
}

inline int char_at(int x, int y) { return platform::text_memory()[x * 2 + y * 160]; }
inline int attr_at(int x, int y) { return platform::text_memory()[x * 2 + y * 160 + 1]; }

// Characters of cells x .. x + n - 1 of row y.
inline std::string cells(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(char_at(x + i, y));
    return s;
}

inline std::string text_copy() {
    const std::uint8_t* m = platform::text_memory();
    return std::string(m, m + platform::text_memory_size);
}

// "" when the two screen copies agree, else the first cell that differs.
inline std::string first_difference(const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return "cell (" + std::to_string(i / 2 % 80) + ", " + std::to_string(i / 160) + ")";
    return a.size() == b.size() ? "" : "sizes differ";
}

}  // namespace tui_test

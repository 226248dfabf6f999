// The screen tmux shows, read back from capture-pane -e: every cell's
// character and colours. Shared by the terminal tests.
#pragma once
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

// A cell of the captured screen: its character (UTF-8) and colours as ANSI
// indices 0..15 (bold with a dark foreground counts as the bright one).
struct cell {
    std::string ch = " ";
    int fg = 7, bg = 0;
};
using screen = std::vector<std::vector<cell>>;

// Reads capture-pane -e output: text with SGR colour sequences.
inline screen parse_capture(const std::string& text, int width) {
    screen rows;
    std::istringstream in(text);
    std::string line;
    int fg = 7, bg = 0;
    bool bold = false;
    while (std::getline(in, line)) {
        std::vector<cell> row(static_cast<std::size_t>(width));
        std::size_t x = 0;
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                const std::size_t end = line.find('m', i);
                if (end == std::string::npos) break;
                std::vector<int> p;
                std::stringstream ps(line.substr(i + 2, end - i - 2));
                std::string item;
                while (std::getline(ps, item, ';')) p.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
                if (p.empty()) p.push_back(0);
                for (std::size_t k = 0; k < p.size(); ++k) {
                    const int v = p[k];
                    if (v == 0)
                        fg = 7, bg = 0, bold = false;
                    else if (v == 1)
                        bold = true;
                    else if (v == 22)
                        bold = false;
                    else if (v >= 30 && v <= 37)
                        fg = v - 30;
                    else if (v == 39)
                        fg = 7;
                    else if (v >= 40 && v <= 47)
                        bg = v - 40;
                    else if (v == 49)
                        bg = 0;
                    else if (v >= 90 && v <= 97)
                        fg = v - 90 + 8;
                    else if (v >= 100 && v <= 107)
                        bg = v - 100 + 8;
                    else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                        (v == 38 ? fg : bg) = p[k + 2];
                        k += 2;
                    }
                }
                i = end + 1;
                continue;
            }
            std::size_t len = 1;
            const unsigned char b = static_cast<unsigned char>(line[i]);
            if (b >= 0xF0)
                len = 4;
            else if (b >= 0xE0)
                len = 3;
            else if (b >= 0xC0)
                len = 2;
            if (x < row.size()) row[x] = {line.substr(i, len), bold && fg < 8 ? fg + 8 : fg, bg};
            ++x;
            i += len;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace test_support

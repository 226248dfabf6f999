// The screens users found unreadable in a terminal, seen as a user sees them:
// each program runs in tmux at 80 x 25 with the default options and is given
// its keys there; the same screen is drawn headless as a PNG. Every
// horizontal and vertical run of at least 8 pixels of one colour (other than
// the background) must show along its whole length as cells that are not
// blank, in the run's colour wherever that colour is the commonest ink of the
// cell's pixels; and the labels must read as text.
//
// Text drawn on the screen is written as characters, which take fewer cells
// than the glyphs' pixels where a label is large or was moved to a free row;
// pixels near the characters of the capture are therefore not checked as
// line art (they are checked as text).
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/palette.h"
#include "platform/terminal_graphics.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmux_capture.h"

namespace {

namespace fs = std::filesystem;
using test_support::run;
using test_support::screen;

constexpr int width = 640, height = 350, columns = 80, rows = 25;
constexpr int cell_width = width / columns, cell_height = height / rows;

std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A saved screen as PC colours 0..15.
bool load_screen(const std::string& path, std::vector<int>& colours) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    if (img.width != width || img.height != height) return false;
    img.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return false;
    colours.assign(static_cast<std::size_t>(width) * height, -1);
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (int c = 0; c < 16; ++c)
            if (platform::pc_colours[c].r == rgb[3 * i] && platform::pc_colours[c].g == rgb[3 * i + 1] &&
                platform::pc_colours[c].b == rgb[3 * i + 2])
                colours[i] = c;
    return true;
}

bool is_dots(const std::string& ch) {
    // U+2800..U+28FF in UTF-8: E2 A0..A3 xx.
    return ch.size() == 3 && static_cast<unsigned char>(ch[0]) == 0xE2 &&
           (static_cast<unsigned char>(ch[1]) & 0xFC) == 0xA0;
}

// Cells near the characters the capture shows: rows next to them, and half a
// label's length to either side (a label of size 2 takes half its glyphs'
// width in characters).
std::vector<bool> near_text(const screen& s) {
    std::vector<bool> near(static_cast<std::size_t>(columns) * rows, false);
    for (int r = 0; r < rows && r < static_cast<int>(s.size()); ++r) {
        for (int c = 0; c < columns;) {
            const auto text = [&](int x) { return x < columns && s[r][x].ch != " " && !is_dots(s[r][x].ch); };
            if (!text(c)) {
                ++c;
                continue;
            }
            int end = c;
            while (text(end + 1) || (end + 2 < columns && !text(end + 1) && s[r][end + 1].ch == " " && text(end + 2)))
                end += text(end + 1) ? 1 : 2;
            const int length = end - c + 1;
            for (int y = std::max(0, r - 1); y <= std::min(rows - 1, r + 1); ++y)
                for (int x = std::max(0, c - length / 2 - 1); x <= std::min(columns - 1, end + length / 2 + 1); ++x)
                    near[static_cast<std::size_t>(y) * columns + x] = true;
            c = end + 1;
        }
    }
    return near;
}

// The runs of the picture that the capture does not show; "" when all show.
std::string missing_runs(const std::vector<int>& picture, const screen& s) {
    if (s.size() < static_cast<std::size_t>(rows)) return "the capture has too few rows";
    int count[16] = {};
    for (int c : picture) ++count[c & 15];
    int background = 0;
    for (int c = 1; c < 16; ++c)
        if (count[c] > count[background]) background = c;
    const std::vector<bool> near = near_text(s);
    // The commonest colour other than the paper of each cell's pixels, and
    // its paper (the background where any pixel shows it).
    std::vector<int> ink(static_cast<std::size_t>(columns) * rows, -1), paper(ink.size(), background);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            int n[16] = {};
            for (int y = r * cell_height; y < (r + 1) * cell_height; ++y)
                for (int x = c * cell_width; x < (c + 1) * cell_width; ++x) ++n[picture[y * width + x] & 15];
            int& p = paper[r * columns + c];
            if (n[background] == 0)
                for (int k = 0; k < 16; ++k)
                    if (n[k] > n[p]) p = k;
            for (int k = 0; k < 16; ++k)
                if (k != p && n[k] > 0 && (ink[r * columns + c] < 0 || n[k] > n[ink[r * columns + c]]))
                    ink[r * columns + c] = k;
        }
    std::string report;
    int failures = 0;
    auto check_run = [&](int colour, int x0, int y0, int dx, int dy, int length) {
        for (int i = 0; i < length; ++i) {
            const int x = x0 + i * dx, y = y0 + i * dy;
            const int at = (y / cell_height) * columns + x / cell_width;
            if (near[at]) continue;
            const test_support::cell& cell = s[y / cell_height][x / cell_width];
            const int ansi = platform::ansi_of_pc_colour(colour);
            const bool blank = cell.ch == " " || cell.ch == "\xe2\xa0\x80";  // or Braille without dots
            bool ok = !blank || cell.bg == ansi;
            if (ok && colour == ink[at]) ok = blank ? cell.bg == ansi : cell.fg == ansi;
            if (ok && colour == paper[at]) ok = cell.bg == ansi;
            if (!ok) {
                if (++failures <= 10)
                    report += "run of colour " + std::to_string(colour) + " from (" + std::to_string(x0) + ", " +
                              std::to_string(y0) + "), " + std::to_string(length) + (dx ? " across" : " down") +
                              ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") in cell \"" + cell.ch +
                              "\" fg " + std::to_string(cell.fg) + " bg " + std::to_string(cell.bg) + "\n";
                return;
            }
        }
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width;) {
            const int c = picture[y * width + x];
            int end = x;
            while (end < width && picture[y * width + end] == c) ++end;
            if (c != background && end - x >= 8) check_run(c, x, y, 1, 0, end - x);
            x = end;
        }
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height;) {
            const int c = picture[y * width + x];
            int end = y;
            while (end < height && picture[end * width + x] == c) ++end;
            if (c != background && end - y >= 8) check_run(c, x, y, 0, 1, end - y);
            y = end;
        }
    if (failures > 10) report += "... " + std::to_string(failures) + " runs in all\n";
    return report;
}

struct screen_case {
    const char* what;
    const char* program;
    const char* base;
    std::vector<const char*> steps;  // tmux keys; "=TEXT" waits until TEXT shows
    const char* headless_keys;       // reaches the same screen and saves it as screen.png
    std::vector<const char*> labels;
};

const screen_case screen_cases[] = {
    {"MIRVAN's final plot of adapt.cc",
     MIRVAN_EXE,
     "adapt",
     {"F10"},
     "F10 @shot screen.png Esc Esc",
     {"Hit `R' to restart or `Q' to quit", "40 mV", "80 ms", "Istim-stim", "Ca-pool", "IC-CaK", "IL-Ca", "IAHP-CaK",
      "mAHP", "mC", "%open"}},
    {"ZELTRO's run screen of param.vc",
     ZELTRO_EXE,
     "param",
     {"F10"},
     "F10 @shot screen.png Esc Esc Esc",
     {"Sodium and potassium currents, steps -70 to +50 mV", "80 mV", "200 nA", "2 msec",
      "F9: Single Step, `R'estart or `Q'uit", "-52.1 nA, 30.0 mV, 120 \xc2\xb5s"}},
    {"ZELTRO's gate-curve plot of mnacurve.vc",
     ZELTRO_EXE,
     "mnacurve",
     {"F10", "=`Q'uit", "Enter"},
     "F10 Enter @shot screen.png Enter Esc",
     {"MEMBRANE POTENTIAL (mV)", "-90", "-50", "30", "0.12", "0.04", "1.0", "0.5", "0.0"}},
};

class TerminalScreens : public ::testing::TestWithParam<screen_case> {
protected:
    void SetUp() override {
        if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        ++counter_;
        for (const auto& entry : fs::directory_iterator(DATA_DIR))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), dir_ / entry.path().filename());
        socket_ = "screens" + std::to_string(getpid()) + "_" + std::to_string(counter_);
    }
    void TearDown() override {
        if (!socket_.empty()) run(tmux() + " kill-server 2>/dev/null");
    }
    std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
    std::string capture(bool colours) const { return run(tmux() + " capture-pane -p -N" + (colours ? " -e" : "")); }
    bool wait_for(const std::string& text) const {
        for (int i = 0; i < 1000; ++i) {
            if (capture(false).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    test_support::temp_folder folder_{"terminal_screens"};
    fs::path dir_ = folder_.path();
    std::string socket_;
    static inline int counter_ = 0;
};

TEST_P(TerminalScreens, EveryTraceAndLabelShowsAt80x25) {
    const screen_case& c = GetParam();
    const std::string in_dir = "cd " + shell_quoted(dir_.string()) + " && ";
    ASSERT_EQ(run(in_dir + "printf '%s' " + shell_quoted(c.headless_keys) + " | " + c.program + " --ui=headless " +
                  c.base + " >/dev/null 2>&1; echo $?"),
              "0\n");
    std::vector<int> picture;
    ASSERT_TRUE(load_screen((dir_ / "screen.png").string(), picture));

    // As a user starts it: no options, no display, TERM as tmux sets it.
    run(tmux() + " new-session -d -x 80 -y 25 " +
        shell_quoted(in_dir + "env -u DISPLAY -u WAYLAND_DISPLAY " + c.program + " " + c.base + "; sleep 60"));
    ASSERT_TRUE(wait_for("F10")) << capture(false);
    for (const char* step : c.steps) {
        if (step[0] == '=')
            ASSERT_TRUE(wait_for(step + 1)) << capture(false);
        else
            run(tmux() + " send-keys " + step);
    }
    // The run draws for a while: the screen is checked until it shows
    // everything or stops changing without doing so.
    std::string missing, last;
    for (int i = 0; i < 200; ++i) {
        const std::string text = capture(true);
        missing = missing_runs(picture, test_support::parse_capture(text, 80));
        if (missing.empty() || (text == last && i > 50)) break;
        last = text;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string plain = capture(false);
    EXPECT_EQ(missing, "") << plain;
    for (const char* label : c.labels) EXPECT_NE(plain.find(label), std::string::npos) << label << "\n" << plain;
}

INSTANTIATE_TEST_SUITE_P(Screens, TerminalScreens, ::testing::ValuesIn(screen_cases),
                         [](const ::testing::TestParamInfo<screen_case>& info) {
                             return std::string(info.param.base);
                         });

}  // namespace

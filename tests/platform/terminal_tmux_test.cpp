// The terminal front-end seen through tmux: the probe program runs in a
// detached tmux session; keys go in with send-keys and the screen comes back
// with capture-pane, colours included.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_frontend.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmux_capture.h"

namespace {

using test_support::parse_capture;
using test_support::run;
using test_support::screen;

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string utf8_of_cp437(int code) {
    std::string s;
    platform::append_utf8(s, platform::cp437_unicode[code]);
    return s;
}

std::string row_text(const screen& s, int y, int x0, int n) {
    std::string out;
    if (y < 0 || y >= static_cast<int>(s.size())) return out;
    for (int x = x0; x < x0 + n && x < static_cast<int>(s[y].size()); ++x) out += s[y][x].ch;
    return out;
}

class tmux_probe {
public:
    tmux_probe() { socket_ = "probe" + std::to_string(getpid()) + "_" + std::to_string(counter_++); }
    ~tmux_probe() { run(tmux() + " kill-server 2>/dev/null"); }

    std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
    std::string log_path() const { return dir_ + "/keys.log"; }

    // options: platform options after ui; env: variables put in front of
    // the command.
    void start(int width, int height, const std::string& term, const std::string& what, const std::string& options = "",
               const std::string& env = "", const std::string& ui = "--ui=terminal") {
        const std::string command = env + " TERM=" + term + " " + TERMINAL_PROBE + " " + ui + " " + options + " " +
                                    what + " " + shell_quoted(log_path()) + " 2>" + shell_quoted(dir_ + "/stderr") +
                                    "; sleep 60";
        run(tmux() + " new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " " +
            shell_quoted(command));
        width_ = width;
    }

    // The probe between two records of the terminal's modes (stty -g), its
    // exit status written to a file; then "ENDED" on the screen. The shell
    // outlives a Ctrl+C or Ctrl+\ at the probe (its traps are not passed on).
    void start_recorded(const std::string& what, const std::string& term = "tmux-256color") {
        const std::string command = "trap : INT QUIT; stty -g > " + shell_quoted(dir_ + "/modes.before") +
                                    "; TERM=" + term + " " + TERMINAL_PROBE + " --ui=terminal " + what + " " +
                                    shell_quoted(log_path()) + " 2>" + shell_quoted(dir_ + "/stderr") + "; echo $? > " +
                                    shell_quoted(dir_ + "/status") + "; stty -g > " +
                                    shell_quoted(dir_ + "/modes.after") + "; echo ENDED; sleep 60";
        run(tmux() + " new-session -d -x 80 -y 25 " + shell_quoted(command));
    }
    std::string file(const std::string& name) const { return folder_.read(name); }
    int pid() const { return std::atoi(file("keys.log.pid").c_str()); }
    // tmux's view of the terminal's state, as "name=value" words.
    std::string state() const {
        return run(tmux() + " display -p 'alternate=#{alternate_on} cursor=#{cursor_flag} "
                            "keypad=#{keypad_flag} cursor_keys=#{keypad_cursor_flag}'");
    }

    std::string capture() const { return run(tmux() + " capture-pane -p -e -N"); }
    screen cells() const { return parse_capture(capture(), width_); }
    void resize(int width, int height) {
        run(tmux() + " resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
        width_ = width;
    }

    // Waits up to 5 s until the captured screen contains text.
    bool wait_for(const std::string& text) const {
        for (int i = 0; i < 250; ++i) {
            if (run(tmux() + " capture-pane -p").find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::vector<int> logged_keys() const {
        std::vector<int> keys;
        std::ifstream in(log_path());
        int k;
        while (in >> k) keys.push_back(k);
        return keys;
    }

    // Sends one key (a tmux key name, or literal text with literal true) and
    // waits until the probe has logged one key more. Returns the code it
    // logged, or -1.
    int key(const std::string& name, bool literal = false) {
        const std::size_t before = logged_keys().size();
        run(tmux() + " send-keys " + (literal ? "-l " : "") + shell_quoted(name));
        for (int i = 0; i < 250; ++i) {
            const std::vector<int> keys = logged_keys();
            if (keys.size() > before) return keys[before];
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // Types text literally and returns the codes the probe logged for it.
    std::vector<int> typed(const std::string& text, std::size_t count) {
        const std::size_t before = logged_keys().size();
        run(tmux() + " send-keys -l " + shell_quoted(text));
        for (int i = 0; i < 250; ++i) {
            const std::vector<int> keys = logged_keys();
            if (keys.size() >= before + count) return {keys.begin() + static_cast<long>(before), keys.end()};
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    // Pastes text the way a terminal does (bracketed where the program asked
    // for it) and returns the codes the probe logged for it.
    std::vector<int> pasted(const std::string& text, std::size_t count) {
        const std::size_t before = logged_keys().size();
        run(tmux() + " set-buffer -b probe -- " + shell_quoted(text));
        run(tmux() + " paste-buffer -p -d -b probe");
        for (int i = 0; i < 250; ++i) {
            const std::vector<int> keys = logged_keys();
            if (keys.size() >= before + count) return {keys.begin() + static_cast<long>(before), keys.end()};
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    std::string cursor() const { return run(tmux() + " display -p '#{cursor_x},#{cursor_y}'"); }

private:
    static inline int counter_ = 0;
    test_support::temp_folder folder_{"terminal_probe"};
    std::string dir_ = folder_.path().string();
    std::string socket_;
    int width_ = 80;
};

// Every key the programs use, by its tmux name, with its PC code.
const struct {
    const char* name;
    bool literal;
    int code;
} key_cases[] = {
    {"F1", false, 315},    {"F2", false, 316},      {"F3", false, 317},    {"F4", false, 318},   {"F5", false, 319},
    {"F6", false, 320},    {"F7", false, 321},      {"F8", false, 322},    {"F9", false, 323},   {"F10", false, 324},
    {"M-F4", false, 363},  {"C-Home", false, 375},  {"C-End", false, 373}, {"Home", false, 327}, {"End", false, 335},
    {"PPage", false, 329}, {"NPage", false, 337},   {"IC", false, 338},    {"DC", false, 339},   {"Up", false, 328},
    {"Down", false, 336},  {"Left", false, 331},    {"Right", false, 333}, {"BSpace", false, 8}, {"Tab", false, 9},
    {"Escape", false, 27}, {"Enter", false, 13},    {"C-k", false, 11},    {"Space", false, 32}, {"q", true, 'q'},
    {"Y", true, 'Y'},      {"-", true, '-'},        {"7", true, '7'},      {".", true, '.'},     {"e", true, 'e'},
    {"E", true, 'E'},      {"\xc2\xb5", true, 230},
};

class TerminalInTmux : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    }
};

// The same screen and keys whatever the terminal type inside tmux: 16
// colours, 8 colours (bright as bold), and entries whose key sequences tmux
// does not send (the fallbacks must catch them).
INSTANTIATE_TEST_SUITE_P(Terms, TerminalInTmux,
                         ::testing::Values("tmux-256color", "screen", "xterm-256color", "linux"));

TEST_P(TerminalInTmux, TextScreenShowsColoursAndBoxCharacters) {
    tmux_probe probe;
    probe.start(80, 25, GetParam(), "text");
    ASSERT_TRUE(probe.wait_for("PROBE")) << probe.capture();
    const screen s = probe.cells();
    ASSERT_GE(s.size(), 11u) << probe.capture();
    SCOPED_TRACE(probe.capture());
    EXPECT_EQ(row_text(s, 0, 0, 5), "PROBE");
    EXPECT_EQ(s[0][0].fg, 11);  // PC yellow (14) is ANSI bright yellow
    EXPECT_EQ(s[0][0].bg, 4);   // PC blue (1) is ANSI blue
    EXPECT_EQ(s[2][10].ch, utf8_of_cp437(201));
    EXPECT_EQ(s[2][11].ch, utf8_of_cp437(205));
    EXPECT_EQ(s[2][30].ch, utf8_of_cp437(187));
    EXPECT_EQ(s[3][10].ch, utf8_of_cp437(186));
    EXPECT_EQ(s[6][10].ch, utf8_of_cp437(200));
    EXPECT_EQ(s[6][30].ch, utf8_of_cp437(188));
    EXPECT_EQ(s[3][10].fg, 15);
    EXPECT_EQ(s[3][20].bg, 4);
    EXPECT_EQ(row_text(s, 4, 12, 3), "Box");
    // Foreground colours in PC order 1..15 (0 is black on black, blank).
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 1; pc < 16; ++pc) {
        SCOPED_TRACE(pc);
        EXPECT_EQ(s[8][pc].ch, "#");
        EXPECT_EQ(s[8][pc].fg, ansi[pc]);
    }
    for (int pc = 1; pc < 8; ++pc) {
        SCOPED_TRACE(pc);
        EXPECT_EQ(s[9][pc].bg, ansi[pc]);
    }
    EXPECT_EQ(row_text(s, 10, 0, 3), "\xc3\xa4\xc2\xb5\xc2\xb0");  // a-umlaut, micro, degree
    EXPECT_EQ(row_text(s, 10, 4, 3), utf8_of_cp437(218) + utf8_of_cp437(196) + utf8_of_cp437(191));
    EXPECT_EQ(probe.cursor(), "5,12\n");
}

TEST_P(TerminalInTmux, EveryKeyArrivesWithItsPcCode) {
    tmux_probe probe;
    probe.start(80, 25, GetParam(), "text");
    ASSERT_TRUE(probe.wait_for("PROBE")) << probe.capture();
    for (const auto& k : key_cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(probe.key(k.name, k.literal), k.code);
    }
    // Every letter and digit, typed in one go.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    EXPECT_EQ(probe.typed(letters, letters.size()), std::vector<int>(letters.begin(), letters.end()));
    EXPECT_EQ(probe.key("C-x"), 24);
}

// Every way the program can end gives the terminal back as it was: its
// modes, the normal screen, a visible cursor, the keypad in normal mode.
TEST(TerminalInTmuxEnding, EveryWayOutRestoresTheTerminal) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const struct {
        const char* way;
        const char* key;  // a key sent with send-keys, or nullptr
        int signal;       // else this signal sent to the probe
        const char* status;
    } endings[] = {
        {"normal end", "C-x", 0, "0"},
        {"exit() without shutting down", "e", 0, "0"},
        {"shut down, then a message", "l", 0, "1"},
        {"an exception nobody catches", "t", 0, nullptr},
        {"abort()", "a", 0, nullptr},
        {"a crash", "s", 0, nullptr},
        {"Ctrl+C", "C-c", 0, "130"},
        {"Ctrl+\\", "C-\\", 0, nullptr},
        {"SIGTERM", nullptr, SIGTERM, "143"},
        {"SIGHUP", nullptr, SIGHUP, "129"},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.way);
        tmux_probe probe;
        probe.start_recorded("endings");
        ASSERT_TRUE(probe.wait_for("PROBE")) << probe.capture();
        if (e.key) {
            run(probe.tmux() + " send-keys " + shell_quoted(e.key));
        } else {
            ASSERT_GT(probe.pid(), 0);
            kill(probe.pid(), e.signal);
        }
        ASSERT_TRUE(probe.wait_for("ENDED")) << probe.capture();
        EXPECT_EQ(probe.capture().find("PROBE"), std::string::npos) << probe.capture();
        EXPECT_EQ(probe.state(), "alternate=0 cursor=1 keypad=0 cursor_keys=0\n");
        EXPECT_FALSE(probe.file("modes.before").empty());
        EXPECT_EQ(probe.file("modes.after"), probe.file("modes.before"));
        const std::string status = probe.file("status");
        if (e.status) {
            EXPECT_EQ(status, std::string(e.status) + "\n");
        } else {
            EXPECT_NE(status, "0\n");
        }
        if (std::string(e.key ? e.key : "") == "l") {
            EXPECT_TRUE(probe.wait_for("leaving"));
        }
    }
}

TEST(TerminalInTmuxSizes, LargeTerminalCentresTheTextScreen) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    tmux_probe probe;
    probe.start(160, 50, "tmux-256color", "text");
    ASSERT_TRUE(probe.wait_for("PROBE")) << probe.capture();
    const screen s = probe.cells();
    SCOPED_TRACE(probe.capture());
    ASSERT_GE(s.size(), 50u);
    EXPECT_EQ(row_text(s, 12, 40, 5), "PROBE");
    EXPECT_EQ(s[14][50].ch, utf8_of_cp437(201));
    EXPECT_EQ(probe.cursor(), "45,24\n");
    EXPECT_EQ(probe.key("F10"), 324);
}

TEST(TerminalInTmuxSizes, SmallTerminalShowsMessageUntilEnlarged) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    tmux_probe probe;
    probe.start(60, 20, "tmux-256color", "text");
    ASSERT_TRUE(probe.wait_for("at least 80 x 25")) << probe.capture();
    EXPECT_TRUE(probe.wait_for("60 x 20"));
    // Keys typed while the message hides the screen are dropped: they would
    // act unseen. (Still too small after the first resize, whichever of the
    // key and the resize the probe sees first.)
    run(probe.tmux() + " send-keys F1 a Enter");
    probe.resize(70, 22);
    ASSERT_TRUE(probe.wait_for("70 x 22")) << probe.capture();
    probe.resize(80, 25);
    ASSERT_TRUE(probe.wait_for("PROBE")) << probe.capture();
    EXPECT_EQ(probe.key("F2"), 316);
    EXPECT_EQ(probe.logged_keys(), std::vector<int>{316});
    EXPECT_EQ(probe.capture().find("at least"), std::string::npos);
    probe.resize(70, 30);
    EXPECT_TRUE(probe.wait_for("70 x 30")) << probe.capture();
    // Larger than needed: drawn again, centred.
    probe.resize(120, 40);
    ASSERT_TRUE(probe.wait_for("PROBE")) << probe.capture();
    const screen s = probe.cells();
    SCOPED_TRACE(probe.capture());
    EXPECT_EQ(row_text(s, 7, 20, 5), "PROBE");
    EXPECT_EQ(s[9][30].ch, utf8_of_cp437(201));
    EXPECT_EQ(probe.capture().find("at least"), std::string::npos);
}

TEST(TerminalInTmuxSizes, GraphicsScreenAsSymbolsWithReadableText) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    for (const char* options : {"", "--graphics=symbols"}) {
        SCOPED_TRACE(options);
        tmux_probe probe;
        probe.start(80, 25, "tmux-256color", "graphics", options);
        ASSERT_TRUE(probe.wait_for("GRAPHICS")) << probe.capture();
        const screen s = probe.cells();
        SCOPED_TRACE(probe.capture());
        ASSERT_GE(s.size(), 25u);
        // Cell (2, 1) on: the word in white on blue, read back as text.
        EXPECT_EQ(row_text(s, 1, 2, 8), "GRAPHICS");
        EXPECT_EQ(s[1][2].fg, 15);
        EXPECT_EQ(s[1][2].bg, 4);
        // Blue left, red right (PC red 4 is ANSI red 1).
        EXPECT_EQ(s[20][10].bg, 4);
        EXPECT_EQ(s[20][70].bg, 1);
        // The yellow line across pixel row 175 (cell row 12): ink in yellow.
        EXPECT_NE(s[12][10].ch, " ");
        EXPECT_EQ(s[12][10].fg, 11);
        EXPECT_EQ(probe.key("Enter"), 13);
    }
}

// A paste arrives whole even where the program empties the type-ahead after
// every key (as the line editor does); typing fast into it still loses the
// type-ahead.
TEST(TerminalInTmuxPaste, PastedTextArrivesWhole) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const struct {
        const char* text;
        std::vector<int> codes;
    } cases[] = {
        {"2000", {'2', '0', '0', '0'}},
        {"-60.5E3", {'-', '6', '0', '.', '5', 'E', '3'}},
        {"12\n", {'1', '2', 13}},
        {"\xc2\xb5s", {230, 's'}},
    };
    tmux_probe probe;
    probe.start(80, 25, "tmux-256color", "flushing");
    ASSERT_TRUE(probe.wait_for("PROBE")) << probe.capture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(probe.pasted(c.text, c.codes.size()), c.codes);
    }
    EXPECT_EQ(probe.key("C-x"), 24);
}

// Where the terminal has no alternate screen (TERM=linux), leaving clears our
// screen rather than leave it above the shell's prompt.
TEST(TerminalInTmuxEnding, WithoutAlternateScreenLeavingClearsIt) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const struct {
        const char* way;
        const char* key;
        int signal;
    } endings[] = {{"normal end", "C-x", 0}, {"SIGTERM", nullptr, SIGTERM}};
    for (const auto& e : endings) {
        SCOPED_TRACE(e.way);
        tmux_probe probe;
        probe.start_recorded("endings", "linux");
        ASSERT_TRUE(probe.wait_for("PROBE")) << probe.capture();
        if (e.key) {
            run(probe.tmux() + " send-keys " + shell_quoted(e.key));
        } else {
            ASSERT_GT(probe.pid(), 0);
            kill(probe.pid(), e.signal);
        }
        ASSERT_TRUE(probe.wait_for("ENDED")) << probe.capture();
        EXPECT_EQ(probe.capture().find("PROBE"), std::string::npos) << probe.capture();
        EXPECT_EQ(probe.capture().find("Box"), std::string::npos) << probe.capture();
        EXPECT_EQ(probe.file("modes.after"), probe.file("modes.before"));
    }
}

// A display that cannot be reached: the program shows itself in the
// terminal, or goes on headless where there is none, with one line saying
// why.
TEST(TerminalInTmuxStart, UnreachableDisplayFallsBackWithOneLine) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    // The session bus library SDL opens keeps memory to the end of the
    // process: under the leak checker that would be reported on standard
    // error, which is what this test reads (leaks of our own code are found
    // by the other tests).
    const std::string unreachable =
        "DISPLAY=:1199 XDG_RUNTIME_DIR= WAYLAND_DISPLAY= SDL_VIDEODRIVER= ASAN_OPTIONS=detect_leaks=0";
    tmux_probe probe;
    probe.start(80, 25, "tmux-256color", "text", "", unreachable, "");
    ASSERT_TRUE(probe.wait_for("PROBE")) << probe.capture();
    EXPECT_EQ(probe.key("F10"), 324);
    EXPECT_EQ(probe.key("C-x"), 24);
    const std::string message = "terminal_probe: cannot open the window: the display \":1199\" cannot be opened: ";
    const std::string in_terminal = probe.file("stderr");
    EXPECT_EQ(in_terminal.rfind(message, 0), 0u) << in_terminal;
    EXPECT_NE(in_terminal.find("; using the terminal\n"), std::string::npos) << in_terminal;
    EXPECT_EQ(std::count(in_terminal.begin(), in_terminal.end(), '\n'), 1) << in_terminal;

    // No terminal either: headless, the key script from standard input.
    const std::string headless = run(unreachable + " " + TERMINAL_PROBE +
                                     " text /dev/null </dev/null 2>&1; echo status $?");
    EXPECT_EQ(headless.rfind(message, 0), 0u) << headless;
    EXPECT_NE(headless.find("; going on without a display\nkey script ended\nstatus 3\n"), std::string::npos)
        << headless;
}

// A terminal's answer to the device attributes query that comes too late for
// the start-up reads as keys: it must type nothing, however long it is.
TEST(TerminalInTmuxStart, LateDeviceAttributesTypeNothing) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    tmux_probe probe;
    probe.start(80, 25, "tmux-256color", "text");
    ASSERT_TRUE(probe.wait_for("PROBE")) << probe.capture();
    for (const char* answer : {"\x1b[?62;4c", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28;29c"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(answer)));
        run(probe.tmux() + " send-keys -l " + shell_quoted(answer));
        EXPECT_EQ(probe.key("x", true), 'x');
    }
    EXPECT_EQ(probe.logged_keys(), (std::vector<int>{'x', 'x'}));
}

}  // namespace

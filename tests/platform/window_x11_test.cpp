// The window front-end on a real X server: the probe program opens its
// window on a private Xvfb display, xdotool types into it through the X test
// extension, and the probe logs the PC code of every key it reads. Skipped
// where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/command_output.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::run;

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A private X server: Xvfb picks a free display number and tells it through
// a pipe.
class private_display {
public:
    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            std::freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        name_ = ":" + number;
        return true;
    }
    ~private_display() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

class WindowOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_TRUE(display_.start()) << "Xvfb did not start";
    }
    void TearDown() override {
        // The probe, if it is still there (its id is not yet another's).
        if (probe_pid_ > 0) {
            std::ifstream cmdline("/proc/" + std::to_string(probe_pid_) + "/cmdline");
            std::string command;
            std::getline(cmdline, command, '\0');
            if (command.find("terminal_probe") != std::string::npos) kill(probe_pid_, SIGTERM);
        }
    }

    std::string env() const { return "DISPLAY=" + display_.name() + " "; }
    std::string log_path() const { return dir_ + "/keys.log"; }

    // Starts the probe's window and gives it the keyboard focus. The probe
    // keeps none of run()'s pipe, which would wait for it otherwise.
    // With real_audio the sound goes through SDL's usual drivers (on a
    // machine without a sound device: none opens).
    bool start_probe(bool real_audio = false) {
        run(env() + (real_audio ? quiet_session_bus() : "SDL_AUDIODRIVER=dummy ") +
            TERMINAL_PROBE " --ui=window text " + shell_quoted(log_path()) + " </dev/null >/dev/null 2>" +
            shell_quoted(dir_ + "/stderr") + " &");
        for (int i = 0; i < 250 && window_.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            window_ = run(env() + "xdotool search --name '^terminal_probe$' 2>/dev/null | head -n 1");
            while (!window_.empty() && (window_.back() == '\n' || window_.back() == ' ')) window_.pop_back();
        }
        std::ifstream pid(log_path() + ".pid");
        pid >> probe_pid_;
        if (window_.empty()) return false;
        run(env() + "xdotool windowfocus " + window_ + " 2>/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return true;
    }

    std::vector<int> logged_keys() const {
        std::vector<int> keys;
        std::ifstream in(log_path());
        int k;
        while (in >> k) keys.push_back(k);
        return keys;
    }

    // Runs an xdotool command that types keys and waits (up to 5 s) until
    // the probe has logged as many more codes as expected; returns the codes
    // logged since the command.
    std::vector<int> keys(const std::string& xdotool_args, std::size_t expected) {
        const std::size_t before = logged_keys().size();
        run(env() + "xdotool " + xdotool_args);
        std::vector<int> all;
        for (int i = 0; i < 500; ++i) {
            all = logged_keys();
            if (all.size() >= before + expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (all.size() < before) return {};
        return {all.begin() + static_cast<long>(before), all.end()};
    }

    // The session bus and sound libraries that SDL's sound start opens (and
    // some of which it unloads again) keep memory to the end of the process;
    // under the leak checker that would be reported on standard error, which
    // the tests read. The variable setting that leaves the leak check out;
    // leaks of our own code are found by the other tests.
    std::string quiet_session_bus() const { return "ASAN_OPTIONS=detect_leaks=0 "; }

    std::string stderr_text() const { return folder_.read("stderr"); }

    test_support::temp_folder folder_{"window_x11"};
    std::string dir_ = folder_.path().string();
    private_display display_;
    std::string window_;
    int probe_pid_ = -1;
};

TEST_F(WindowOnX, EveryKeyArrivesWithItsPcCode) {
    ASSERT_TRUE(start_probe()) << "no window";
    // Every key the programs use, by its X key name, with its PC code.
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"F1", 315},       {"F2", 316},      {"F3", 317},    {"F4", 318},      {"F5", 319},        {"F6", 320},
        {"F7", 321},       {"F8", 322},      {"F9", 323},    {"F10", 324},     {"alt+F4", 363},    {"ctrl+Home", 375},
        {"ctrl+End", 373}, {"Home", 327},    {"End", 335},   {"Prior", 329},   {"Next", 337},      {"Insert", 338},
        {"Delete", 339},   {"Up", 328},      {"Down", 336},  {"Left", 331},    {"Right", 333},     {"BackSpace", 8},
        {"Tab", 9},        {"Escape", 27},   {"Return", 13}, {"KP_Enter", 13}, {"ctrl+k", 11},     {"space", 32},
        {"minus", '-'},    {"period", '.'},  {"q", 'q'},     {"shift+q", 'Q'}, {"r", 'r'},         {"shift+r", 'R'},
        {"n", 'n'},        {"shift+n", 'N'}, {"y", 'y'},     {"shift+y", 'Y'}, {"e", 'e'},         {"shift+e", 'E'},
        {"0", '0'},        {"1", '1'},       {"9", '9'},     {"alt+q", 272},   {"shift+Tab", 271},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keys("key " + std::string(c.name), 1), std::vector<int>{c.code});
    }
    // Typed text. (Characters outside the keyboard map are left out: xdotool
    // maps them on a spare key only for a moment, which a busy machine's
    // window may see too late. The text-input path for them is tested under
    // the dummy driver.)
    EXPECT_EQ(keys("type -- '-60.5E3'", 7), (std::vector<int>{'-', '6', '0', '.', '5', 'E', '3'}));
    // Ctrl+X ends the probe.
    EXPECT_EQ(keys("key ctrl+x", 1), std::vector<int>{24});
}

// A tone where no sound device opens is silent and says nothing: the
// program's standard error stays clean.
TEST_F(WindowOnX, ToneWithoutSoundDeviceLeavesStandardErrorEmpty) {
    ASSERT_TRUE(start_probe(true)) << "no window";
    EXPECT_EQ(keys("key b", 1), std::vector<int>{'b'});
    EXPECT_EQ(keys("key ctrl+x", 1), std::vector<int>{24});
    for (int i = 0; i < 250 && kill(probe_pid_, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stderr_text(), "");
}

}  // namespace

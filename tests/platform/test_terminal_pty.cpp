// The terminal front-end on a pseudo-terminal, read byte by byte: the
// graphics screen as a sixel or a kitty image placed so that nothing
// scrolls, the choice of picture, and the image taken away again when the
// program ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/graphics.h"
#include "platform/terminal_frontend.h"
#include "platform/terminal_graphics.h"
#include "platform/video.h"

namespace {

// A pseudo-terminal of 80 x 25 cells of 10 x 20 pixels; a thread collects
// what is written to it.
class pseudo_terminal {
public:
    // answer: what the terminal says when asked for its primary device
    // attributes ("" says nothing).
    // columns x rows cells of 10 x 20 pixels.
    explicit pseudo_terminal(std::string answer = "", int columns = 80, int rows = 25) : answer_(std::move(answer)) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_xpixel = static_cast<unsigned short>(columns * 10);
        size.ws_ypixel = static_cast<unsigned short>(rows * 20);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        in_ = fdopen(dup(slave_), "r");
        out_ = fdopen(dup(slave_), "w");
        reader_ = std::thread([this] {
            char buf[65536];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                const ssize_t n = read(master_, buf, sizeof buf);
                if (n <= 0) break;
                std::lock_guard<std::mutex> lock(mutex_);
                written_.append(buf, static_cast<std::size_t>(n));
                all_.append(buf, static_cast<std::size_t>(n));
                if (!answer_.empty() && all_.find("\x1b[c", asked_from_) != std::string::npos) {
                    asked_from_ = all_.size();
                    if (write(master_, answer_.data(), answer_.size()) < 0) break;
                }
            }
        });
    }
    ~pseudo_terminal() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (in_) std::fclose(in_);
        if (out_) std::fclose(out_);
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return in_ && out_; }
    std::FILE* in() const { return in_; }
    std::FILE* out() const { return out_; }

    // What was written since the last call, once the writing has paused.
    std::string take() {
        std::size_t seen = static_cast<std::size_t>(-1);
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            std::lock_guard<std::mutex> lock(mutex_);
            if (written_.size() == seen) break;
            seen = written_.size();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        out.swap(written_);
        return out;
    }

    // Everything written so far.
    std::string all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return all_;
    }

private:
    std::string answer_;
    std::string all_;
    std::size_t asked_from_ = 0;
    int master_ = -1, slave_ = -1;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string written_;
};

TEST(TerminalImages, GraphicsScreenAsSixelOrKittyImage) {
    setenv("TERM", "xterm-256color", 1);
    const struct {
        const char* mode;
        const char* begin;  // how the image starts
        const char* end;
        const char* removal;  // written at the end, or ""
    } cases[] = {
        {"sixel", "\x1bP", "\x1b\\", ""},
        {"kitty", "\x1b_G", "\x1b\\", "\x1b_Ga=d\x1b\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        pseudo_terminal pty;
        if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
        std::string why;
        auto fe = platform::make_terminal_frontend_on(pty.in(), pty.out(), c.mode, why);
        ASSERT_NE(fe, nullptr) << why;
        int driver = platform::DETECT, mode = 0;
        platform::initgraph(driver, mode, "");
        platform::setfillstyle(platform::SOLID_FILL, 4);
        platform::bar(0, 0, 319, 349);
        pty.take();
        fe->present();
        const std::string image = pty.take();
        const std::size_t begin = image.find(c.begin);
        ASSERT_NE(begin, std::string::npos);
        EXPECT_NE(image.find(c.end, begin), std::string::npos);
        EXPECT_GT(image.size(), 1000u);
        // A kitty image leaves the cursor where it is: nothing scrolls.
        if (std::string(c.mode) == "kitty") {
            EXPECT_NE(image.find("\x1b_Ga=T,C=1,"), std::string::npos);
        }
        // Nothing changed: nothing drawn again.
        fe->present();
        EXPECT_EQ(pty.take().find(c.begin), std::string::npos);
        fe->shutdown();
        const std::string end = pty.take();
        if (*c.removal) {
            EXPECT_NE(end.find(c.removal), std::string::npos);
        }
        platform::closegraph();
        platform::set_video_mode(platform::mode_colour_text);
    }
}

// Which picture the front-end chooses from the option, the environment and
// the terminal's answer to the device attributes query; and the sixel
// picture drawn from the top left corner, a row short of the bottom, so that
// nothing scrolls.
TEST(TerminalImages, SixelChosenWhenTheTerminalSaysSoAndPlacedWithoutScrolling) {
    const struct {
        const char* what;
        const char* option;
        const char* answer;
        const char* tmux;  // TMUX in the environment, or nullptr
        bool asks, sixel;
    } cases[] = {
        {"a sixel terminal", "", "\x1b[?63;1;2;4;6;9;15;22c", nullptr, true, true},
        {"a terminal without sixel", "", "\x1b[?64;1;2;6;9;15;18;21;22c", nullptr, true, false},
        {"a terminal that says nothing", "", "", nullptr, true, false},
        {"4 as the class is not the feature", "", "\x1b[?4;6c", nullptr, true, false},
        {"inside tmux", "", "\x1b[?63;1;2;4;6;9;15;22c", "/tmp/tmux-0/default,1,0", false, false},
        {"the option says symbols", "symbols", "\x1b[?63;4c", nullptr, false, false},
        {"the option says sixel", "sixel", "", nullptr, false, true},
    };
    setenv("TERM", "xterm-256color", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tmux)
            setenv("TMUX", c.tmux, 1);
        else
            unsetenv("TMUX");
        pseudo_terminal pty(c.answer);
        if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
        std::string why;
        auto fe = platform::make_terminal_frontend_on(pty.in(), pty.out(), c.option, why);
        ASSERT_NE(fe, nullptr) << why;
        int driver = platform::DETECT, mode = 0;
        platform::initgraph(driver, mode, "");
        platform::setcolor(14);
        platform::line(0, 0, 639, 349);
        fe->present();
        const std::string picture = pty.take();
        fe->shutdown();
        platform::closegraph();
        platform::set_video_mode(platform::mode_colour_text);
        EXPECT_EQ(pty.all().find("\x1b[c") != std::string::npos, c.asks);
        const std::size_t begin = picture.find("\x1bP");
        EXPECT_EQ(begin != std::string::npos, c.sixel);
        if (!c.sixel) {
            EXPECT_NE(picture.find("\xe2\xa0"), std::string::npos) << "no Braille cells";
            continue;
        }
        // Written from the top left corner: the last cursor movement before
        // it goes home.
        const std::size_t home = picture.rfind("\x1b[H", begin);
        ASSERT_NE(home, std::string::npos);
        for (std::size_t at = picture.find("\x1b[", home + 3); at < begin; at = picture.find("\x1b[", at + 2)) {
            const std::size_t end = picture.find_first_of("ABCDGHJKdfmlhr", at + 2);
            ASSERT_NE(end, std::string::npos);
            EXPECT_EQ(std::string("ABCDGHdf").find(picture[end]), std::string::npos)
                << "cursor moved by " << testing::PrintToString(picture.substr(at, end - at + 1));
        }
        // 24 of the 25 rows of 20 pixels: a sixel reaching the last row would
        // move the cursor below it and scroll the screen. (Sixel bands are 6
        // pixels: the height rounds down to a multiple of 6.)
        const std::size_t raster = picture.find('"', begin);
        ASSERT_NE(raster, std::string::npos);
        int pan = 0, pad = 0, width = 0, height = 0;
        ASSERT_EQ(std::sscanf(picture.c_str() + raster, "\"%d;%d;%d;%d", &pan, &pad, &width, &height), 4);
        EXPECT_EQ(width, 800);
        EXPECT_GT(height, 23 * 20);
        EXPECT_LE(height, 24 * 20);
    }
    unsetenv("TMUX");
}

// The answer to the primary device attributes query, feature by feature.
TEST(TerminalImages, DeviceAttributesListingSixel) {
    const struct {
        const char* answer;
        bool sixel;
    } cases[] = {
        {"\x1b[?63;1;2;4;6;9;15;22c", true}, {"\x1b[?62;4c", true},     {"\x1b[?64;1;2;6;9;15;18;21;22c", false},
        {"\x1b[?4c", false},                 {"\x1b[?6c", false},       {"\x1b[?62;14c", false},
        {"\x1b[?62;4", false},               {"", false},                {"xx\x1b[?65;1;4;22c", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.answer)));
        EXPECT_EQ(platform::attributes_show_sixel(c.answer), c.sixel);
    }
}

// A sixel picture is kept within 1000 x 1000 pixels, the largest xterm shows
// by default (it shows nothing for a larger one).
TEST(TerminalImages, LargeTerminalGetsASixelPictureTerminalsShow) {
    setenv("TERM", "xterm-256color", 1);
    pseudo_terminal pty("", 160, 50);
    if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
    std::string why;
    auto fe = platform::make_terminal_frontend_on(pty.in(), pty.out(), "sixel", why);
    ASSERT_NE(fe, nullptr) << why;
    int driver = platform::DETECT, mode = 0;
    platform::initgraph(driver, mode, "");
    platform::line(0, 0, 639, 349);
    fe->present();
    const std::string picture = pty.take();
    fe->shutdown();
    platform::closegraph();
    platform::set_video_mode(platform::mode_colour_text);
    const std::size_t raster = picture.find('"', picture.find("\x1bP"));
    ASSERT_NE(raster, std::string::npos);
    int pan = 0, pad = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(picture.c_str() + raster, "\"%d;%d;%d;%d", &pan, &pad, &width, &height), 4);
    EXPECT_LE(width, 1000);
    EXPECT_GT(width, 900);
    EXPECT_LE(height, 1000);
}

}  // namespace

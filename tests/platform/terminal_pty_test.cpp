// The terminal front-end on a pseudo-terminal, read byte by byte: the
// graphics screen as a sixel or a kitty image placed so that nothing
// scrolls, the choice of picture, and the image taken away again when the
// program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/graphics.h"
#include "platform/terminal_frontend.h"
#include "platform/terminal_graphics.h"
#include "platform/video.h"
#include "tests/support/pseudo_terminal.h"

namespace {

using test_support::pseudo_terminal;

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
        {"\x1b[?63;1;2;4;6;9;15;22c", true},
        {"\x1b[?62;4c", true},
        {"\x1b[?64;1;2;6;9;15;18;21;22c", false},
        {"\x1b[?4c", false},
        {"\x1b[?6c", false},
        {"\x1b[?62;14c", false},
        {"\x1b[?62;4", false},
        {"", false},
        {"xx\x1b[?65;1;4;22c", true},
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

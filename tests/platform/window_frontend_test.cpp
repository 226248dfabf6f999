// The window front-end under SDL's dummy video driver: what it draws, read
// back from the renderer, and keys from synthesized SDL events.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/palette.h"
#include "platform/video.h"
#include "platform/window_frontend.h"
#include "platform/window_render.h"
#include "tests/support/temp_folder.h"

namespace {

std::uint32_t argb(int pc) {
    const platform::rgb& c = platform::pc_colours[pc];
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

class WindowFrontend : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string why;
        fe_ = platform::make_window_frontend(why);
        ASSERT_NE(fe_, nullptr) << why;
        platform::flush_keys();
        platform::set_video_mode(platform::mode_colour_text);
    }
    void TearDown() override {
        if (fe_) fe_->shutdown();
        platform::flush_keys();
        platform::set_video_mode(platform::mode_colour_text);
    }

    // The picture; the source pixel (sx, sy) of a source of sw x sh pixels
    // shown in the 4:3 rectangle, sampled at its centre.
    struct picture {
        std::vector<std::uint32_t> argb;
        int w = 0, h = 0;
        std::uint32_t at(int sx, int sy, int sw, int sh) const {
            const platform::window_rect r = platform::picture_rect(w, h);
            const int x = r.x + static_cast<int>((sx + 0.5) * r.w / sw);
            const int y = r.y + static_cast<int>((sy + 0.5) * r.h / sh);
            return argb[static_cast<std::size_t>(y) * w + x];
        }
    };
    picture read() {
        picture p;
        EXPECT_TRUE(platform::read_window_picture(*fe_, p.argb, p.w, p.h));
        return p;
    }

    std::vector<int> queued_keys() {
        std::vector<int> keys;
        while (platform::key_waiting()) keys.push_back(platform::read_key());
        return keys;
    }

    void push(const SDL_Event& e) {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
    }
    void key_down(SDL_Keycode sym, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        e.key.keysym.mod = mod;
        push(e);
    }
    void text_input(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        push(e);
    }

    std::unique_ptr<platform::frontend> fe_;
};

TEST_F(WindowFrontend, TextScreenIsDrawnWithThe8x16FontAndTheCursorShape) {
    std::uint8_t* text = platform::text_memory();
    const struct {
        int x, y;
        std::uint8_t ch, attr;
    } cells[] = {{0, 0, 'A', 0x1E}, {1, 0, 201, 0x1F}, {79, 24, 'Z', 0x4F}, {40, 12, 178, 0x2A}};
    for (const auto& c : cells) {
        text[(c.y * 80 + c.x) * 2] = c.ch;
        text[(c.y * 80 + c.x) * 2 + 1] = c.attr;
    }
    platform::set_cursor_position(10, 5);
    platform::set_cursor_shape(1, 8);  // block: scan lines 2..15 of the 16
    text[(5 * 80 + 10) * 2] = ' ';
    text[(5 * 80 + 10) * 2 + 1] = 0x0E;
    fe_->present();
    const picture p = read();
    for (const auto& c : cells)
        for (int line = 0; line < 16; ++line)
            for (int bit = 0; bit < 8; ++bit) {
                const bool ink = platform::font_8x16[c.ch][line] & (0x80 >> bit);
                const int colour = ink ? (c.attr & 15) : ((c.attr >> 4) & 7);
                ASSERT_EQ(p.at(c.x * 8 + bit, c.y * 16 + line, 640, 400), argb(colour))
                    << "cell " << c.x << "," << c.y << " line " << line << " bit " << bit;
            }
    // The cursor, in its blink phase or not: never on the top two lines,
    // and when shown, yellow over the lines of its shape.
    EXPECT_EQ(p.at(10 * 8 + 3, 5 * 16 + 1, 640, 400), argb(0));
    const std::uint32_t lower = p.at(10 * 8 + 3, 5 * 16 + 9, 640, 400);
    EXPECT_TRUE(lower == argb(14) || lower == argb(0));
}

TEST_F(WindowFrontend, GraphicsScreenFillsA43PictureInAnyWindowSize) {
    int driver = platform::DETECT, mode = 0;
    platform::initgraph(driver, mode, "");
    platform::setfillstyle(platform::SOLID_FILL, 4);
    platform::bar(0, 0, 319, 349);
    platform::setpalette(2, 14);
    platform::putpixel(639, 349, 2);
    platform::putpixel(0, 0, 15);
    // The front-end's window: the one live window, of the latest id.
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) window = w;
    ASSERT_NE(window, nullptr);
    for (const auto& size : {std::pair{960, 720}, std::pair{1200, 600}, std::pair{500, 700}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        if (window) {
            SDL_SetWindowSize(window, size.first, size.second);
            fe_->pump(false);
        }
        fe_->present();
        const picture p = read();
        const platform::window_rect r = platform::picture_rect(p.w, p.h);
        EXPECT_LE(std::abs(r.w * 3 - r.h * 4), 4);
        EXPECT_EQ(p.at(0, 0, 640, 350), argb(15));
        EXPECT_EQ(p.at(1, 1, 640, 350), argb(4));
        EXPECT_EQ(p.at(319, 200, 640, 350), argb(4));
        EXPECT_EQ(p.at(320, 200, 640, 350), argb(0));
        EXPECT_EQ(p.at(639, 349, 640, 350), argb(14));  // through the palette
        // Outside the picture: black bars.
        EXPECT_EQ(p.w, size.first);
        EXPECT_EQ(p.h, size.second);
        if (r.x > 0) {
            EXPECT_EQ(p.argb[static_cast<std::size_t>(p.h / 2) * p.w], 0xFF000000u);
        }
        if (r.y > 0) {
            EXPECT_EQ(p.argb[static_cast<std::size_t>(p.w / 2)], 0xFF000000u);
        }
    }
    platform::closegraph();
}

// Nearest-neighbour scaling without loss: across the picture every source
// column (and down it every source row) shows as one run of whole pixels of
// its own colour, in order, none left out and none blended with another.
TEST_F(WindowFrontend, GraphicsPictureIsPixelExact) {
    int driver = platform::DETECT, mode = 0;
    platform::initgraph(driver, mode, "");
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) window = w;
    ASSERT_NE(window, nullptr);
    auto index_of = [](std::uint32_t pixel) {
        for (int c = 0; c < 16; ++c)
            if (pixel == argb(c)) return c;
        return -1;
    };
    // The runs along a line of the picture: their count, and whether each
    // colour is a palette colour one more (mod 16) than the run before.
    auto runs = [&](const picture& p, int x0, int y0, int dx, int dy, int n, bool& in_order) {
        int count = 0, last = -1;
        in_order = true;
        for (int k = 0; k < n; ++k) {
            const int c = index_of(p.argb[static_cast<std::size_t>(y0 + k * dy) * p.w + x0 + k * dx]);
            if (c < 0) in_order = false;
            if (c == last) continue;
            if (last >= 0 && c != (last + 1) % 16) in_order = false;
            ++count;
            last = c;
        }
        return count;
    };
    for (const auto& size : {std::pair{960, 720}, std::pair{1280, 960}, std::pair{1024, 768}, std::pair{800, 600},
                             std::pair{1100, 700}, std::pair{700, 900}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        SDL_SetWindowSize(window, size.first, size.second);
        fe_->pump(false);
        for (bool columns : {true, false}) {
            for (int y = 0; y < platform::graphics_height; ++y)
                for (int x = 0; x < platform::graphics_width; ++x) platform::putpixel(x, y, (columns ? x : y) % 16);
            fe_->present();
            const picture p = read();
            const platform::window_rect r = platform::picture_rect(p.w, p.h);
            for (int at : {1, 3, 5, 7}) {  // eighths across the picture
                bool in_order = false;
                if (columns) {
                    EXPECT_EQ(runs(p, r.x, r.y + r.h * at / 8, 1, 0, r.w, in_order), platform::graphics_width);
                } else {
                    EXPECT_EQ(runs(p, r.x + r.w * at / 8, r.y, 0, 1, r.h, in_order), platform::graphics_height);
                }
                EXPECT_TRUE(in_order) << (columns ? "columns" : "rows") << " at " << at << "/8";
            }
        }
    }
    platform::closegraph();
}

TEST_F(WindowFrontend, KeyEventsBecomePcCodes) {
    const struct {
        SDL_Keycode sym;
        Uint16 mod;
        int code;
    } keys[] = {
        {SDLK_F1, 0, 315},
        {SDLK_F2, 0, 316},
        {SDLK_F3, 0, 317},
        {SDLK_F4, 0, 318},
        {SDLK_F5, 0, 319},
        {SDLK_F6, 0, 320},
        {SDLK_F7, 0, 321},
        {SDLK_F8, 0, 322},
        {SDLK_F9, 0, 323},
        {SDLK_F10, 0, 324},
        {SDLK_F4, KMOD_LALT, 363},
        {SDLK_HOME, KMOD_LCTRL, 375},
        {SDLK_END, KMOD_LCTRL, 373},
        {SDLK_HOME, 0, 327},
        {SDLK_END, 0, 335},
        {SDLK_PAGEUP, 0, 329},
        {SDLK_PAGEDOWN, 0, 337},
        {SDLK_INSERT, 0, 338},
        {SDLK_DELETE, 0, 339},
        {SDLK_UP, 0, 328},
        {SDLK_DOWN, 0, 336},
        {SDLK_LEFT, 0, 331},
        {SDLK_RIGHT, 0, 333},
        {SDLK_BACKSPACE, 0, 8},
        {SDLK_TAB, 0, 9},
        {SDLK_ESCAPE, 0, 27},
        {SDLK_RETURN, 0, 13},
        {SDLK_k, KMOD_LCTRL, 11},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(SDL_GetKeyName(k.sym));
        key_down(k.sym, k.mod);
        fe_->pump(false);
        EXPECT_EQ(queued_keys(), std::vector<int>{k.code});
    }
}

TEST_F(WindowFrontend, CharactersComeFromTextInputButNotAfterAlt) {
    // A plain key: its key event gives nothing, its text event the character.
    key_down(SDLK_q, 0);
    text_input("q");
    // Alt+Q: the key event gives 272, the text event after it is dropped.
    key_down(SDLK_q, KMOD_LALT);
    text_input("q");
    // Typed text with a character from the upper half of CP437.
    key_down(SDLK_MINUS, 0);
    text_input("-60\xc2\xb5");
    key_down(SDLK_SPACE, 0);
    text_input(" ");
    fe_->pump(false);
    EXPECT_EQ(queued_keys(), (std::vector<int>{'q', 272, '-', '6', '0', 230, ' '}));
}

TEST_F(WindowFrontend, WaitingReturnsOnceAKeyIsQueued) {
    key_down(SDLK_F10, 0);
    fe_->pump(true);
    EXPECT_EQ(queued_keys(), std::vector<int>{324});
}

TEST_F(WindowFrontend, CloseRequestWithAltHeldIsAltF4) {
    // What a window manager that keeps Alt+F4 sends: Alt went down in the
    // window, then the close request came instead of the F4 key.
    SDL_SetModState(KMOD_LALT);
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
    fe_->pump(false);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(queued_keys(), std::vector<int>{363});
}

TEST_F(WindowFrontend, ToneStartsAndStops) {
    fe_->tone(440);
    fe_->tone(1000000);  // beyond what can be played: silence
    fe_->tone(0);
    fe_->present();
}

// The tone as SDL plays it, through its driver that writes the samples to a
// file: a square wave of the frequency asked for, then silence.
TEST(WindowFrontendSound, ToneIsASquareWaveOfItsFrequency) {
    const test_support::temp_folder dir("window_tone");
    const std::string file = (dir / "samples.raw").string();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::string why;
    auto fe = platform::make_window_frontend(why);
    ASSERT_NE(fe, nullptr) << why;
    // The driver writes in real time; waits for so many bytes, up to 5 s.
    auto size = [&file] {
        struct stat st {};
        return stat(file.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0L;
    };
    auto wait_for = [&size](long bytes) {
        for (int i = 0; i < 500 && size() < bytes; ++i) SDL_Delay(10);
    };
    fe->tone(1000);
    wait_for(2 * 19200);  // 0.2 s
    fe->tone(0);
    wait_for(size() + 2 * 4800);  // 0.05 s more
    fe->shutdown();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        GTEST_SKIP() << "SDL has no driver that writes the sound to a file";
    }
    std::vector<Sint16> samples(48000);
    samples.resize(std::fread(samples.data(), sizeof(Sint16), samples.size(), f));
    std::fclose(f);
    // 48000 samples a second: a period of 48 samples, half of them high.
    std::size_t first = 0;
    while (first < samples.size() && samples[first] == 0) ++first;
    ASSERT_GT(samples.size(), first + 4800) << "too few samples";
    int rises = 0, highs = 0;
    for (std::size_t i = first + 1; i < first + 4800; ++i) {
        EXPECT_EQ(std::abs(samples[i]), 4000) << i;
        rises += samples[i] > 0 && samples[i - 1] < 0;
        highs += samples[i] > 0;
    }
    EXPECT_NEAR(rises, 100, 1);  // 100 periods in 0.1 s
    EXPECT_NEAR(highs, 2400, 50);
    EXPECT_EQ(samples.back(), 0);  // silence after the tone
}

// No sound device at all: the tones are silence, without a word, and the
// window goes on working.
TEST(WindowFrontendSound, ToneWithoutAnAudioDeviceIsSilent) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    std::string why;
    auto fe = platform::make_window_frontend(why);
    ASSERT_NE(fe, nullptr) << why;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    for (unsigned freq : {440u, 880u, 0u, 440u}) fe->tone(freq);
    fe->present();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::vector<std::uint32_t> argb;
    int w = 0, h = 0;
    EXPECT_TRUE(platform::read_window_picture(*fe, argb, w, h));
    fe->shutdown();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(WindowFrontendDeathTest, CloseButtonEndsTheProgramCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            std::string why;
            auto fe = platform::make_window_frontend(why);
            if (!fe) std::exit(5);
            platform::set_frontend(std::move(fe));
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            platform::read_key();
            std::exit(4);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WindowPictureRect, LargestCentred43Rectangle) {
    const struct {
        int w, h;
        platform::window_rect r;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1000, 480, {180, 0, 640, 480}},
        {640, 1000, {0, 260, 640, 480}},
        {641, 480, {0, 0, 640, 480}},
        {1, 1, {0, 0, 1, 0}},
        {0, 100, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const platform::window_rect r = platform::picture_rect(c.w, c.h);
        EXPECT_EQ(r.x, c.r.x);
        EXPECT_EQ(r.y, c.r.y);
        EXPECT_EQ(r.w, c.r.w);
        EXPECT_EQ(r.h, c.r.h);
    }
}

}  // namespace

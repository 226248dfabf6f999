// Key decoding for the window: SDL key events and text input to PC codes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/keydecode_window.h"

namespace {

using platform::decode_window_key;

struct key_case {
    SDL_Keycode sym;
    Uint16 mod;
    int code;
    bool drop_text;
};

const key_case key_cases[] = {
    {SDLK_F1, KMOD_NONE, 315, false},
    {SDLK_F2, KMOD_NONE, 316, false},
    {SDLK_F3, KMOD_NONE, 317, false},
    {SDLK_F4, KMOD_NONE, 318, false},
    {SDLK_F5, KMOD_NONE, 319, false},
    {SDLK_F6, KMOD_NONE, 320, false},
    {SDLK_F7, KMOD_NONE, 321, false},
    {SDLK_F8, KMOD_NONE, 322, false},
    {SDLK_F9, KMOD_NONE, 323, false},
    {SDLK_F10, KMOD_NONE, 324, false},
    {SDLK_F4, KMOD_LALT, 363, true},
    {SDLK_F4, KMOD_RALT, 363, true},
    {SDLK_F1, KMOD_LSHIFT, 340, false},
    {SDLK_F1, KMOD_LCTRL, 350, true},
    {SDLK_HOME, KMOD_NONE, 327, false},
    {SDLK_UP, KMOD_NONE, 328, false},
    {SDLK_PAGEUP, KMOD_NONE, 329, false},
    {SDLK_LEFT, KMOD_NONE, 331, false},
    {SDLK_RIGHT, KMOD_NONE, 333, false},
    {SDLK_END, KMOD_NONE, 335, false},
    {SDLK_DOWN, KMOD_NONE, 336, false},
    {SDLK_PAGEDOWN, KMOD_NONE, 337, false},
    {SDLK_INSERT, KMOD_NONE, 338, false},
    {SDLK_DELETE, KMOD_NONE, 339, false},
    {SDLK_HOME, KMOD_LCTRL, 375, true},
    {SDLK_END, KMOD_RCTRL, 373, true},
    {SDLK_HOME, KMOD_LSHIFT, 327, false},
    {SDLK_RETURN, KMOD_NONE, 13, false},
    {SDLK_KP_ENTER, KMOD_NONE, 13, false},
    {SDLK_ESCAPE, KMOD_NONE, 27, false},
    {SDLK_BACKSPACE, KMOD_NONE, 8, false},
    {SDLK_TAB, KMOD_NONE, 9, false},
    {SDLK_TAB, KMOD_LSHIFT, 271, false},
    {SDLK_k, KMOD_LCTRL, 11, true},
    {SDLK_k, KMOD_LCTRL | KMOD_LSHIFT, 11, true},
    {SDLK_q, KMOD_LALT, 272, true},
    {SDLK_1, KMOD_LALT, 376, true},
    // keypad: cursor keys with Num Lock off, characters (by text input) with it on
    {SDLK_KP_8, KMOD_NONE, 328, true},
    {SDLK_KP_0, KMOD_NONE, 338, true},
    {SDLK_KP_8, KMOD_NUM, 0, false},
    // ordinary characters come by text input; AltGr types characters
    {SDLK_a, KMOD_NONE, 0, false},
    {SDLK_a, KMOD_LSHIFT, 0, false},
    {SDLK_q, KMOD_RALT | KMOD_MODE, 0, false},
    {SDLK_LSHIFT, KMOD_LSHIFT, 0, false},
};

TEST(WindowKeyDecoding, KeyEvents) {
    for (const key_case& c : key_cases) {
        SCOPED_TRACE(std::string(SDL_GetKeyName(c.sym)) + " mod " + std::to_string(c.mod));
        const platform::window_key k = decode_window_key(c.sym, c.mod);
        EXPECT_EQ(k.code, c.code);
        EXPECT_EQ(k.drop_text, c.drop_text);
    }
}

TEST(WindowKeyDecoding, TextInputToCp437) {
    const struct {
        const char* utf8;
        std::vector<int> codes;
    } cases[] = {
        {"a", {'a'}},
        {"-60", {'-', '6', '0'}},
        {"\xc3\xa4", {132}},   // a with diaeresis
        {"\xc2\xb5", {230}},   // micro sign
        {"\xe2\x82\xac", {}},  // euro sign: no CP437 code
        {"\xff"
         "a",
         {'a'}},           // a malformed byte is skipped
        {"\xe2\x82", {}},  // cut short
        {"\t", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(platform::decode_text_input(c.utf8), c.codes);
    }
}

}  // namespace

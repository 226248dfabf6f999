#include "platform/keydecode_window.h"

#include <SDL_keycode.h>

#include "platform/keydecode_pc.h"

namespace platform {

namespace {

struct sdl_row {
    SDL_Keycode sym;
    pc_key key;
};

constexpr sdl_row sdl_table[] = {
    {SDLK_F1, pc_key::f1},          {SDLK_F2, pc_key::f2},
    {SDLK_F3, pc_key::f3},          {SDLK_F4, pc_key::f4},
    {SDLK_F5, pc_key::f5},          {SDLK_F6, pc_key::f6},
    {SDLK_F7, pc_key::f7},          {SDLK_F8, pc_key::f8},
    {SDLK_F9, pc_key::f9},          {SDLK_F10, pc_key::f10},
    {SDLK_F11, pc_key::f11},        {SDLK_F12, pc_key::f12},
    {SDLK_HOME, pc_key::home},      {SDLK_UP, pc_key::up},
    {SDLK_PAGEUP, pc_key::page_up}, {SDLK_LEFT, pc_key::left},
    {SDLK_RIGHT, pc_key::right},    {SDLK_END, pc_key::end},
    {SDLK_DOWN, pc_key::down},      {SDLK_PAGEDOWN, pc_key::page_down},
    {SDLK_INSERT, pc_key::insert},  {SDLK_DELETE, pc_key::del},
    {SDLK_TAB, pc_key::tab},        {SDLK_RETURN, pc_key::enter},
    {SDLK_RETURN2, pc_key::enter},  {SDLK_KP_ENTER, pc_key::enter},
    {SDLK_ESCAPE, pc_key::escape},  {SDLK_BACKSPACE, pc_key::backspace},
};

// The keypad's digit keys with Num Lock off act as the cursor keys.
constexpr sdl_row keypad_table[] = {
    {SDLK_KP_7, pc_key::home},   {SDLK_KP_8, pc_key::up},       {SDLK_KP_9, pc_key::page_up},
    {SDLK_KP_4, pc_key::left},   {SDLK_KP_5, pc_key::centre},   {SDLK_KP_6, pc_key::right},
    {SDLK_KP_1, pc_key::end},    {SDLK_KP_2, pc_key::down},     {SDLK_KP_3, pc_key::page_down},
    {SDLK_KP_0, pc_key::insert}, {SDLK_KP_PERIOD, pc_key::del},
};

unsigned modifiers_of(std::uint16_t mod) {
    unsigned mods = 0;
    if (mod & KMOD_SHIFT) mods |= mod_shift;
    if (mod & KMOD_CTRL) mods |= mod_ctrl;
    // AltGr (reported as Mode) types characters; only Alt makes Alt codes.
    if ((mod & KMOD_ALT) && !(mod & KMOD_MODE)) mods |= mod_alt;
    return mods;
}

// UTF-8 decoding of one code point at s[i]; advances i. Malformed bytes
// give 0xFFFD, which has no CP437 code.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const unsigned char b0 = static_cast<unsigned char>(s[i++]);
    int extra = 0;
    char32_t c = 0;
    if (b0 < 0x80) return b0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else
        return 0xFFFD;
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

}  // namespace

window_key decode_window_key(std::int32_t sym, std::uint16_t mod) {
    const unsigned mods = modifiers_of(mod);
    for (const sdl_row& row : sdl_table)
        if (row.sym == sym) return {pc_key_code(row.key, mods), (mods & (mod_alt | mod_ctrl)) != 0};
    if (!(mod & KMOD_NUM))
        for (const sdl_row& row : keypad_table)
            if (row.sym == sym) return {pc_key_code(row.key, mods), true};
    if (sym > 0 && sym < 0x80) {
        const char32_t c = static_cast<char32_t>(sym);
        if (mods & mod_alt) return {pc_alt_code(c), true};
        if (mods & mod_ctrl) return {pc_ctrl_code(c), true};
    }
    // Ordinary keys: the character comes with the text-input event.
    return {0, (mods & mod_alt) != 0};
}

std::vector<int> decode_text_input(std::string_view utf8) {
    std::vector<int> codes;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const int code = cp437_from_unicode(next_code_point(utf8, i));
        if (code != 0) codes.push_back(code);
    }
    return codes;
}

}  // namespace platform

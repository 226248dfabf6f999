// Every key-script name gives the code its key gives in a window and in a
// terminal (xterm's encoding), so that a script drives a program exactly as
// a person at the keyboard would.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <string>

#include "platform/keydecode_terminal.h"
#include "platform/keydecode_window.h"
#include "platform/keyscript.h"

namespace {

struct base_key {
    const char* name;
    SDL_Keycode sym;
    // xterm: the final part of the sequence ("A" for ESC [ A, "15~" for
    // ESC [ 15 ~); modifiers go in as ESC [ 1 ; m A or ESC [ 15 ; m ~.
    // nullptr for keys that send a character.
    const char* xterm;
    char character;  // the character such a key sends
};

const base_key base_keys[] = {
    {"F1", SDLK_F1, "P", 0},
    {"F2", SDLK_F2, "Q", 0},
    {"F3", SDLK_F3, "R", 0},
    {"F4", SDLK_F4, "S", 0},
    {"F5", SDLK_F5, "15~", 0},
    {"F6", SDLK_F6, "17~", 0},
    {"F7", SDLK_F7, "18~", 0},
    {"F8", SDLK_F8, "19~", 0},
    {"F9", SDLK_F9, "20~", 0},
    {"F10", SDLK_F10, "21~", 0},
    {"F11", SDLK_F11, "23~", 0},
    {"F12", SDLK_F12, "24~", 0},
    {"Up", SDLK_UP, "A", 0},
    {"Down", SDLK_DOWN, "B", 0},
    {"Right", SDLK_RIGHT, "C", 0},
    {"Left", SDLK_LEFT, "D", 0},
    {"Home", SDLK_HOME, "H", 0},
    {"End", SDLK_END, "F", 0},
    {"PgUp", SDLK_PAGEUP, "5~", 0},
    {"PgDn", SDLK_PAGEDOWN, "6~", 0},
    {"Ins", SDLK_INSERT, "2~", 0},
    {"Del", SDLK_DELETE, "3~", 0},
    {"Enter", SDLK_RETURN, nullptr, '\r'},
    {"Esc", SDLK_ESCAPE, nullptr, 27},
    {"Tab", SDLK_TAB, nullptr, '\t'},
    {"Backspace", SDLK_BACKSPACE, nullptr, 127},
};

struct modifier {
    const char* prefix;
    std::uint16_t sdl;
    int xterm;  // xterm's modifier parameter, 1 + the modifier bits
};

const modifier modifiers[] = {
    {"", KMOD_NONE, 1}, {"Shift+", KMOD_LSHIFT, 2}, {"Alt+", KMOD_LALT, 3}, {"Ctrl+", KMOD_LCTRL, 5}};

// What xterm sends for a key with a modifier; "" where a terminal cannot
// tell the combination from the plain key.
std::string xterm_sends(const base_key& k, const modifier& m) {
    if (!k.xterm) {
        if (m.xterm == 1) return std::string(1, k.character);
        if (m.xterm == 3) return std::string("\x1b") + k.character;
        if (m.xterm == 2 && k.sym == SDLK_TAB) return "\x1b[Z";
        return "";
    }
    const std::string final_part = k.xterm;
    if (m.xterm == 1)
        return std::string(final_part.size() == 1 && final_part[0] >= 'P' ? "\x1bO" : "\x1b[") + final_part;
    if (final_part.back() == '~')
        return "\x1b[" + final_part.substr(0, final_part.size() - 1) + ";" + std::to_string(m.xterm) + "~";
    return "\x1b[1;" + std::to_string(m.xterm) + final_part;
}

int terminal_code(const std::string& sent) {
    if (sent.size() == 1) return platform::decode_terminal_character(static_cast<unsigned char>(sent[0]));
    if (sent.size() == 2 && sent[0] == '\x1b')
        return platform::alt_code_of(platform::decode_terminal_character(static_cast<unsigned char>(sent[1])));
    return platform::decode_terminal_sequence(sent);
}

TEST(KeyScriptNames, GiveTheCodeTheirKeyGivesInAWindowAndATerminal) {
    int named = 0;
    for (const base_key& k : base_keys) {
        for (const modifier& m : modifiers) {
            const std::string name = std::string(m.prefix) + k.name;
            const int code = platform::key_code_from_name(name);
            const int window = platform::decode_window_key(k.sym, m.sdl).code;
            if (code < 0) {
                EXPECT_EQ(window, 0) << name << ": the keyboard gives a code the script cannot name";
                continue;
            }
            ++named;
            EXPECT_EQ(code, window) << name << " in a window";
            const std::string sent = xterm_sends(k, m);
            if (!sent.empty()) {
                EXPECT_EQ(code, terminal_code(sent)) << name << " in a terminal";
            }
        }
    }
    EXPECT_GE(named, 90) << "every key with every modifier the keyboard knows";
}

TEST(KeyScriptNames, LettersWithCtrlAndAltGiveTheKeyboardsCodes) {
    for (char c = 'a'; c <= 'z'; ++c) {
        const std::string letter(1, static_cast<char>(c - 'a' + 'A'));
        const int ctrl = platform::key_code_from_name("Ctrl+" + letter);
        const int alt = platform::key_code_from_name("Alt+" + letter);
        EXPECT_EQ(ctrl, platform::decode_window_key(c, KMOD_LCTRL).code) << "Ctrl+" << letter;
        // A terminal sends LF for Enter as well as for Ctrl+J, and means Enter.
        if (c != 'j') {
            EXPECT_EQ(ctrl, terminal_code(std::string(1, static_cast<char>(c - 'a' + 1)))) << "Ctrl+" << letter;
        }
        EXPECT_EQ(alt, platform::decode_window_key(c, KMOD_LALT).code) << "Alt+" << letter;
        EXPECT_EQ(alt, terminal_code(std::string("\x1b") + c)) << "Alt+" << letter;
    }
}

TEST(KeyScriptNames, TheNamedCombinationsHaveTheirPcCodes) {
    // The combinations the programs and their scripts rely on, with the codes
    // of the PC keyboard.
    const struct {
        const char* name;
        int code;
    } cases[] = {{"Ctrl+PgUp", 256 + 0x84}, {"Ctrl+PgDn", 256 + 0x76}, {"Alt+F9", 256 + 0x70},
                 {"Alt+F4", 363},           {"Ctrl+Home", 375},        {"Ctrl+End", 373},
                 {"Shift+Tab", 256 + 0x0F}, {"Ctrl+Left", 256 + 0x73}, {"Ctrl+Right", 256 + 0x74}};
    for (const auto& c : cases) EXPECT_EQ(platform::key_code_from_name(c.name), c.code) << c.name;
}

}  // namespace

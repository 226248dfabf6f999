// Key decoding for terminals: byte sequences of the common terminals to PC
// key codes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/keydecode_curses.h"
#include "platform/keydecode_pc.h"
#include "platform/keydecode_terminal.h"

// Last: curses defines macros that would clash with other names.
#include <curses.h>

namespace {

using platform::decode_terminal_sequence;
using platform::sequence_state;
using platform::terminal_sequence_state;

std::string printable(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\x1b' ? std::string("ESC") : std::string(1, c);
    return out;
}

struct sequence_case {
    const char* terminal;
    std::string seq;
    int code;
};

// What xterm, tmux and screen, rxvt and the Linux console send for every key
// the programs use.
const sequence_case sequence_cases[] = {
    // F1 .. F10
    {"xterm", "\x1bOP", 315},
    {"xterm", "\x1bOQ", 316},
    {"xterm", "\x1bOR", 317},
    {"xterm", "\x1bOS", 318},
    {"xterm", "\x1b[15~", 319},
    {"xterm", "\x1b[17~", 320},
    {"xterm", "\x1b[18~", 321},
    {"xterm", "\x1b[19~", 322},
    {"xterm", "\x1b[20~", 323},
    {"xterm", "\x1b[21~", 324},
    {"rxvt", "\x1b[11~", 315},
    {"rxvt", "\x1b[12~", 316},
    {"rxvt", "\x1b[13~", 317},
    {"rxvt", "\x1b[14~", 318},
    {"linux", "\x1b[[A", 315},
    {"linux", "\x1b[[B", 316},
    {"linux", "\x1b[[C", 317},
    {"linux", "\x1b[[D", 318},
    {"linux", "\x1b[[E", 319},
    // Alt+F4 and the other modified function keys
    {"xterm", "\x1b[1;3S", 363},
    {"xterm", "\x1b[1;9S", 363},
    {"xterm", "\x1bO3S", 363},
    {"xterm", "\x1b[1;2P", 340},
    {"xterm", "\x1b[1;5P", 350},
    {"xterm", "\x1b[1;3P", 360},
    {"xterm", "\x1b[21;2~", 349},
    {"xterm", "\x1b[21;5~", 359},
    {"xterm", "\x1b[21;3~", 369},
    {"xterm", "\x1b[23~", 389},
    {"xterm", "\x1b[24~", 390},
    // cursor keys, normal and application mode
    {"xterm", "\x1b[A", 328},
    {"xterm", "\x1b[B", 336},
    {"xterm", "\x1b[C", 333},
    {"xterm", "\x1b[D", 331},
    {"xterm", "\x1bOA", 328},
    {"xterm", "\x1bOB", 336},
    {"xterm", "\x1bOC", 333},
    {"xterm", "\x1bOD", 331},
    {"xterm", "\x1b[H", 327},
    {"xterm", "\x1b[F", 335},
    {"xterm", "\x1bOH", 327},
    {"xterm", "\x1bOF", 335},
    {"xterm", "\x1b[E", 332},
    {"screen", "\x1b[1~", 327},
    {"screen", "\x1b[4~", 335},
    {"rxvt", "\x1b[7~", 327},
    {"rxvt", "\x1b[8~", 335},
    {"xterm", "\x1b[5~", 329},
    {"xterm", "\x1b[6~", 337},
    {"xterm", "\x1b[2~", 338},
    {"xterm", "\x1b[3~", 339},
    // Ctrl+Home, Ctrl+End and friends
    {"xterm", "\x1b[1;5H", 375},
    {"xterm", "\x1b[1;5F", 373},
    {"rxvt", "\x1b[7^", 375},
    {"rxvt", "\x1b[8^", 373},
    {"screen", "\x1b[1;5~", 375},
    {"screen", "\x1b[4;5~", 373},
    {"xterm", "\x1b[1;5D", 371},
    {"xterm", "\x1b[1;5C", 372},
    {"xterm", "\x1b[5;5~", 388},
    {"xterm", "\x1b[6;5~", 374},
    {"rxvt", "\x1bOd", 371},
    {"rxvt", "\x1bOc", 372},
    {"xterm", "\x1b[1;3A", 408},
    {"xterm", "\x1b[3;3~", 419},
    // Shift only changes Tab among these keys
    {"xterm", "\x1b[1;2A", 328},
    {"rxvt", "\x1b[a", 328},
    {"rxvt", "\x1b[2$", 338},
    {"xterm", "\x1b[Z", 271},
    // keypad in application mode
    {"xterm", "\x1bOM", 13},
    {"xterm", "\x1bOp", '0'},
    {"xterm", "\x1bOy", '9'},
    {"xterm", "\x1bOk", '+'},
    {"xterm", "\x1bOm", '-'},
    {"xterm", "\x1bOn", '.'},
    // modifyOtherKeys and CSI u
    {"xterm", "\x1b[27;5;107~", 11},
    {"xterm", "\x1b[27;3;113~", 272},
    {"xterm", "\x1b[107;5u", 11},
    {"xterm", "\x1b[13;3u", 284},
    {"xterm", "\x1b[9;2u", 271},
};

TEST(TerminalKeyDecoding, SequencesOfCommonTerminals) {
    for (const sequence_case& c : sequence_cases) {
        SCOPED_TRACE(std::string(c.terminal) + " " + printable(c.seq));
        EXPECT_EQ(terminal_sequence_state(c.seq), sequence_state::complete);
        EXPECT_EQ(decode_terminal_sequence(c.seq), c.code);
    }
}

TEST(TerminalKeyDecoding, EveryPrefixOfASequenceIsIncomplete) {
    for (const sequence_case& c : sequence_cases)
        for (std::size_t n = 1; n < c.seq.size(); ++n) {
            SCOPED_TRACE(printable(c.seq.substr(0, n)));
            EXPECT_EQ(terminal_sequence_state(c.seq.substr(0, n)), sequence_state::incomplete);
            EXPECT_EQ(decode_terminal_sequence(c.seq.substr(0, n)), 0);
        }
}

TEST(TerminalKeyDecoding, UnknownOrMalformedSequencesGiveNoKey) {
    const struct {
        std::string seq;
        sequence_state state;
    } cases[] = {
        {"\x1b[99~", sequence_state::complete},     // no such key
        {"\x1b[2;5A", sequence_state::complete},    // arrow with a first parameter other than 1
        {"\x1b[1;5;7H", sequence_state::complete},  // too many parameters
        {"\x1b[M", sequence_state::complete},       // mouse report, not a key
        {"\x1bOz", sequence_state::complete},
        {"\x1b[[Z", sequence_state::complete},
        {"\x1bq", sequence_state::not_a_sequence},  // Alt+q
        {"\x1b[A~", sequence_state::not_a_sequence},
        {"\x1b[1\x07", sequence_state::not_a_sequence},
        {"\x1b[" + std::string(40, '1'), sequence_state::not_a_sequence},
        {"x", sequence_state::not_a_sequence},
        {"", sequence_state::not_a_sequence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.seq));
        EXPECT_EQ(terminal_sequence_state(c.seq), c.state);
        EXPECT_EQ(decode_terminal_sequence(c.seq), 0);
    }
}

TEST(TerminalKeyDecoding, CharactersSentAlone) {
    const struct {
        char32_t c;
        int code;
    } cases[] = {
        {'\r', 13},       {'\n', 13},       {0x7F, 8},        {0x08, 8},        {'\t', 9},      {0x0B, 11},
        {0x1B, 27},       {'a', 'a'},       {'Q', 'Q'},       {' ', 32},        {'-', '-'},     {'~', '~'},
        {U'\u00e4', 132}, {U'\u00b5', 230}, {U'\u00b0', 248}, {U'\u2500', 196}, {U'\u20ac', 0},  // the euro sign has no CP437 code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(platform::decode_terminal_character(c.c), c.code);
    }
}

TEST(TerminalKeyDecoding, AltBeforeAKey) {
    const struct {
        int plain, alt;
    } cases[] = {
        {318, 363}, {315, 360}, {324, 369}, {'q', 272}, {'Q', 272}, {'x', 301}, {'1', 376},
        {'0', 385}, {13, 284},  {27, 257},  {8, 270},   {327, 407}, {'!', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(platform::alt_code_of(c.plain), c.alt);
    }
}

// The ncurses codes whose meaning terminfo fixes, and our private codes for
// the sequences we bind ourselves.
TEST(TerminalKeyDecoding, CursesKeyCodes) {
    const struct {
        int curses_code;
        int code;
    } cases[] = {
        {KEY_F(1), 315},
        {KEY_F(2), 316},
        {KEY_F(3), 317},
        {KEY_F(4), 318},
        {KEY_F(5), 319},
        {KEY_F(6), 320},
        {KEY_F(7), 321},
        {KEY_F(8), 322},
        {KEY_F(9), 323},
        {KEY_F(10), 324},
        {KEY_HOME, 327},
        {KEY_UP, 328},
        {KEY_PPAGE, 329},
        {KEY_LEFT, 331},
        {KEY_RIGHT, 333},
        {KEY_END, 335},
        {KEY_DOWN, 336},
        {KEY_NPAGE, 337},
        {KEY_IC, 338},
        {KEY_DC, 339},
        {KEY_BACKSPACE, 8},
        {KEY_ENTER, 13},
        {KEY_BTAB, 271},
        {KEY_A1, 327},
        {KEY_C3, 337},
        {KEY_SHOME, 327},
        {KEY_SDC, 339},
        {platform::private_key_code(363), 363},
        {platform::private_key_code(375), 375},
        {platform::private_key_code(373), 373},
        // Meaning left to the terminal (decoded from its sequence), or no key.
        {KEY_F(13), 0},
        {KEY_F(25), 0},
        {KEY_RESIZE, 0},
        {KEY_MOUSE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curses_code);
        EXPECT_EQ(platform::decode_curses_key(c.curses_code), c.code);
    }
}

TEST(TerminalKeyDecoding, FallbackListCoversEveryKeyTheProgramsUseWithoutDuplicates) {
    const auto known = platform::known_terminal_sequences();
    std::set<std::string> seen;
    std::set<int> codes;
    for (const auto& [seq, code] : known) {
        SCOPED_TRACE(printable(seq));
        EXPECT_TRUE(seen.insert(seq).second);
        EXPECT_EQ(decode_terminal_sequence(seq), code);
        codes.insert(code);
    }
    for (int code : {315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 327, 328,
                     329, 331, 333, 335, 336, 337, 338, 339, 363, 373, 375})
        EXPECT_TRUE(codes.count(code)) << code;
}

}  // namespace

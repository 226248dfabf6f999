#include <gtest/gtest.h>

#include <vector>

#include "headless_screen.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "tui/keys.h"
#include "tui/line_editor.h"
#include "tui/timing.h"

using namespace tui_test;
using namespace tui;

namespace {

struct edit_case {
    const char* what;
    std::string initial;
    int mode;
    int width;
    std::vector<int> fkeys;
    std::string keys;  // key script
    std::string expected;
    int returned;
    long alerts;
};

std::ostream& operator<<(std::ostream& os, const edit_case& c) {
    return os << c.what << ": \"" << c.initial << "\" mode " << c.mode << " keys " << c.keys;
}

const int real = real_chars;
const int nav = real_chars | xy_movement;

const edit_case edit_cases[] = {
    {"first keystroke replaces", "12.5", real, 6, {}, "\"7\" Enter", "7", 13, 0},
    {"F2 then overwrite", "12.5", real, 6, {}, "F2 \"7\" Enter", "72.5", 13, 0},
    {"Right then overwrite", "12.5", real, 6, {}, "Right \"7\" Enter", "17.5", 13, 0},
    {"End then append", "12.5", real, 6, {}, "End \"7\" Enter", "12.57", 13, 0},
    {"Esc restores, second Esc ends", "12.5", real, 6, {}, "\"7\" Esc Esc", "12.5", 27, 0},
    {"Esc without change ends", "12.5", real, 6, {}, "Esc", "12.5", 27, 0},
    {"Esc restore then new typing replaces again", "12.5", real, 6, {}, "F2 \"9\" Esc \"3\" Enter", "3", 13, 0},
    {"overwrite on the sixth cell", "123456", real, 6, {}, "End \"98\" Enter", "123458", 13, 0},
    {"overwrite inside a full field", "123456", real, 6, {}, "F2 \"9\" Enter", "923456", 13, 0},
    {"insert into a full field refused", "123456", real, 6, {}, "Ins \"9\" Ins Enter", "123456", 13, 1},
    {"insert mode inserts", "12.5", real, 6, {}, "Ins \"9\" Ins Enter", "912.5", 13, 0},
    {"grows to the width, then overwrites the last cell", "", real, 3, {}, "\"1234\" Enter", "124", 13, 0},
    {"nav: Up ends after typing", "12.5", nav, 6, {}, "\"7\" Up", "7", 328, 0},
    {"nav: Right ends before typing", "12.5", nav, 6, {}, "Right", "12.5", 333, 0},
    {"nav: Right moves after F2", "12.5", nav, 6, {}, "F2 Right \"7\" Enter", "17.5", 13, 0},
    {"nav: Home, Left, End end before typing", "12.5", nav, 6, {}, "Home", "12.5", 327, 0},
    {"nav: PgDn ends", "12.5", nav, 6, {}, "\"4\" PgDn", "4", 337, 0},
    {"nav: End moves after typing", "12.5", nav, 6, {}, "\"45\" Home \"6\" End \"7\" Enter", "657", 13, 0},
    {"no nav: Up and Down do nothing", "12.5", real, 6, {}, "Up Down PgUp Enter", "12.5", 13, 0},
    {"integer class refuses a point", "", integer_chars, 6, {}, "\"1.5\" Enter", "15", 13, 1},
    {"real class refuses letters but E", "", real, 8, {}, "\"1x\" \"e-3\" Enter", "1e-3", 13, 1},
    {"class 3: letter refused first, accepted second", "", real_first_char, 6, {}, "\"a-a\" Enter", "-a", 13, 1},
    {"class 3: E first", "", real_first_char, 6, {}, "\"Ex\" Enter", "Ex", 13, 0},
    {"class 0 refuses codes above 126 and F1", "ab", any_printable, 6, {}, "F1 Alt+F4 Enter", "ab", 13, 2},
    {"printable key in fkeys ends the input", "12.5", real, 6, {1, 'q'}, "\"q\"", "12.5", 'q', 0},
    {"function key in fkeys ends the input", "12.5", real, 6, {2, key_f10, key_f9}, "\"7\" F9", "7", key_f9, 0},
    {"count 0 in fkeys lists nothing", "ab", any_printable, 6, {0, key_f1}, "F1 Enter", "ab", 13, 1},
    {"choices: lower case accepted as upper case", "NYN", choices, 5, {}, "\"y\" Enter", "YYN", 13, 0},
    {"choices: other letters refused", "NYN", choices, 5, {}, "\"x\" Enter", "NYN", 13, 1},
    {"yes/no: only Y and N", "N", yes_no, 5, {}, "\"a\" \"y\" Enter", "Y", 13, 1},
    {"Del removes the character under the cursor", "12.5", real, 6, {}, "F2 Del Enter", "2.5", 13, 0},
    {"Backspace at the end", "12.5", real, 6, {}, "End Backspace Enter", "12.", 13, 0},
    {"Backspace at the start does nothing", "12.5", real, 6, {}, "F2 Backspace Enter", "12.5", 13, 0},
    {"Ctrl+K empties", "12.5", real, 6, {}, "Ctrl+K Enter", "", 13, 0},
    {"Ctrl+End cuts at the cursor", "12.5", real, 6, {}, "F2 Right Right Ctrl+End Enter", "12", 13, 0},
    {"Ctrl+Home cuts before the cursor", "12.5", real, 6, {}, "Right Ctrl+Home Enter", "2.5", 13, 0},
    {"Esc after Ctrl+K restores", "12.5", real, 6, {}, "Ctrl+K Esc Enter", "12.5", 13, 0},
};

}  // namespace

TEST(LineEditor, EditCases) {
    for (const edit_case& c : edit_cases) {
        start_screen(c.keys);
        std::string value = c.initial;
        const long alerts_before = alert_count();
        const int key = read_string("", value, 10, 5, 7, 1, c.width, c.mode, c.fkeys);
        EXPECT_EQ(value, c.expected) << c;
        EXPECT_EQ(key, c.returned) << c;
        EXPECT_EQ(alert_count() - alerts_before, c.alerts) << c;
        EXPECT_EQ(platform::cursor_shape_start(), 7) << c;
        EXPECT_EQ(platform::cursor_shape_end(), 8) << c;
    }
}

TEST(LineEditor, FieldOnScreen) {
    start_screen("F2 Del Enter");
    back_global = 1;
    std::string value = "12.5";
    read_string("Vm = ", value, 2, 3, 14, 1, 6, real_chars);
    EXPECT_EQ(cells(2, 3, 13), "Vm = 2.5     ");
    EXPECT_EQ(attr_at(2, 3), 0x1E);
    EXPECT_EQ(attr_at(7, 3), 0x1E);
}

TEST(LineEditor, ChoicesPromptAndAnswer) {
    start_screen("\"y\" Enter");
    std::string value = "NYN";
    std::string shown;
    read_string("Save = ", value, 0, 0, 7, 0, 3, choices);
    EXPECT_EQ(cells(0, 0, 15), "Save (Y,N) = Y ");
    EXPECT_EQ(value, "YYN");
    // Without an "=" the list goes at the end of the prompt.
    start_screen("Enter");
    value = "AAB";
    read_string("Go ", value, 0, 1, 7, 0, 3, choices);
    EXPECT_EQ(cells(0, 1, 11), "Go (A,B) A ");
}

TEST(LineEditor, DisplayOnlyReadsNoKey) {
    start_screen("");  // a key read would end the test program
    std::string value = "0.5";
    EXPECT_EQ(read_string("x = ", value, 0, 0, 7, 0, 6, real_chars | display_only), 0);
    EXPECT_EQ(cells(0, 0, 7), "x = 0.5");
    EXPECT_EQ(value, "0.5");
}

TEST(LineEditor, LongValueShownWholeAndBlankedOnReplace) {
    start_screen("\"7\" Enter");
    std::string value = "123456789";
    read_string("", value, 0, 0, 7, 0, 6, real_chars);
    EXPECT_EQ(cells(0, 0, 10), "7         ");
}

TEST(LineEditor, InsertModeCarriesOver) {
    start_screen("Ins Enter F2 \"9\" Enter");
    std::string value = "12.5";
    read_string("", value, 0, 0, 7, 0, 6, real_chars);
    EXPECT_EQ(typeover, 1);
    read_string("", value, 0, 1, 7, 0, 6, real_chars);
    EXPECT_EQ(value, "912.5");
    EXPECT_EQ(typeover, 1);
}

TEST(LineEditor, RetkeyDropsTypeAhead) {
    start_screen("");
    platform::push_key('a');
    platform::push_key('b');
    platform::push_key(key_f10);
    EXPECT_EQ(retkey(), 'a');
    EXPECT_FALSE(platform::key_waiting());
    platform::push_key(key_up);
    int ascii = 0;
    EXPECT_EQ(inkey(ascii), 0);
    EXPECT_EQ(ascii, key_up - 256);
}

TEST(LineEditor, CheckCharClasses) {
    struct {
        int mode;
        const char* accepted;
        const char* refused;
    } cases[] = {
        {0, "a ~Z9", "\x1f\x7f\x80\xe6"},
        {16, "a ~", "\x7f"},
        {1, "0-9", ".eE+a"},
        {2, "09-.eE", "+ax "},
        {32, "yYnN", "aZ1 "},
        {4, "", "a1-"},
    };
    for (const auto& c : cases) {
        for (const char* p = c.accepted; *p; ++p)
            EXPECT_EQ(check_char(static_cast<unsigned char>(*p), c.mode), 1) << c.mode << " " << *p;
        for (const char* p = c.refused; *p; ++p)
            EXPECT_EQ(check_char(static_cast<unsigned char>(*p), c.mode), 0) << c.mode << " " << *p;
    }
}

TEST(LineEditor, GraphicsFieldLeavesNoCursorBehind) {
    start_screen("F2 \"7\" Left Ins \"3\" Ins Enter");
    int driver = platform::DETECT, gmode = 0;
    platform::initgraph(driver, gmode, "");
    std::string value = "12.5";
    read_string("", value, 4, 2, 14, 0, 6, real_chars);
    EXPECT_EQ(value, "372.5");
    const std::uint8_t* p = platform::graphics_pixels();
    const std::vector<std::uint8_t> edited(p, p + 640 * 350);
    // The same text drawn on a fresh screen.
    platform::cleardevice();
    cls2(4, 2, 6, 1, 14);
    text_anymode("372.5", 4, 2, 14, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(p, p + 640 * 350), edited);
}

// A menu of 10 fields, 4 to a column: where each ending key moves field 5.
TEST(LineEditor, FieldStepByEndingKey) {
    struct step_case {
        int key;
        int expected;
    };
    const step_case cases[] = {
        {key_enter, 6}, {key_down, 6}, {key_up, 4},  {key_right, 9}, {key_left, 1},
        {key_home, 0},  {key_end, 9},  {key_f10, 5}, {'q', 5},       {0, 5},
    };
    for (const step_case& c : cases) EXPECT_EQ(field_step(5, c.key, 9, 1, 4), c.expected) << "key " << c.key;
    // Not wrapped: the caller brings it back into range.
    EXPECT_EQ(field_step(0, key_up, 9, 1, 4), -1);
    EXPECT_EQ(field_step(8, key_right, 9, 1, 4), 12);
}

#include "tui/line_editor.h"

#include <algorithm>
#include <cctype>

#include "platform/keyboard.h"
#include "tui/screen.h"
#include "tui/timing.h"

namespace tui {

std::int16_t typeover = 0;

int inkey(int& ascii) {
    const int code = platform::read_key();
    if (code < 256) {
        ascii = code;
        return 1;
    }
    ascii = code - 256;
    return 0;
}

int retkey() {
    int ascii = 0;
    const int is_char = inkey(ascii);
    const int key = is_char ? ascii : ascii + 256;
    platform::flush_keys();
    return key;
}

int check_char(int charin, int mode) {
    const int c = charin & 0xFF;
    switch (mode) {
    case 0:
    case 16:
        return c >= 32 && c <= 126;
    case 1:
        return (c >= '0' && c <= '9') || c == '-';
    case 2:
        return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'E' || c == 'e';
    case 32: {
        const int u = c < 128 ? std::toupper(c) : c;
        return u == 'Y' || u == 'N';
    }
    default:
        return 0;
    }
}

void cls2(int x, int y, int len, int ht, int color) {
    len = std::min(len, 80);
    if (text_mode()) {
        if (len <= 0) return;
        const std::string blanks(static_cast<std::size_t>(len), ' ');
        for (int row = 0; row < ht; ++row) text_tmode(blanks, x, y + row, color, back_global);
    } else {
        cls(x, y, x + len, y + ht - 1, back_global);
    }
}

namespace {

int upper(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

bool listed(std::span<const int> fkeys, int key) {
    if (fkeys.empty()) return false;
    const std::size_t n = std::min<std::size_t>(std::max(fkeys[0], 0), fkeys.size() - 1);
    return std::find(fkeys.begin() + 1, fkeys.begin() + 1 + n, key) != fkeys.begin() + 1 + n;
}

// The software cursor of a graphics screen, remembered where and how it was
// drawn so that erasing it (drawing it again by exclusive or) always hits
// the same pixels.
struct soft_cursor {
    bool graphics = false;
    bool shown = false;
    int x = 0, y = 0, type = 0;

    void draw(int cx, int cy, int t) {
        if (!graphics || shown) return;
        x = cx;
        y = cy;
        type = t;
        cursor(x, y, type);
        shown = true;
    }
    void erase() {
        if (!graphics || !shown) return;
        cursor(x, y, type);
        shown = false;
    }
};

// The most characters of the decorated prompt in choices mode.
constexpr std::size_t choice_prompt_limit = 39;

}  // namespace

int read_string(const std::string& prompt_in, std::string& string, int x, int y, int fore, int back, int str_len,
                int mode, std::span<const int> fkeys) {
    soft_cursor soft;
    soft.graphics = text_mode() == 0;

    std::string prompt = prompt_in;
    const bool choice_mode = (mode & choices) != 0 && string.size() > 1;
    std::string answers;
    if (choice_mode) {
        std::string list = "(";
        for (std::size_t i = 1; i < string.size(); ++i) {
            list += string[i];
            list += ',';
        }
        list.back() = ')';
        list += ' ';
        const std::size_t eq = prompt.find('=');
        if (eq == std::string::npos)
            prompt += list;
        else
            prompt.insert(eq, list);
        if (prompt.size() > choice_prompt_limit) prompt.resize(choice_prompt_limit);
        answers = string.substr(1);
        string.resize(1);
    }
    const std::string orig_string = string;

    if (!prompt.empty()) {
        text_anymode(prompt, x, y, fore, back);
        x += static_cast<int>(prompt.size());
    }
    int w = str_len;
    if (mode & (choices | yes_no)) w = 1;
    const int last_cell = std::max(w - 1, 0);

    cls2(x, y, w, 1, fore);
    if (!string.empty()) text_anymode(string, x, y, fore, back);

    int wordpos = 0;
    bool edit = false;
    bool changed = false;
    int key = 0;
    const bool nav = (mode & xy_movement) != 0;

    soft.draw(x + wordpos, y, typeover);

    if (!(mode & display_only)) {
        for (;;) {
            wordpos = std::min(wordpos, last_cell);
            set_curs(x + wordpos, y);
            define_cursor(typeover ? 1 : 7, 8);
            const int old_len = static_cast<int>(string.size());

            key = retkey();
            soft.erase();

            const int len = static_cast<int>(string.size());
            bool ends = false;
            bool redraw = false;
            switch (key) {
            case key_enter:
                ends = true;
                break;
            case key_esc:
                if (changed) {
                    string = orig_string;
                    wordpos = 0;
                    edit = false;
                    changed = false;
                    redraw = true;
                } else {
                    ends = true;
                }
                break;
            case key_f2:
                edit = true;
                break;
            case key_home:
                if (nav && !edit)
                    ends = true;
                else
                    wordpos = 0;
                break;
            case key_left:
                if (nav && !edit)
                    ends = true;
                else if (wordpos > 0)
                    --wordpos;
                break;
            case key_right:
                if (!nav) edit = true;
                if (nav && !edit)
                    ends = true;
                else if (wordpos < len)
                    ++wordpos;
                break;
            case key_end:
                if (!nav) edit = true;
                if (nav && !edit)
                    ends = true;
                else
                    wordpos = len;
                break;
            case key_up:
            case key_down:
            case key_pgup:
            case key_pgdn:
                if (nav) ends = true;
                break;
            case key_ins:
                typeover = typeover ? 0 : 1;
                if (typeover) edit = true;
                break;
            case key_del:
                if (wordpos < len) {
                    string.erase(static_cast<std::size_t>(wordpos), 1);
                    changed = redraw = true;
                }
                break;
            case key_backspace:
                if (wordpos > 0) {
                    string.erase(static_cast<std::size_t>(wordpos - 1), 1);
                    --wordpos;
                    changed = redraw = true;
                }
                break;
            case key_ctrl_k:
                string.clear();
                wordpos = 0;
                changed = redraw = true;
                break;
            case key_ctrl_end:
                string.resize(static_cast<std::size_t>(std::min(wordpos, len)));
                changed = redraw = true;
                break;
            case key_ctrl_home:
                string.erase(0, static_cast<std::size_t>(std::min(wordpos, len)));
                wordpos = 0;
                changed = redraw = true;
                break;
            default:
                if (listed(fkeys, key)) {
                    ends = true;
                    break;
                }
                {
                    int ch = key;
                    if (mode & yes_no) ch = upper(ch);
                    int char_class = mode & 51;
                    if ((mode & 3) == 3) char_class = (mode & 48) | (wordpos == 0 ? 2 : 0);
                    if (ch >= 256 || !check_char(ch, char_class)) {
                        alert();
                        break;
                    }
                    if (choice_mode) {
                        ch = upper(ch);
                        if (answers.find(static_cast<char>(ch)) == std::string::npos) {
                            alert();
                            break;
                        }
                    }
                    if (edit && len >= w && (typeover || wordpos > len - 1)) {
                        alert();
                        break;
                    }
                    changed = true;
                    if (!edit) {
                        cls2(x, y, len, 1, fore);
                        string.clear();
                        wordpos = 0;
                        edit = true;
                        redraw = true;
                    }
                    if (typeover) {
                        string.insert(static_cast<std::size_t>(wordpos), 1, static_cast<char>(ch));
                        ++wordpos;
                        redraw = true;
                    } else {
                        // On a graphics screen cls2 would also blank the next
                        // cell; char_gmode clears the cursor cell by itself.
                        if (!soft.graphics) cls2(x + wordpos, y, 1, 1, fore);
                        char_anymode(ch, x + wordpos, y, fore, back);
                        if (wordpos < static_cast<int>(string.size()))
                            string[static_cast<std::size_t>(wordpos)] = static_cast<char>(ch);
                        else
                            string.push_back(static_cast<char>(ch));
                        ++wordpos;
                    }
                }
                break;
            }
            if (ends) break;
            if (redraw) {
                cls2(x, y, old_len, 1, fore);
                if (!string.empty()) text_anymode(string, x, y, fore, back);
            }
            soft.draw(x + std::min(wordpos, last_cell), y, typeover);
        }
    }

    soft.erase();
    define_cursor(7, 8);
    if (choice_mode) string += answers;
    return key;
}

int field_step(int i, int key, int last, int down, int across) {
    switch (key) {
    case key_enter:
    case key_down:
        return i + down;
    case key_up:
        return i - down;
    case key_home:
        return 0;
    case key_end:
        return last;
    case key_right:
        return i + across;
    case key_left:
        return i - across;
    default:
        return i;
    }
}

}  // namespace tui

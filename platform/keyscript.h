// Key scripts: the text that drives a program headless.
//
// Tokens are separated by blanks or line breaks; "#" starts a comment that
// runs to the end of the line. A token is a key name (F1 .. F12, Enter, Esc,
// Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Backspace, Tab,
// Space; any of them but Space after one of Shift+, Ctrl+ or Alt+ when the
// combination gives a code on the PC keyboard, such as Ctrl+PgUp or Alt+F9;
// Ctrl+A .. Ctrl+Z and Alt+A .. Alt+Z; names in any case), a single
// character that stands for itself, a quoted text that types each of its
// characters (\" and \\ inside it), or a directive:
//   @poll N KEY    KEY becomes visible after N further tests for a waiting key
//   @shot FILE     save the screen as PNG when the program next waits for a key
//   @text FILE     save the text screen as UTF-8 when the program next waits
#pragma once
#include <string>
#include <vector>

namespace platform {

struct script_item {
    enum kind_t { key, poll, shot, text } kind = key;
    int code = 0;      // key and poll
    long polls = 0;    // poll: tests before the key shows
    std::string file;  // shot and text
    int line = 0;      // line of the script, for messages
};

// The PC key code of a key name (see above), or -1.
int key_code_from_name(const std::string& name);

// Parse a script. On error returns false with a message that names the
// origin (a file name or "standard input"), the line and the fault.
bool parse_key_script(const std::string& text, const std::string& origin, std::vector<script_item>& items,
                      std::string& error);

}  // namespace platform

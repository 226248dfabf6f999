#include "tui/file_chooser.h"

#include <algorithm>
#include <cctype>

#include "platform/files.h"
#include "tui/key_help.h"
#include "tui/keys.h"
#include "tui/line_editor.h"
#include "tui/screen.h"

namespace tui {

namespace {

// The file chooser's keys, for the help box of F1.
constexpr key_help chooser_keys[] = {
    {"Up Down Left Right", "move between the names"},
    {"Home End", "first or last name"},
    {"PgUp PgDn", "previous or next page of names"},
    {"Enter F10", "take the name"},
    {"Space *", "mark a file, where several may be taken"},
    {"Esc", "cancel"},
    {"F1", "this help"},
};

}  // namespace

namespace {

constexpr int entry_width = 14;
constexpr std::size_t name_cells = 13;  // an entry: the mark cell and 13 for the name
constexpr int markable_entries = 255;

const std::string template_entry = "template";
const std::string path_entry = "path";

int entry_columns(const filebox& fb) { return std::max(fb.columns / entry_width, 1); }

// Right edge of the screen saved under the box. The path and template
// fields on the top border show a long value whole, past the frame, so the
// save reaches the right edge of the screen and a restore repairs that too.
int saved_right(const filebox& fb) { return std::max(fb.x + fb.columns, 79); }

std::string strip_blanks(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

// The drive letter, colon, backslash form of a path, ending in a backslash.
// Slashes typed by the user count as backslashes. The drive letter is upper
// case; the directories keep their case because the host's file system
// tells them apart.
std::string normalise_path(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    char drive;
    if (path.size() >= 2 && path.find(':') == 1) {
        path[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        drive = path[0];
    } else {
        drive = static_cast<char>('A' + platform::current_drive());
        path = std::string(1, drive) + ":" + path;
    }
    if (path.size() < 3 || path[2] != '\\') {
        const std::string current = platform::current_directory(drive - 'A' + 1);
        path = std::string(1, drive) + ":\\" + current + (current.empty() ? "" : "\\") + path.substr(2);
    }
    if (path.back() != '\\') path += '\\';
    return path;
}

std::string current_directory_path() { return normalise_path(""); }

int count_entries(const std::string& path, const std::string& skeleton) {
    std::vector<std::string> none;
    return get_files(path + skeleton, true, none) + get_subdirectories(path + "*.*", 0, true, none);
}

// The title on the top border: leading directories become "_" until it fits.
std::string box_title(const filebox& fb) {
    std::string title = " " + fb.path + fb.skeleton + " ";
    while (static_cast<int>(title.size()) > fb.columns - 4) {
        const std::size_t first = title.find('\\');
        if (first == std::string::npos) break;
        const std::size_t next = title.find('\\', first + 1);
        if (next == std::string::npos || next - first < 2) break;
        title.replace(first, next - first, "_");
    }
    return title;
}

// On the PC every name was upper case, so the directory entries sorted
// after the files; here lower-case names sort after them. What is a file is
// therefore kept per entry rather than read from its index.
struct listing {
    std::vector<std::string> names;
    std::vector<bool> is_file;
    int last_file = -1;       // index of the last file entry, -1 when there is none
    int template_index = -1;  // index of the "template" entry, -1 when not offered
    int path_index = -1;      // index of the "path" entry
    int directories_end = 0;  // files and directories occupy 0 .. directories_end - 1
};

listing build_listing(const filebox& fb) {
    listing l;
    int count = get_files(fb.path + fb.skeleton, false, l.names);
    if (fb.pathchange) count = get_subdirectories(fb.path + "*.*", count, false, l.names);
    if (count >= 2) sort(0, count - 1, l.names);
    l.directories_end = count;
    for (int i = 0; i < count; ++i) {
        // get_files never lists a name with a backslash: these are directories.
        const bool file = l.names[i][0] != '\\';
        l.is_file.push_back(file);
        if (file) l.last_file = i;
    }
    if (fb.tempchange) {
        l.template_index = static_cast<int>(l.names.size());
        l.names.push_back(template_entry);
        l.is_file.push_back(false);
    }
    if (fb.pathchange) {
        l.path_index = static_cast<int>(l.names.size());
        l.names.push_back(path_entry);
        l.is_file.push_back(false);
    }
    return l;
}

bool is_directory_entry(const listing& l, int i) { return i < l.directories_end && !l.is_file[i]; }

}  // namespace

int get_files(const std::string& path, bool count_in, std::vector<std::string>& names) {
    platform::find_state state;
    platform::find_entry entry;
    int count = 0;
    constexpr int excluded = platform::attr_hidden | platform::attr_system | platform::attr_directory;
    for (int rc = platform::find_first(path, 0, state, entry); rc == 0; rc = platform::find_next(state, entry)) {
        // A backslash in a host file name would read as a directory entry.
        if ((entry.attrib & excluded) != 0 || entry.name.find('\\') != std::string::npos) continue;
        ++count;
        if (!count_in) names.push_back(entry.name);
    }
    return count;
}

int get_subdirectories(const std::string& path, int count, bool count_in, std::vector<std::string>& names) {
    platform::find_state state;
    platform::find_entry entry;
    for (int rc = platform::find_first(path, platform::attr_directory, state, entry); rc == 0;
         rc = platform::find_next(state, entry)) {
        // Directories the user cannot write to are common here (they show
        // read-only), so only hidden and system directories are left out.
        const bool listed_directory = (entry.attrib & platform::attr_directory) != 0 &&
                                      (entry.attrib & (platform::attr_hidden | platform::attr_system)) == 0;
        if (!listed_directory || entry.name == ".") continue;
        ++count;
        if (!count_in) names.push_back("\\" + entry.name);
    }
    return count;
}

void sort(int begin, int end, std::vector<std::string>& names) {
    if (begin < 0 || end >= static_cast<int>(names.size()) || end <= begin) return;
    // std::string compares as unsigned bytes, the order of the listing.
    std::sort(names.begin() + begin, names.begin() + end + 1);
}

void ShortenPath(std::string& path) {
    if (path.size() < 2) return;
    const std::size_t cut = path.rfind('\\', path.size() - 2);
    if (cut != std::string::npos) path.resize(cut + 1);
}

void current_name(int attr, int choice, const std::vector<std::string>& names, int top_row,
                  const std::vector<unsigned char>& flags, const filebox& fb) {
    if (choice < 0 || choice >= static_cast<int>(names.size())) return;
    const int n = entry_columns(fb);
    const bool marked = choice < static_cast<int>(flags.size()) && flags[choice] != 0;
    // Names longer than the 13 cells of an entry are shown cut; the listing
    // keeps them whole.
    std::string text = names[choice].substr(0, name_cells);
    text.resize(name_cells, ' ');
    text.insert(text.begin(), marked ? '*' : ' ');
    const int fore = attr ? fb.back_color : fb.fore_color;
    const int back = attr ? fb.fore_color : fb.back_color;
    text_anymode(text, fb.x + 2 + entry_width * (choice % n), fb.y + 1 + choice / n - top_row, fore, back);
    set_curs(0, 25);
}

std::optional<std::vector<std::string>> new_file_name(filebox& fb) {
    enum class step { new_path, new_directory, new_template };
    const int n = entry_columns(fb);
    const int rows = std::max<int>(fb.rows, 1);
    int choice = fb.mode;
    bool first_pass = true;
    bool box_drawn = false;
    int menu_rows = 0;
    int previous_menu_rows = 0;
    std::string last_valid;
    listing list;
    std::vector<unsigned char> marks;
    step next = step::new_path;
    std::string chosen_directory;
    int key = 0;

    for (;;) {
        if (next == step::new_path) {
            if (!first_pass) {
                read_string("Path: ", fb.path, fb.x + 1, fb.y, fb.fore_color, fb.back_color, fb.columns - 7, 0);
                fb.path = strip_blanks(fb.path);
                choice = 0;
            }
            fb.path = normalise_path(fb.path);
            if (first_pass) last_valid = fb.path;
            first_pass = false;
        } else if (next == step::new_directory) {
            if (chosen_directory == "\\..") {
                ShortenPath(fb.path);
            } else {
                fb.path.pop_back();
                fb.path += chosen_directory + "\\";
            }
            choice = 0;
        } else if (next == step::new_template) {
            read_string("Template: ", fb.skeleton, fb.x + 1, fb.y, fb.fore_color, fb.back_color, 12, 0);
            fb.skeleton = strip_blanks(fb.skeleton);
            choice = 0;
        }

        // Go back, or up the tree, until a directory shows something.
        bool tried_current = false;
        for (;;) {
            if (count_entries(fb.path, fb.skeleton) != 0) {
                last_valid = fb.path;
                break;
            }
            if (fb.path != last_valid) {
                fb.path = last_valid;
            } else if (fb.path.size() > 3) {
                ShortenPath(fb.path);
                last_valid = fb.path;
            } else if (!tried_current) {
                tried_current = true;
                fb.path = last_valid = current_directory_path();
            } else {
                break;  // nothing anywhere: an empty listing
            }
        }

        list = build_listing(fb);
        const int total = static_cast<int>(list.names.size());
        marks.assign(static_cast<std::size_t>(std::min(total, markable_entries)), 0);
        choice = std::clamp(choice, 0, std::max(total - 1, 0));

        const int total_rows = std::max((total + n - 1) / n + 1, 2);
        int page;
        if (rows < total_rows) {
            menu_rows = rows;
            page = rows * n;
        } else {
            menu_rows = total_rows - 1;
            page = total;
        }

        if (box_drawn) restore_bkg(fb.x, fb.y, saved_right(fb), fb.y + previous_menu_rows + 1);
        save_bkg(fb.x, fb.y, saved_right(fb), fb.y + menu_rows + 1);
        double_text_box(fb.x, fb.y, fb.x + fb.columns, fb.y + menu_rows + 1, fb.fore_color, fb.back_color);
        box_drawn = true;
        previous_menu_rows = menu_rows;
        text_anymode(box_title(fb), fb.x + 2, fb.y, fb.fore_color, fb.back_color);

        // Browse until Enter or Esc.
        int first_row = 0;
        bool redraw = true;
        for (;;) {
            while (first_row * n > choice) {
                --first_row;
                redraw = true;
            }
            while ((first_row + rows) * n - 1 < choice) {
                ++first_row;
                redraw = true;
            }
            if (redraw) {
                cls(fb.x + 1, fb.y + 1, fb.x + fb.columns - 1, fb.y + menu_rows, fb.back_color);
                const int from = first_row * n;
                const int to = std::min(from + page, total);
                for (int i = from; i < to; ++i) current_name(0, i, list.names, first_row, marks, fb);
                redraw = false;
            }
            current_name(1, choice, list.names, first_row, marks, fb);
            key = retkey_with_help(chooser_keys);
            current_name(0, choice, list.names, first_row, marks, fb);
            if (key == key_f10) key = key_enter;

            if (key == key_esc) break;
            if (key == key_enter) {
                if (total > 0) break;
                continue;  // an empty listing offers nothing to take
            }
            switch (key) {
            case key_space:
            case '*':
                if (fb.multiples && choice < total && list.is_file[choice]) {
                    if (choice < static_cast<int>(marks.size())) marks[choice] ^= 1;
                    current_name(0, choice, list.names, first_row, marks, fb);
                    if (choice != list.last_file) ++choice;
                }
                break;
            case key_home:
                choice = 0;
                break;
            case key_end:
                choice = std::max(total - 1, 0);
                break;
            case key_left:
                if (choice > 0) --choice;
                break;
            case key_right:
                if (choice < total - 1) ++choice;
                break;
            case key_up:
                if (choice >= n) choice -= n;
                break;
            case key_down:
                if (choice < total - n) choice += n;
                break;
            case key_pgup:
                if (first_row != 0) redraw = true;
                first_row -= rows;
                choice -= rows * n;
                while (choice < 0) choice += n;
                while (first_row < 0) ++first_row;
                break;
            case key_pgdn:
                if (first_row + rows + 1 < total_rows) redraw = true;
                first_row += rows;
                choice += rows * n;
                while (choice >= total && choice > 0) choice -= n;
                if (choice < 0) choice = 0;
                while (first_row > 0 && first_row + menu_rows > total_rows - 1) --first_row;
                break;
            default:
                break;
            }
        }

        if (key == key_enter) {
            if (is_directory_entry(list, choice)) {
                chosen_directory = list.names[choice];
                next = step::new_directory;
                continue;
            }
            if (choice == list.template_index) {
                next = step::new_template;
                continue;
            }
            if (choice == list.path_index) {
                next = step::new_path;
                continue;
            }
        }
        break;
    }

    set_curs(0, 24);
    std::optional<std::vector<std::string>> result;
    if (key == key_esc) {
        fb.name.clear();
        fb.ext.clear();
        fb.num_entries = -2;
    } else {
        const std::string& entry = list.names[choice];
        const std::size_t dot = entry.rfind('.');
        fb.name = entry.substr(0, dot);
        fb.ext = dot == std::string::npos ? std::string() : entry.substr(dot + 1);
        fb.num_entries = 1;
        if (fb.multiples) {
            if (std::find(marks.begin(), marks.end(), 1) == marks.end() && choice < static_cast<int>(marks.size()))
                marks[choice] = 1;
            std::vector<std::string> marked;
            for (std::size_t i = 0; i < marks.size(); ++i)
                if (marks[i]) marked.push_back(list.names[i]);
            if (marked.empty()) marked.push_back(entry);  // beyond the markable entries
            std::copy(marked.begin(), marked.end(), list.names.begin());
            fb.num_entries = static_cast<std::int16_t>(marked.size());
        }
        result = std::move(list.names);
    }
    restore_bkg(fb.x, fb.y, saved_right(fb), fb.y + menu_rows + 1);
    fb.mode = static_cast<std::int16_t>(choice);
    return result;
}

}  // namespace tui

#include "current_clamp/parameters.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "tui/format.h"
#include "tui/text_scanner.h"

namespace current_clamp {

parameter_set parameters;

namespace {

std::string cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// A line's text cut to n characters, without carriage returns at its end (a
// cut can leave one there, and the line end written after it would then
// read back as CR LF and lose it).
std::string cut_line(const std::string& s, std::size_t n) {
    std::string c = cut(s, n);
    while (!c.empty() && c.back() == '\r') c.pop_back();
    return c;
}

}  // namespace

namespace {

// Line number (from 1) of the character at pos.
int line_at(const std::string& text, std::size_t pos) {
    if (pos > text.size()) pos = text.size();
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

// The word at the reading position, for a message (at most 20 characters).
std::string word_at(const tui::text_scanner& in) {
    tui::text_scanner copy{in.text, in.pos};
    std::string w = copy.word();
    return w.size() > 20 ? w.substr(0, 20) + "..." : w;
}

// A number that a float holds. false with a message naming the line when the
// text there is no number or lies beyond the float range.
bool finite_number(tui::text_scanner& in, float& value, const std::string& what, std::string& fault) {
    in.skip_space();
    const int line = line_at(in.text, in.pos);
    std::string token;
    if (!in.number_token(token)) {
        fault = "line " + std::to_string(line) + ": " + what + " \"" + word_at(in) + "\" is not a number";
        return false;
    }
    value = std::strtof(token.c_str(), nullptr);
    if (!std::isfinite(value)) {
        fault = "line " + std::to_string(line) + ": " + what + " " + token + " is beyond the float range";
        return false;
    }
    return true;
}

// A word of a scaling row as written: a row no file has filled yet (its
// words are empty) is written with "-" words, so that it reads back.
std::string file_word(const std::string& word) { return word.empty() ? "-" : word; }

}  // namespace

cc_file parse_cc_file(const std::string& text) {
    cc_file file;
    tui::text_scanner in{text};
    // The comment line: the first 68 characters survive.
    file.comment = cut_line(in.rest_of_line(), max_comment_in_file);

    for (int i = 0; i < max_params; ++i) {
        if (in.at_end()) break;
        in.skip_space();
        const std::size_t start = in.pos;
        std::string token;
        if (!in.number_token(token)) break;  // the end of the list
        const float value = std::strtof(token.c_str(), nullptr);
        if (!std::isfinite(value)) {
            file.fault = "line " + std::to_string(line_at(text, start)) + ": value " + token + " of parameter " +
                         std::to_string(i) + " is beyond the float range";
            return file;
        }
        // Exactly one character separates the value from the prompt; a value
        // at the end of its line has an empty prompt.
        std::string prompt;
        if (!in.at_end() && in.text[in.pos] != '\n' && in.text[in.pos] != '\r') {
            ++in.pos;
            prompt = in.rest_of_line();
        } else {
            in.rest_of_line();
        }
        file.values[i] = value;
        file.prompts[i] = cut_line(prompt, max_prompt_length);
        file.count = i + 1;
    }
    if (file.count == 0) {
        in.skip_space();
        file.fault = in.at_end() ? "no parameters: the file ends after the comment line"
                                 : "no parameters: line " + std::to_string(line_at(text, in.pos)) +
                                       " does not begin with a number";
        return file;
    }

    // The section word "scaling", not checked unless the rows after it
    // cannot be read: then it was more likely a value that is not a number.
    in.skip_space();
    const int section_line = line_at(text, in.pos);
    const std::string section = in.word();
    for (int row = 0; row < scaling_rows; ++row) {
        in.skip_space();
        if (in.at_end()) break;  // a short table: the other rows keep their contents
        const std::string what = "scaling row " + std::to_string(row);
        float v[4];
        std::string fault;
        bool ok = true;
        for (float& x : v) ok = ok && finite_number(in, x, what, fault);
        std::string u, l, s;
        if (ok) {
            in.skip_space();
            const int line = line_at(text, in.pos);
            u = in.word(), l = in.word(), s = in.word();
            if (s.empty()) {
                ok = false;
                fault = "line " + std::to_string(line) + ": " + what + " lacks its unit, legend and sublegend";
            }
        }
        if (!ok) {
            file.fault = section == "scaling" ? fault
                                              : "line " + std::to_string(section_line) + ": \"" + cut(section, 20) +
                                                    "\" is neither a value nor \"scaling\"";
            return file;
        }
        file.imaxs[row] = v[0];
        file.imins[row] = v[1];
        file.weightss[row] = v[2];
        file.weightsp[row] = v[3];
        file.unitsl[row] = cut(u, max_unit_length);
        file.legends[row] = cut(l, max_legend_length);
        file.sublegends[row] = cut(s, max_sublegend_length);
        file.row_read[row] = true;
    }
    return file;
}

void apply_cc_file(const cc_file& file, param_vector& array, std::string& comments) {
    comments = file.comment;
    for (int i = 0; i < file.count; ++i) {
        array[i] = file.values[i];
        parameters.prmpts[i] = file.prompts[i];
    }
    parameters.num_params = file.count;
    for (int row = 0; row < scaling_rows; ++row) {
        if (!file.row_read[row]) continue;
        parameters.imaxs[row] = file.imaxs[row];
        parameters.imins[row] = file.imins[row];
        parameters.weightss[row] = file.weightss[row];
        parameters.weightsp[row] = file.weightsp[row];
        parameters.unitsl[row] = file.unitsl[row];
        parameters.legends[row] = file.legends[row];
        parameters.sublegends[row] = file.sublegends[row];
    }
}

std::string format_cc_file(const param_vector& array, const std::string& comments) {
    std::string out = comments + "\n";
    char line[256];
    for (int i = 0; i < parameters.num_params; ++i) {
        std::snprintf(line, sizeof line, "%4s ", tui::sifdig4_finite(array[i], 4).c_str());
        out += line;
        out += parameters.prmpts[i];
        out += "\n";
    }
    out += "scaling\n";
    for (int row = 0; row < scaling_rows; ++row) {
        for (float v :
             {parameters.imaxs[row], parameters.imins[row], parameters.weightss[row], parameters.weightsp[row]}) {
            std::snprintf(line, sizeof line, "%5s ", tui::sifdig4_finite(v, 4).c_str());
            out += line;
        }
        out += file_word(parameters.unitsl[row]) + " " + file_word(parameters.legends[row]) + " " +
               file_word(parameters.sublegends[row]) + "\n";
    }
    return out;
}

bool save_cc_file(const std::string& path, const param_vector& array, const std::string& comments, std::string& error) {
    const platform::write_result written = platform::write_file_atomically(path, format_cc_file(array, comments));
    if (!written.ok()) error = "Cannot write parameter file " + path + ": " + written.reason;
    return written.ok();
}

std::string mark_comment(const std::string& comment, const std::string& file_name) {
    std::string c = comment;
    std::size_t marker = c.find(": FILE ");
    if (marker != std::string::npos && c.find(".cc") != std::string::npos) c.erase(marker);
    c += ": FILE " + file_name;
    return cut(c, max_comment_store);
}

std::string get_gatename(int g) {
    static const char* const names[] = {"",    "mNa", "hNa", "mK", "mK2", "mK2B", "hK2", "hK2B", "mA",  "mA2", "hA",
                                        "hA2", "mT",  "hT",  "mC", "mL",  "mH",   "mM",  "mNap", "mTs", "hTs", "mAHP"};
    if (g < 1 || g > 21) return "";
    return names[g];
}

}  // namespace current_clamp

#include "current_clamp/parameters.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "tui/format.h"
#include "tui/text_scanner.h"

namespace current_clamp {

std::array<std::string, max_params> prmpts;
int num_params = 0;

std::array<float, scaling_rows> imaxs{};
std::array<float, scaling_rows> imins{};
std::array<float, scaling_rows> weightss{};
std::array<float, scaling_rows> weightsp{};
std::array<std::string, scaling_rows> unitsl;
std::array<std::string, scaling_rows> legends;
std::array<std::string, scaling_rows> sublegends;

namespace {

std::string cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

}  // namespace

cc_file parse_cc_file(const std::string& text) {
    cc_file file;
    tui::text_scanner in{text};
    // The comment line: the first 68 characters survive.
    file.comment = cut(in.rest_of_line(), max_comment_in_file);

    for (int i = 0; i < max_params; ++i) {
        if (in.at_end()) break;
        float value = 0;
        if (!in.number(value)) break;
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
        file.prompts[i] = cut(prompt, max_prompt_length);
        file.count = i + 1;
    }

    in.word();  // the section word "scaling", not checked
    for (int row = 0; row < scaling_rows; ++row) {
        float v[4];
        bool ok = true;
        for (float& x : v) ok = ok && in.number(x);
        if (!ok) break;
        std::string u = in.word(), l = in.word(), s = in.word();
        if (u.empty() || l.empty() || s.empty()) break;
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
        prmpts[i] = file.prompts[i];
    }
    num_params = file.count;
    for (int row = 0; row < scaling_rows; ++row) {
        if (!file.row_read[row]) continue;
        imaxs[row] = file.imaxs[row];
        imins[row] = file.imins[row];
        weightss[row] = file.weightss[row];
        weightsp[row] = file.weightsp[row];
        unitsl[row] = file.unitsl[row];
        legends[row] = file.legends[row];
        sublegends[row] = file.sublegends[row];
    }
}

std::string format_cc_file(const param_vector& array, const std::string& comments) {
    std::string out = comments + "\n";
    char line[256];
    for (int i = 0; i < num_params; ++i) {
        std::snprintf(line, sizeof line, "%4s ", tui::sifdig4(array[i], 4).c_str());
        out += line;
        out += prmpts[i];
        out += "\n";
    }
    out += "scaling\n";
    for (int row = 0; row < scaling_rows; ++row) {
        for (float v : {imaxs[row], imins[row], weightss[row], weightsp[row]}) {
            std::snprintf(line, sizeof line, "%5s ", tui::sifdig4(v, 4).c_str());
            out += line;
        }
        out += unitsl[row] + " " + legends[row] + " " + sublegends[row] + "\n";
    }
    return out;
}

bool save_cc_file(const std::string& path, const param_vector& array, const std::string& comments,
                  std::string& error) {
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
    static const char* const names[] = {"",     "mNa", "hNa", "mK",  "mK2", "mK2B", "hK2",  "hK2B",
                                        "mA",   "mA2", "hA",  "hA2", "mT",  "hT",   "mC",   "mL",
                                        "mH",   "mM",  "mNap", "mTs", "hTs", "mAHP"};
    if (g < 1 || g > 21) return "";
    return names[g];
}

}  // namespace current_clamp

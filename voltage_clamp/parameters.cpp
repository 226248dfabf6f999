#include "voltage_clamp/parameters.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/file_io.h"
#include "tui/text_scanner.h"

namespace voltage_clamp {

parameter_set parameters;

namespace {

// A whole number of at most 6 digits after white space (sign allowed), as
// the protocol size is read. Nothing is consumed on failure.
bool integer(tui::text_scanner& r, long& value) {
    std::size_t save = r.pos;
    r.skip_space();
    const std::string& text = r.text;
    std::size_t start = r.pos, p = r.pos;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    std::size_t first_digit = p;
    while (p < text.size() && tui::text_scanner::is_digit(text[p])) ++p;
    if (p == first_digit || p - first_digit > 6) {
        r.pos = save;
        return false;
    }
    value = std::strtol(text.substr(start, p - start).c_str(), nullptr, 10);
    r.pos = p;
    return true;
}

// A line's text cut to n characters, without carriage returns at its end (a
// cut can leave one there, and the line end written after it would then
// read back as CR LF and lose it).
void cut_line(std::string& s, int n) {
    if (s.size() > static_cast<std::size_t>(n)) s.resize(static_cast<std::size_t>(n));
    while (!s.empty() && s.back() == '\r') s.pop_back();
}

}  // namespace

float finite_float(double v) {
    if (std::isnan(v)) return 0.0f;
    if (v > 3.4028e38) return 3.4028e38f;
    if (v < -3.4028e38) return -3.4028e38f;
    return static_cast<float>(v);
}

bool parse_parameter_file(const std::string& text, parameter_file& out, std::string& error) {
    tui::text_scanner r{text};
    out = parameter_file{};
    out.comment = r.rest_of_line();
    cut_line(out.comment, max_comment_in_file);

    while (out.count < max_params) {
        double v;
        if (!r.number(v)) break;
        std::string prompt;
        if (!r.at_end() && text[r.pos] == '\n') {
            ++r.pos;  // a value without a prompt
        } else if (!r.at_end() && text[r.pos] == '\r') {
            r.rest_of_line();
        } else {
            if (!r.at_end()) ++r.pos;  // the blank between value and prompt
            prompt = r.rest_of_line();
        }
        cut_line(prompt, max_prompt_length);
        out.values[out.count] = finite_float(v);
        out.prompts[out.count] = prompt;
        ++out.count;
    }

    std::string keyword = r.word();
    if (keyword.empty()) {
        error = "no protocol section after parameter " + std::to_string(out.count);
        return false;
    }
    long size;
    if (!integer(r, size)) {
        error = "protocol size missing or not a whole number after \"" + keyword + "\"";
        return false;
    }
    if (size < 5 || size > max_protocol_size || (size - 1) % 4 != 0) {
        error = "protocol size " + std::to_string(size) + " is not 4 x epochs + 1 (5, 9, ... 33)";
        return false;
    }
    out.protocol_size = static_cast<int>(size);
    for (int k = 0; k < out.protocol_size; ++k) {
        double v;
        if (!r.number(v)) {
            error = "protocol value " + std::to_string(k + 1) + " of " + std::to_string(size) +
                    " missing or not a number";
            return false;
        }
        out.protocol[k] = finite_float(v);
    }
    return true;
}

std::string format_parameter_file(const std::string& comment, const protocol_vector& stim) {
    std::string s = comment.substr(0, max_comment_in_file) + "\n";
    char buf[512];
    for (int i = 0; i < parameters.num_params; ++i) {
        // The prompt whole, also past a NUL byte a file may have put in it.
        std::snprintf(buf, sizeof buf, "%f ", static_cast<double>(parameters.array[i]));
        s += buf;
        s += parameters.prmpts[i].substr(0, max_prompt_length);
        s += '\n';
    }
    std::snprintf(buf, sizeof buf, "protocol\n%d\n", parameters.protocol_size);
    s += buf;
    for (int k = 0; k < parameters.protocol_size && k < max_protocol_size; ++k) {
        std::snprintf(buf, sizeof buf, "%f \n", static_cast<double>(stim[k]));
        s += buf;
    }
    return s;
}

void apply_parameter_file(const parameter_file& file, std::string& comment, protocol_vector& stim) {
    comment = file.comment;
    parameters.num_params = file.count;
    for (int i = 0; i < file.count; ++i) {
        parameters.array[i] = file.values[i];
        parameters.prmpts[i] = file.prompts[i];
    }
    parameters.protocol_size = file.protocol_size;
    stim = file.protocol;
}

bool load_parameter_file(const std::string& path, parameter_file& out, std::string& error, bool& missing) {
    const platform::file_contents file = platform::read_file(path);
    missing = file.missing;
    if (!file.ok()) {
        error = file.missing ? "Parameter file not found!" : path + ": " + file.reason;
        return false;
    }
    std::string why;
    if (!parse_parameter_file(file.text, out, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

bool save_parameter_file(const std::string& path, const std::string& comment, const protocol_vector& stim) {
    return platform::write_file_atomically(path, format_parameter_file(comment, stim)).ok();
}

std::string tag_comment(const std::string& comment, const std::string& base_name) {
    std::string c = comment;
    std::size_t tag = c.find(": FILE ");
    if (tag != std::string::npos && c.find(".vc") != std::string::npos) c.resize(tag);
    return c + ": FILE " + base_name + ".vc";
}

std::string gcvt5(float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5g", static_cast<double>(value));
    return buf;
}

float round5(float value) { return finite_float(std::strtod(gcvt5(value).c_str(), nullptr)); }

}  // namespace voltage_clamp

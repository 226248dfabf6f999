#include "voltage_clamp/tidy_tables.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace voltage_clamp {

namespace {

std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::stringstream s(line);
    std::string word;
    while (s >> word) w.push_back(word);
    return w;
}

bool number(const std::string& word, double& v) {
    char* end = nullptr;
    v = std::strtod(word.c_str(), &end);
    return !word.empty() && *end == 0 && std::isfinite(v);
}

std::string text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v == 0 ? 0.0 : v);  // no "-0"
    return buf;
}

// A quoted name on the first line: "run001.prn" -> run001.
std::string run_of(const std::string& quoted_or_file) {
    std::string n = quoted_or_file;
    if (!n.empty() && n.front() == '"') n = n.substr(1, n.find('"', 1) - 1);
    n = std::filesystem::path(n).filename().string();
    return n.substr(0, n.find('.'));
}

bool near(double a, double b) { return std::fabs(a - b) <= 0.01 * std::fabs(b) + 1e-6; }

}  // namespace

csv_row trace_header() { return {"run", "sweep", "time (ms)", "current (nA)", "potential (mV)"}; }
csv_row measurement_header() { return {"run", "sweep", "measurement", "time (ms)", "current (nA)", "potential (mV)"}; }

int sweep_of_letters(const std::string& letters) {
    if (letters.empty() || letters.size() > 4) return 0;
    int n = 0;
    for (char c : letters) {
        if (c < 'A' || c > 'Z') return 0;
        n = n * 26 + (c - 'A' + 1);
    }
    return n;
}

run_file_kind classify_run_file(const std::string& file_text) {
    const auto lines = text_lines(file_text);
    if (lines.size() >= 3 && lines[2].find("\"TIME(ms)\" \"CURRENT(pA)\" \"POTENTIAL(mV)\"") == 0)
        return run_file_kind::trace;
    if (lines.size() >= 7 && lines[1] == "\"simulation data\"" && lines[6].find("\"swp\" \"ms\" \"mV\" \"pA\"") == 0)
        return run_file_kind::table;
    return run_file_kind::other;
}

bool trace_rows(const std::string& name, const std::string& file_text, std::vector<csv_row>& rows, std::string& error) {
    if (classify_run_file(file_text) != run_file_kind::trace) {
        error = name + ": not a trace file";
        return false;
    }
    const auto lines = text_lines(file_text);
    // The run's name and the sweep letters from the file's own name line.
    std::string stem = run_of(lines[0]);
    std::size_t letters_at = stem.size();
    while (letters_at > 0 && stem[letters_at - 1] >= 'A' && stem[letters_at - 1] <= 'Z') --letters_at;
    const int sweep = sweep_of_letters(stem.substr(letters_at));
    if (sweep == 0) {
        error = name + ": the name " + lines[0] + " ends in no sweep letters";
        return false;
    }
    const std::string run = stem.substr(0, letters_at), sweep_text = std::to_string(sweep);
    for (std::size_t k = 3; k < lines.size(); ++k) {
        const auto w = words(lines[k]);
        if (w.empty()) continue;
        double t = 0, i = 0, v = 0;
        if (w.size() != 3 || !number(w[0], t) || !number(w[1], i) || !number(w[2], v)) {
            error = name + ": line " + std::to_string(k + 1) + " is not time, current and potential";
            return false;
        }
        rows.push_back({run, sweep_text, text(t), text(i / 1000.0), text(v)});  // pA -> nA
    }
    return true;
}

bool measurement_rows(const std::string& name, const std::string& file_text, const marker_times& markers,
                      std::vector<csv_row>& rows, std::string& error) {
    if (classify_run_file(file_text) != run_file_kind::table) {
        error = name + ": not a measurement table";
        return false;
    }
    const auto lines = text_lines(file_text);
    const std::string run = run_of(lines[0]);
    // The markers a sweep takes, in the order the engine takes them.
    std::vector<std::pair<float, std::string>> taken;
    if (markers.known) {
        if (markers.marker1 > 0) taken.push_back({markers.marker1, "marker 1"});
        if (markers.marker2 > 0) taken.push_back({markers.marker2, "marker 2"});
        if (taken.size() == 2 && taken[1].first < taken[0].first) std::swap(taken[0], taken[1]);
    }
    for (std::size_t k = 7; k < lines.size(); ++k) {
        const auto w = words(lines[k]);
        if (w.empty()) continue;
        double sweep = 0;
        if (!number(w[0], sweep) || (w.size() - 1) % 3 != 0) {
            error = name + ": line " + std::to_string(k + 1) + " is not a sweep number and (time, mV, pA) groups";
            return false;
        }
        std::size_t next_marker = 0;
        const std::size_t groups = (w.size() - 1) / 3;
        for (std::size_t g = 0; g < groups; ++g) {
            double t = 0, v = 0, i = 0;
            if (!number(w[1 + 3 * g], t) || !number(w[2 + 3 * g], v) || !number(w[3 + 3 * g], i)) {
                error = name + ": line " + std::to_string(k + 1) + " holds a value that is not a number";
                return false;
            }
            std::string label = "measurement " + std::to_string(g + 1);
            if (markers.known) {
                if (next_marker < taken.size() && near(t, taken[next_marker].first))
                    label = taken[next_marker++].second;
                else
                    label = "peak";
            }
            rows.push_back({run, text(sweep), label, text(t), text(i / 1000.0), text(v)});  // pA -> nA
        }
    }
    return true;
}

}  // namespace voltage_clamp

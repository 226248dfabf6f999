#include "research/batch_request.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace research {

namespace {

// The largest grid a sweep may span: more points than any cluster job array
// takes is a mistyped step.
constexpr double max_points = 100000;

bool parse_number(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno != ERANGE && std::isfinite(value);
}

bool parse_index(const std::string& text, int& index) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    index = std::atoi(text.c_str());
    return true;
}

// "I=REST": the entry and the rest.
bool split_entry(const std::string& option, const std::string& text, int& index, std::string& rest,
                 std::string& error) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || !parse_index(text.substr(0, eq), index)) {
        error = option + " " + text + ": expected ENTRY=" + (option == "--set" ? "VALUE" : "FROM:TO:STEP") +
                " with ENTRY a parameter number";
        return false;
    }
    rest = text.substr(eq + 1);
    return true;
}

}  // namespace

std::string value_text(double v) {
    char buf[32];
    // Whole numbers in full, never in exponent form (folder names stay plain).
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v == 0 ? 0.0 : v);
        return buf;
    }
    for (int digits = 1; digits <= 7; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::fabs(std::strtod(buf, nullptr) - v) <= 1e-9 * std::max(1.0, std::fabs(v))) break;
    }
    return buf;
}

platform::program_options program_options(int argc, char** argv) {
    platform::program_options p;
    p.names = {"--run", "--set", "--out", "--sweep", "--list", "--point", "--summarise", "--figure", "--figure-style"};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--run", 0) == 0 || a.rfind("--summarise", 0) == 0) p.unattended = true;
    }
    p.help = "Runs without the keyboard:\n"
             "  --run BASE                     run BASE's parameter file once, headless, and exit\n"
             "  --set I=V                      with entry I of the parameter vector set to V\n"
             "  --out DIR                      write the outputs into DIR (default: here)\n"
             "  --figure NAME                  write the final screens as NAME.svg, .pdf, .png\n"
             "  --figure-style print           figures on white, in dark colours\n"
             "  --sweep I=FROM:TO:STEP         run every value of entry I (repeat for a grid),\n"
             "                                 each point in DIR/I=V/, summary in DIR/summary.csv\n"
             "  -j N                           points at once (default: the number of cores)\n"
             "  --list                         print each point's command line instead\n"
             "  --point K                      run point K (from 1) of the sweep alone\n"
             "  --summarise DIR                build DIR/summary.csv and its figure afterwards\n";
    return p;
}

bool parse_range(const std::string& text, std::vector<double>& values, std::string& error) {
    values.clear();
    const std::size_t c1 = text.find(':');
    const std::size_t c2 = c1 == std::string::npos ? c1 : text.find(':', c1 + 1);
    double from = 0, to = 0, step = 0;
    if (c2 == std::string::npos || text.find(':', c2 + 1) != std::string::npos ||
        !parse_number(text.substr(0, c1), from) || !parse_number(text.substr(c1 + 1, c2 - c1 - 1), to) ||
        !parse_number(text.substr(c2 + 1), step)) {
        error = "the range " + text + " is not FROM:TO:STEP with three numbers";
        return false;
    }
    if (step == 0 || (to - from) * step < 0) {
        error = "the range " + text + ": STEP must be non-zero and lead from FROM to TO";
        return false;
    }
    const double steps = (to - from) / step;
    if (!(steps < max_points)) {
        error = "the range " + text + " has more than " + value_text(max_points) + " points";
        return false;
    }
    const long n = static_cast<long>(std::floor(steps + 1e-3)) + 1;
    for (long k = 0; k < n; ++k) values.push_back(from + static_cast<double>(k) * step);
    return true;
}

bool parse_request(int argc, char** argv, request& out, std::vector<std::string>& rest, std::string& error) {
    out = request{};
    rest.clear();
    bool have_style = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], value;
        const bool takes_value = a.rfind("--run", 0) == 0 || a.rfind("--set", 0) == 0 || a.rfind("--out", 0) == 0 ||
                                 a.rfind("--sweep", 0) == 0 || a.rfind("--point", 0) == 0 ||
                                 a.rfind("--summarise", 0) == 0 || a.rfind("--figure", 0) == 0 || a == "-j" ||
                                 (a.rfind("-j", 0) == 0 && a.size() > 2 && a[2] != '-');
        if (!takes_value) {
            if (a == "--list") {
                out.list = true;
            } else if (a.rfind("--", 0) == 0) {
                error = "unknown option " + a;
                return false;
            } else {
                rest.push_back(a);
            }
            continue;
        }
        std::string name = a;
        if (a.rfind("-j", 0) == 0 && a.size() > 2) {
            name = "-j";
            value = a.substr(2);
        } else if (const std::size_t eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        } else {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (name == "--run") {
            if (value.empty()) {
                error = "--run needs a parameter file's base name";
                return false;
            }
            out.base = value;
        } else if (name == "--set") {
            assignment s;
            std::string v;
            if (!split_entry(name, value, s.index, v, error)) return false;
            if (!parse_number(v, s.value)) {
                error = "--set " + value + ": " + (v.empty() ? "no value" : "\"" + v + "\" is not a number");
                return false;
            }
            s.text = v;
            out.sets.push_back(s);
        } else if (name == "--out") {
            if (value.empty()) {
                error = "--out needs a folder";
                return false;
            }
            out.out_dir = value;
        } else if (name == "--sweep") {
            sweep_axis axis;
            std::string range;
            if (!split_entry(name, value, axis.index, range, error)) return false;
            if (!parse_range(range, axis.values, error)) {
                error = "--sweep " + value + ": " + error;
                return false;
            }
            for (const sweep_axis& other : out.sweeps)
                if (other.index == axis.index) {
                    error = "--sweep " + value + ": entry " + std::to_string(axis.index) + " is swept twice";
                    return false;
                }
            for (double v : axis.values) axis.texts.push_back(value_text(v));
            out.sweeps.push_back(axis);
        } else if (name == "-j") {
            double n = 0;
            if (!parse_number(value, n) || n < 1 || n > 4096 || n != std::floor(n)) {
                error = "-j " + value + ": expected a number of processes from 1";
                return false;
            }
            out.jobs = static_cast<int>(n);
        } else if (name == "--point") {
            double k = 0;
            if (!parse_number(value, k) || k < 1 || k != std::floor(k) || k > max_points) {
                error = "--point " + value + ": expected a point number from 1";
                return false;
            }
            out.point = static_cast<long>(k);
        } else if (name == "--summarise") {
            if (value.empty()) {
                error = "--summarise needs a folder";
                return false;
            }
            out.summarise = value;
        } else if (name == "--figure") {
            if (value.empty()) {
                error = "--figure needs a name";
                return false;
            }
            out.figure = value;
        } else if (name == "--figure-style") {
            if (value != "print" && value != "screen") {
                error = "--figure-style " + value + ": expected print or screen";
                return false;
            }
            out.figure_style = value == "print" ? platform::figure_style::print : platform::figure_style::screen;
            have_style = true;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (out.base.empty() && out.summarise.empty() &&
        (!out.sets.empty() || !out.out_dir.empty() || !out.sweeps.empty() || out.list || out.point || out.jobs ||
         !out.figure.empty() || have_style)) {
        error = "these options need --run BASE";
        return false;
    }
    if ((out.list || out.point) && out.sweeps.empty()) {
        error = std::string(out.list ? "--list" : "--point") + " needs --sweep";
        return false;
    }
    if (out.list && out.point) {
        error = "--list and --point exclude each other";
        return false;
    }
    if (have_style && out.figure.empty()) {
        error = "--figure-style needs --figure NAME";
        return false;
    }
    for (const assignment& s : out.sets)
        for (const sweep_axis& axis : out.sweeps)
            if (s.index == axis.index) {
                error = "entry " + std::to_string(s.index) + " is both set and swept";
                return false;
            }
    if (!out.summarise.empty() && !out.base.empty()) {
        error = "--summarise reads a finished sweep: it takes no --run";
        return false;
    }
    if (out.point && static_cast<std::size_t>(out.point) > grid_points(out.sweeps).size()) {
        error = "--point " + std::to_string(out.point) + ": the sweep has " +
                std::to_string(grid_points(out.sweeps).size()) + " points";
        return false;
    }
    return true;
}

std::vector<std::vector<assignment>> grid_points(const std::vector<sweep_axis>& sweeps) {
    std::vector<std::vector<assignment>> points(1);
    for (const sweep_axis& axis : sweeps) {
        std::vector<std::vector<assignment>> next;
        for (const auto& p : points)
            for (std::size_t k = 0; k < axis.values.size(); ++k) {
                auto q = p;
                q.push_back({axis.index, axis.values[k], axis.texts[k]});
                next.push_back(std::move(q));
            }
        points = std::move(next);
    }
    if (sweeps.empty()) points.clear();
    return points;
}

std::string point_folder(const std::vector<assignment>& point) {
    std::string name;
    for (const assignment& a : point) {
        if (!name.empty()) name += ',';
        name += std::to_string(a.index) + "=" + a.text;
    }
    return name;
}

std::vector<std::string> point_arguments(const request& r, const std::vector<assignment>& point) {
    std::vector<std::string> args = {"--run", r.base};
    for (const assignment& s : r.sets) args.insert(args.end(), {"--set", std::to_string(s.index) + "=" + s.text});
    for (const assignment& s : point) args.insert(args.end(), {"--set", std::to_string(s.index) + "=" + s.text});
    const std::string dir = r.out_dir.empty() ? "." : r.out_dir;
    args.insert(args.end(), {"--out", dir + "/" + point_folder(point)});
    if (!r.figure.empty()) {
        args.insert(args.end(), {"--figure", r.figure});
        if (r.figure_style == platform::figure_style::print) args.insert(args.end(), {"--figure-style", "print"});
    }
    return args;
}

std::string shell_word(const std::string& word) {
    bool plain = !word.empty();
    for (char c : word)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::string("-_=./:,+@%").find(c) != std::string::npos))
            plain = false;
    if (plain) return word;
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace research

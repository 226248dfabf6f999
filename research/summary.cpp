#include "research/summary.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/graphics.h"
#include "plot/axis.h"
#include "plot/device.h"

namespace research {

namespace fs = std::filesystem;

namespace {

std::string entry_tag(int index) { return "[" + std::to_string(index) + "]"; }

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "I=V[,J=W]" back into assignments; false for other names.
bool parse_point_folder(const std::string& name, std::vector<assignment>& values) {
    values.clear();
    std::stringstream parts(name);
    std::string part;
    while (std::getline(parts, part, ',')) {
        const std::size_t eq = part.find('=');
        if (eq == 0 || eq == std::string::npos || part.find_first_not_of("0123456789") != eq) return false;
        assignment a;
        a.index = std::stoi(part.substr(0, eq));
        a.text = part.substr(eq + 1);
        char* end = nullptr;
        a.value = std::strtod(a.text.c_str(), &end);
        if (a.text.empty() || *end != 0) return false;
        values.push_back(a);
    }
    return !values.empty();
}

bool parse_double(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return *end == 0 && std::isfinite(v);
}

}  // namespace

std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string q = "\"";
    for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string csv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t k = 0; k < fields.size(); ++k) line += (k ? "," : "") + csv_field(fields[k]);
    return line + "\n";
}

table parse_csv(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (any || !field.empty()) {
                fields.push_back(field);
                lines.push_back(fields);
            }
            fields.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.empty()) {
        fields.push_back(field);
        lines.push_back(fields);
    }
    table t;
    if (!lines.empty()) {
        t.header = lines[0];
        t.rows.assign(lines.begin() + 1, lines.end());
    }
    return t;
}

bool write_table(const std::string& path, const table& t, std::string& error) {
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary);
        out << csv_line(t.header);
        for (const auto& row : t.rows) out << csv_line(row);
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            error = "cannot write " + path;
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool read_table(const std::string& path, table& t) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    t = parse_csv(s.str());
    return !t.header.empty();
}

table summarise_points(const std::string& dir, const std::vector<point_record>& points) {
    table out;
    if (points.empty()) return out;
    const std::vector<assignment>& first = points[0].values;
    std::vector<std::string> swept_names;
    for (const assignment& a : first) swept_names.push_back("entry " + entry_tag(a.index));
    std::vector<std::string> measure_names;
    std::vector<table> measures(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (!read_table((fs::path(dir) / point_folder(points[k].values) / measures_file).string(), measures[k]))
            continue;
        const table& m = measures[k];
        for (std::size_t s = 0; s < first.size(); ++s) {
            auto named = std::find_if(m.header.begin(), m.header.end(), [&](const std::string& h) {
                return ends_with(h, " " + entry_tag(first[s].index));
            });
            if (named != m.header.end()) swept_names[s] = *named;
        }
        for (const std::string& h : m.header) {
            if (!h.empty() && h.back() == ']' && h.find(" [") != std::string::npos) continue;
            if (std::find(measure_names.begin(), measure_names.end(), h) == measure_names.end())
                measure_names.push_back(h);
        }
    }
    out.header = swept_names;
    out.header.push_back("status");
    out.header.push_back("message");
    out.header.insert(out.header.end(), measure_names.begin(), measure_names.end());
    for (std::size_t k = 0; k < points.size(); ++k) {
        std::vector<std::string> lead;
        for (const assignment& a : points[k].values) lead.push_back(a.text);
        const point_outcome& o = points[k].outcome;
        lead.push_back(state_name(o.status));
        lead.push_back(o.message);
        const table& m = measures[k];
        if (o.status != point_outcome::state::done || m.rows.empty()) {
            std::vector<std::string> row = lead;
            row.resize(out.header.size());
            out.rows.push_back(row);
            continue;
        }
        for (const auto& mrow : m.rows) {
            std::vector<std::string> row = lead;
            for (const std::string& name : measure_names) {
                auto col = std::find(m.header.begin(), m.header.end(), name);
                const std::size_t c = static_cast<std::size_t>(col - m.header.begin());
                row.push_back(col != m.header.end() && c < mrow.size() ? mrow[c] : "");
            }
            out.rows.push_back(row);
        }
    }
    return out;
}

std::vector<point_record> points_in_folder(const std::string& dir, std::string& error) {
    std::vector<point_record> points;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "no sweep folder " + dir;
        return points;
    }
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_directory()) continue;
        point_record p;
        if (!parse_point_folder(entry.path().filename().string(), p.values)) continue;
        if (fs::is_regular_file(entry.path() / measures_file, ec)) {
            p.outcome.status = point_outcome::state::done;
        } else {
            bool staging = false;
            for (const auto& inner : fs::directory_iterator(entry.path(), ec))
                if (inner.path().filename().string().rfind(".run-", 0) == 0) staging = true;
            p.outcome.status = staging ? point_outcome::state::stopped : point_outcome::state::failed;
            p.outcome.message = "no results in " + entry.path().filename().string();
        }
        points.push_back(p);
    }
    if (points.empty()) {
        error = "no sweep points (folders ENTRY=VALUE) in " + dir;
        return points;
    }
    // In grid order: by the values of each entry, the first slowest.
    std::sort(points.begin(), points.end(), [](const point_record& a, const point_record& b) {
        for (std::size_t k = 0; k < std::min(a.values.size(), b.values.size()); ++k) {
            if (a.values[k].index != b.values[k].index) return a.values[k].index < b.values[k].index;
            if (a.values[k].value != b.values[k].value) return a.values[k].value < b.values[k].value;
        }
        return a.values.size() < b.values.size();
    });
    return points;
}

std::size_t count_status(const table& t, const std::string& status) {
    auto col = std::find(t.header.begin(), t.header.end(), "status");
    if (col == t.header.end()) return 0;
    const std::size_t c = static_cast<std::size_t>(col - t.header.begin());
    std::size_t n = 0;
    for (const auto& row : t.rows) n += c < row.size() && row[c] == status;
    return n;
}

bool write_summary_figure(const std::string& dir, const table& t, const summary_plot& plot_spec,
                          platform::figure_style style, std::string& error) {
    auto column = [&](const std::string& name) -> long {
        for (std::size_t c = 0; c < t.header.size(); ++c)
            if (t.header[c] == name || (name.front() == '[' && ends_with(t.header[c], " " + name))) return long(c);
        return -1;
    };
    auto status_col = column("status");
    // The swept columns are those before "status".
    std::vector<long> swept;
    for (long c = 0; c < status_col; ++c) swept.push_back(c);
    const long x = plot_spec.x_column.empty() ? (swept.empty() ? -1 : swept[0]) : column(plot_spec.x_column);
    const long y = column(plot_spec.y_column);
    if (x < 0 || y < 0 || status_col < 0) {
        error = "the summary has no columns to plot";
        return false;
    }
    // A curve per combination of the other swept values.
    std::map<std::string, std::pair<std::vector<float>, std::vector<float>>> curves;
    std::vector<std::string> order;
    for (const auto& row : t.rows) {
        double xv = 0, yv = 0;
        if (row.size() <= static_cast<std::size_t>(std::max(x, y)) ||
            row[static_cast<std::size_t>(status_col)] != "done" ||
            !parse_double(row[static_cast<std::size_t>(x)], xv) || !parse_double(row[static_cast<std::size_t>(y)], yv))
            continue;
        // The curve's name: "[I]=V" of each swept entry that x does not run over.
        std::string key;
        for (long c : swept) {
            if (c == x) continue;
            const std::string& h = t.header[static_cast<std::size_t>(c)];
            const std::size_t tag = h.rfind(" [");
            key += (key.empty() ? "" : " ") + (tag == std::string::npos ? h : h.substr(tag + 1)) + "=" +
                   row[static_cast<std::size_t>(c)];
        }
        if (!curves.count(key)) order.push_back(key);
        curves[key].first.push_back(static_cast<float>(xv));
        curves[key].second.push_back(static_cast<float>(yv));
    }
    if (curves.empty()) {
        error = "no finished point has a value to plot";
        return false;
    }
    float xmin = 1e37f, xmax = -1e37f, ymin = 1e37f, ymax = -1e37f;
    for (auto& [key, c] : curves) {
        // Along x in order, so that each curve is drawn as a line.
        std::vector<std::size_t> idx(c.first.size());
        for (std::size_t k = 0; k < idx.size(); ++k) idx[k] = k;
        const auto& x = c.first;  // a structured binding cannot be captured by clang 14
        std::stable_sort(idx.begin(), idx.end(), [&x](std::size_t a, std::size_t b) { return x[a] < x[b]; });
        std::vector<float> xs, ys;
        for (std::size_t k : idx) {
            xs.push_back(c.first[k]);
            ys.push_back(c.second[k]);
        }
        c = {xs, ys};
        for (float v : xs) xmin = std::min(xmin, v), xmax = std::max(xmax, v);
        for (float v : ys) ymin = std::min(ymin, v), ymax = std::max(ymax, v);
    }
    if (xmax <= xmin) xmax = xmin + 1;
    if (ymax <= ymin) ymax = ymin + 1;
    plot::colours.gbackground = 15;
    plot::init_plot_devices();
    plot::clearxy();
    plot::setborders(1, 1);
    std::string xl = plot_spec.x_label.empty() ? t.header[static_cast<std::size_t>(x)] : plot_spec.x_label;
    std::string yl = plot_spec.y_label.empty() ? t.header[static_cast<std::size_t>(y)] : plot_spec.y_label;
    plot::colours.gaxiscolor = 0;
    plot::colours.gtextcolor = 0;
    plot::gen_axis_scale(xmin, xmax, 'X', 'N', xl);
    plot::gen_axis_scale(ymin, ymax, 'Y', 'N', yl);
    // Colours that stand apart on white.
    constexpr int colours[] = {1, 4, 2, 5, 6, 3, 8, 9, 12, 10, 13, 0};
    int k = 0;
    for (const std::string& key : order) {
        const auto& c = curves[key];
        plot::colours.glinecolor = colours[k % 12];
        plot::colours.markercolor = colours[k % 12];
        plot::colours.markernum = 2 * (k % 5) + 1;
        plot::markerlineplot(c.first.data(), c.second.data(), static_cast<int>(c.first.size()), "LM");
        // A legend in the curve's colour, a line each down the right of the plot.
        if (order.size() > 1 && k < 24) {
            plot::setcolorplot(colours[k % 12]);
            plot::settextstyleplot(0, 0, 1);
            plot::settextjustifyplot(2, 2);
            plot::outtextxyplot(0.97f * plot::world.maxx, 0.04f * plot::world.maxy + 10.0f * static_cast<float>(k),
                                key);
        }
        ++k;
    }
    const bool ok = platform::write_figure((fs::path(dir) / summary_figure).string(), style, error);
    plot::closexy();
    return ok;
}

}  // namespace research

#include "research/batch_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "research/sweep_runner.h"

namespace research {

namespace fs = std::filesystem;

namespace {

std::string sweep_dir(const request& r) { return r.out_dir.empty() ? "." : r.out_dir; }

// summary.csv and the summary figure of the points; the one line that tells
// the user what happened.
int summarise(const program_batch& program, const std::string& dir, const std::vector<point_record>& points,
              platform::figure_style style, bool interrupted) {
    const table t = summarise_points(dir, points);
    std::string error;
    const std::string csv = (fs::path(dir) / summary_file).string();
    if (!write_table(csv, t, error)) return fault(program.name, error);
    std::size_t count[4] = {};
    for (const point_record& p : points) ++count[static_cast<int>(p.outcome.status)];
    const std::size_t not_run = count[0], done = count[1], failed = count[2], stopped = count[3];
    std::string figure_note;
    if (done > 0) {
        if (write_summary_figure(dir, t, program.plot, style, error))
            figure_note = ", figure " + (fs::path(dir) / summary_figure).string() + ".svg/.pdf/.png";
        else
            figure_note = " (no figure: " + error + ")";
    }
    std::printf("%s: %zu points: %zu done, %zu failed, %zu stopped, %zu not run; %s%s\n", program.name.c_str(),
                points.size(), done, failed, stopped, not_run, csv.c_str(), figure_note.c_str());
    std::fflush(stdout);
    if (interrupted) return 130;
    return failed + stopped + not_run > 0 ? 1 : 0;
}

request point_request(const request& r, const std::vector<assignment>& point) {
    request one = r;
    one.sweeps.clear();
    one.point = 0;
    one.list = false;
    one.sets.insert(one.sets.end(), point.begin(), point.end());
    one.out_dir = (fs::path(sweep_dir(r)) / point_folder(point)).string();
    return one;
}

// The program as a command line names it: its bare name when the search
// path finds this very executable under it (as on the nodes of a cluster
// with the program installed), else its full path.
std::string command_name(const std::string& name, const std::string& self) {
    const char* path = std::getenv("PATH");
    std::error_code ec;
    const fs::path me = fs::canonical(self, ec);
    for (std::string dirs = path ? path : ""; !dirs.empty();) {
        const std::size_t colon = dirs.find(':');
        const std::string d = dirs.substr(0, colon);
        dirs = colon == std::string::npos ? "" : dirs.substr(colon + 1);
        if (d.empty()) continue;
        const fs::path found = fs::canonical(fs::path(d) / name, ec);
        if (!ec) return found == me ? name : self;
    }
    return self;
}

}  // namespace

int fault(const std::string& program, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    return 1;
}

int batch_main(const request& r, const program_batch& program) {
    if (!r.summarise.empty()) {
        std::string error;
        std::vector<point_record> points = points_in_folder(r.summarise, error);
        if (points.empty()) return fault(program.name, error);
        return summarise(program, r.summarise, points, r.figure_style, false);
    }
    if (r.sweeps.empty()) return program.run_one(r);

    const auto grid = grid_points(r.sweeps);
    const std::string self = own_executable();
    if (r.list) {
        for (const auto& point : grid) {
            std::string line = shell_word(self.empty() ? program.name : command_name(program.name, self));
            for (const std::string& a : point_arguments(r, point)) line += " " + shell_word(a);
            std::printf("%s\n", line.c_str());
        }
        return std::fflush(stdout) == 0 ? 0 : fault(program.name, "cannot write the list");
    }
    if (r.point) return program.run_one(point_request(r, grid[static_cast<std::size_t>(r.point - 1)]));

    // The whole sweep here: the folder first, so that an unwritable one is
    // reported once rather than by every point.
    const std::string dir = sweep_dir(r);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec) || access(dir.c_str(), W_OK) != 0)
        return fault(program.name, "cannot write into the sweep folder " + dir);
    if (self.empty()) return fault(program.name, "cannot find the program's own executable");
    std::vector<std::vector<std::string>> args;
    for (const auto& point : grid) args.push_back(point_arguments(r, point));
    bool interrupted = false;
    const std::vector<point_outcome> outcomes = run_points(self, args, r.jobs, dir, interrupted,
                                                           heaviest_first_order(args.size()));
    std::vector<point_record> points;
    for (std::size_t k = 0; k < grid.size(); ++k) {
        point_record p{grid[k], outcomes[k]};
        // A point stopped after its outputs were all in place has finished.
        if (p.outcome.status == point_outcome::state::stopped &&
            fs::is_regular_file(fs::path(dir) / point_folder(p.values) / measures_file, ec))
            p.outcome.status = point_outcome::state::done;
        points.push_back(p);
    }
    return summarise(program, dir, points, r.figure_style, interrupted);
}

}  // namespace research

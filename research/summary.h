// The tidy results of batch runs and the summary of a sweep.
//
// Every batch run writes measures.csv into its output folder: a header of
// column names with units, then one row per result (one for a current-clamp
// run, one per sweep for a voltage-clamp run). The columns named "PROMPT [I]"
// hold the entries the run was given with --set. A sweep's summary.csv has a
// row per point and result: the swept values, the point's status and the
// point's measures; a point without results has one row with its status.
#pragma once
#include <string>
#include <vector>

#include "platform/figure.h"
#include "research/batch_request.h"
#include "research/sweep_runner.h"

namespace research {

constexpr const char* measures_file = "measures.csv";
constexpr const char* summary_file = "summary.csv";
constexpr const char* summary_figure = "summary";

struct table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// One CSV field (quoted when it holds a comma, a quote or a line break).
std::string csv_field(const std::string& text);
std::string csv_line(const std::vector<std::string>& fields);
// Parse a CSV text of our own making (LF or CR LF lines, quoted fields).
table parse_csv(const std::string& text);

// Write a table as CSV through a temporary file renamed into place.
bool write_table(const std::string& path, const table& t, std::string& error);
bool read_table(const std::string& path, table& t);

// The figure a summary draws: y_column against x_column, a curve for each
// combination of the swept values that x does not run over. x_column may
// name a swept entry as "[I]" (the first swept entry when empty).
struct summary_plot {
    std::string x_column;
    std::string y_column;
    std::string x_label, y_label;
};

// A point of a sweep as the summary sees it.
struct point_record {
    std::vector<assignment> values;
    point_outcome outcome;
};

// The summary table of the points: each point's measures read from
// DIR/<point folder>/measures.csv.
table summarise_points(const std::string& dir, const std::vector<point_record>& points);

// The points of a finished sweep, from the folders "I=V[,J=W]" in DIR: a
// folder with a measures file is done, one without is failed (or, with a
// staging folder left in it, stopped).
std::vector<point_record> points_in_folder(const std::string& dir, std::string& error);

// Draw the summary figure of `t` through the plot library onto the graphics
// screen and write DIR/summary.svg, .pdf and .png. false with a message when
// the table has nothing to draw or a file cannot be written.
bool write_summary_figure(const std::string& dir, const table& t, const summary_plot& plot,
                          platform::figure_style style, std::string& error);

// The number of rows whose status is `status`.
std::size_t count_status(const table& t, const std::string& status);

}  // namespace research

// Tidy tables: CSV fields that survive a round trip, and the summary of a
// sweep's points with a point that failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "research/summary.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using namespace research;
namespace fs = std::filesystem;

namespace {

struct scratch {
    test_support::temp_folder folder{"research_summary"};
    fs::path dir = folder.path();
    void write(const fs::path& p, const std::string& text) { test_support::write_file(dir / p, text); }
};

TEST(Csv, FieldsWithCommasQuotesAndLineBreaksRoundTrip) {
    table t;
    t.header = {"peak current (nA)", "message"};
    t.rows = {{"-2.5", "plain"}, {"1", "a, b"}, {"", "say \"no\""}, {"3", "two\nlines"}};
    std::string text = csv_line(t.header);
    for (const auto& row : t.rows) text += csv_line(row);
    EXPECT_EQ(csv_line({"a, b", "say \"no\""}), "\"a, b\",\"say \"\"no\"\"\"\n");
    const table back = parse_csv(text);
    EXPECT_EQ(back.header, t.header);
    EXPECT_EQ(back.rows, t.rows);
    // CR LF line ends read the same.
    EXPECT_EQ(parse_csv("a,b\r\n1,2\r\n").rows, (std::vector<std::vector<std::string>>{{"1", "2"}}));
}

TEST(Summary, RowsPerPointAndResultWithTheStatusOfEachPoint) {
    scratch s;
    s.write("4=0/measures.csv", "Stimulus current (nA) [4],spikes,mean rate (Hz)\n0,0,0\n");
    s.write("4=0.5/measures.csv", "Stimulus current (nA) [4],spikes,mean rate (Hz)\n0.5,7,29.2\n");
    std::vector<point_record> points(3);
    const char* texts[] = {"0", "0.5", "1"};
    for (int k = 0; k < 3; ++k) {
        points[k].values = {{4, 0.5 * k, texts[k]}};
        points[k].outcome.status = k < 2 ? point_outcome::state::done : point_outcome::state::failed;
    }
    points[2].outcome.message = "mirvan: tonic.cc: Run stopped";
    const table t = summarise_points(s.dir.string(), points);
    const std::vector<std::string> header = {"Stimulus current (nA) [4]", "status", "message", "spikes",
                                             "mean rate (Hz)"};
    EXPECT_EQ(t.header, header);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[1], (std::vector<std::string>{"0.5", "done", "", "7", "29.2"}));
    EXPECT_EQ(t.rows[2], (std::vector<std::string>{"1", "failed", "mirvan: tonic.cc: Run stopped", "", ""}));
    EXPECT_EQ(count_status(t, "done"), 2u);
    EXPECT_EQ(count_status(t, "failed"), 1u);
}

TEST(Summary, AFinishedSweepIsReadBackFromItsFolders) {
    scratch s;
    s.write("18=16.3/measures.csv", "sweep,peak current (nA)\n1,-3\n2,-5\n");
    s.write("18=6.3/measures.csv", "sweep,peak current (nA)\n1,-2\n2,-4\n");
    s.write("18=26.3/.run-123/run001.prn", "half a table");  // stopped while it ran
    s.write("18=36.3/nothing.txt", "");                      // failed: no results
    s.write("notes/readme.txt", "not a point");
    std::string error;
    const auto points = points_in_folder(s.dir.string(), error);
    ASSERT_EQ(points.size(), 4u) << error;
    const char* order[] = {"6.3", "16.3", "26.3", "36.3"};
    const point_outcome::state states[] = {point_outcome::state::done, point_outcome::state::done,
                                           point_outcome::state::stopped, point_outcome::state::failed};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(points[k].values[0].text, order[k]);
        EXPECT_EQ(points[k].outcome.status, states[k]) << order[k];
    }
    const table t = summarise_points(s.dir.string(), points);
    EXPECT_EQ(t.rows.size(), 6u);  // two sweeps for each finished point, one row for each other
    EXPECT_EQ(points_in_folder((s.dir / "none").string(), error).size(), 0u);
    EXPECT_NE(error.find("none"), std::string::npos);
}

TEST(Progress, TheBarCountsDoneFailedRunningAndTimeLeft) {
    EXPECT_EQ(progress_line(0, 0, 2, 4, -1), "[..............................] 0/4 done, 0 failed, 2 running");
    EXPECT_EQ(progress_line(2, 1, 1, 4, 75.4),
              "[######################........] 2/4 done, 1 failed, 1 running, 1:15 left");
}

}  // namespace

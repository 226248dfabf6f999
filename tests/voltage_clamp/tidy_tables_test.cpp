// Trace files and measurement tables as long-format rows.
#include <gtest/gtest.h>

#include "voltage_clamp/tidy_tables.h"

using namespace voltage_clamp;

namespace {

const char* const trace = "\"run004C.prn\"\r\n\r\n\"TIME(ms)\" \"CURRENT(pA)\" \"POTENTIAL(mV)\"\r\n"
                          "0.000000 -19.500000 -60.000000\r\n0.005000 -2650.000000 -50.000000\r\n";
const char* const table = "\"run004.prn\"\r\n\"simulation data\"\r\n\"a comment\"\r\n\r\n\r\n\r\n"
                          "\"swp\" \"ms\" \"mV\" \"pA\"\r\n"
                          "   1    3.00  -60.0  -19.5    4.00  -60.0  -19.5 \r\n"
                          "   2    3.00  -50.0  -2650    4.00  -50.0  -2620   0.840  -50.0 -1.7e5 \r\n";

TEST(TidyTables, ATraceFileIsOneRowPerSampleInNanoamperes) {
    EXPECT_EQ(classify_run_file(trace), run_file_kind::trace);
    std::vector<csv_row> rows;
    std::string error;
    ASSERT_TRUE(trace_rows("run004C.prn", trace, rows, error)) << error;
    const std::vector<csv_row> expected = {{"run004", "3", "0", "-0.0195", "-60"},
                                           {"run004", "3", "0.005", "-2.65", "-50"}};
    EXPECT_EQ(rows, expected);
}

TEST(TidyTables, MeasurementsAreNamedByTheMarkerTimesWhenKnown) {
    EXPECT_EQ(classify_run_file(table), run_file_kind::table);
    struct naming_case {
        marker_times markers;
        std::vector<std::string> labels;
    };
    const naming_case cases[] = {
        {{true, 3, 4}, {"marker 1", "marker 2", "marker 1", "marker 2", "peak"}},
        {{true, 4, 3}, {"marker 2", "marker 1", "marker 2", "marker 1", "peak"}},
        {{true, 0, 0}, {"peak", "peak", "peak", "peak", "peak"}},
        {{}, {"measurement 1", "measurement 2", "measurement 1", "measurement 2", "measurement 3"}},
    };
    for (const naming_case& c : cases) {
        std::vector<csv_row> rows;
        std::string error;
        ASSERT_TRUE(measurement_rows("run004.prn", table, c.markers, rows, error)) << error;
        ASSERT_EQ(rows.size(), c.labels.size());
        for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k][2], c.labels[k]) << k;
    }
    std::vector<csv_row> rows;
    std::string error;
    ASSERT_TRUE(measurement_rows("run004.prn", table, {true, 3, 4}, rows, error));
    EXPECT_EQ(rows[4], (csv_row{"run004", "2", "peak", "0.84", "-170", "-50"}));
}

TEST(TidyTables, OtherFilesAreRefusedWithTheirName) {
    std::vector<csv_row> rows;
    std::string error;
    EXPECT_EQ(classify_run_file("hello\n"), run_file_kind::other);
    EXPECT_FALSE(trace_rows("notes.txt", "hello\n", rows, error));
    EXPECT_NE(error.find("notes.txt"), std::string::npos);
    const std::string broken = std::string(trace) + "1.0 two 3.0\r\n";
    EXPECT_FALSE(trace_rows("run004C.prn", broken, rows, error));
    EXPECT_NE(error.find("line 6"), std::string::npos) << error;
    const std::pair<const char*, int> letters[] = {{"A", 1}, {"Z", 26}, {"AA", 27}, {"AB", 28}, {"a", 0}, {"", 0}};
    for (auto [text, n] : letters) EXPECT_EQ(sweep_of_letters(text), n) << text;
}

}  // namespace

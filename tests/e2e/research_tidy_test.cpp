// Tidy data from batch runs: zeltro-csv over a run's trace files and table,
// mirvan-csv naming the gate columns by the stored state elements.
#include "research_workspace.h"

namespace research_e2e {

namespace {

using Tidy = Workspace;

TEST_F(Tidy, ZeltroCsvMakesOneLongTableOfEveryTraceAndOfTheMeasurements) {
    ASSERT_EQ(sh("$ZELTRO --run nafamily --set 25=1 --out traces"), 0) << err;
    ASSERT_EQ(sh("$ZELTRO_CSV traces/run001?.prn > traces.csv"), 0) << err;
    const auto rows = lines_of(slurp(dir / "traces.csv"));
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows[0], "run,sweep,time (ms),current (nA),potential (mV)");
    std::size_t samples = 0;
    for (const auto& e : fs::directory_iterator(dir / "traces"))
        if (e.path().extension() == ".prn") samples += lines_of(slurp(e.path())).size() - 3;
    EXPECT_EQ(rows.size(), 1 + samples);
    EXPECT_EQ(rows[1].rfind("run001,1,0,", 0), 0u) << rows[1];
    EXPECT_EQ(rows.back().rfind("run001,11,", 0), 0u) << rows.back();

    ASSERT_EQ(sh("$ZELTRO --run nafamily --set 27=3 --set 28=4 --out table"), 0) << err;
    ASSERT_EQ(sh("$ZELTRO_CSV --markers 3,4 table/run001.prn"), 0) << err;
    const auto m = lines_of(out);
    ASSERT_GE(m.size(), 4u);
    EXPECT_EQ(m[0], "run,sweep,measurement,time (ms),current (nA),potential (mV)");
    EXPECT_EQ(m[1].rfind("run001,1,marker 1,3,", 0), 0u) << m[1];
    EXPECT_EQ(m[5].rfind("run001,2,peak,", 0), 0u) << m[5];
    EXPECT_EQ(sh("$ZELTRO_CSV traces/run001A.prn table/run001.prn"), 1);
    EXPECT_NE(err.find("separate tables"), std::string::npos) << err;
}

TEST_F(Tidy, MirvanCsvNamesTheGateColumnsByTheSelectedElements) {
    ASSERT_EQ(sh("$MIRVAN --run tonic --out t"), 0) << err;
    struct naming_case {
        const char* options;
        const char* header_end;
    };
    const naming_case cases[] = {
        {"--parameters tonic.cc", ",ITs (nA),mA (1),hA (1),mK (1)"},
        {"--gates 1,22,3", ",ITs (nA),mNa (1),Ca_i (mol/l),mK (1)"},
        {"", ",ITs (nA),gate1 (1),gate2 (1),gate3 (1)"},
    };
    for (const naming_case& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(sh(std::string("$MIRVAN_CSV ") + c.options + " t/ccresult.arr"), 0) << err;
        const std::string header = lines_of(out).at(0);
        EXPECT_TRUE(header.ends_with(c.header_end)) << header;
    }
}

}  // namespace

}  // namespace research_e2e

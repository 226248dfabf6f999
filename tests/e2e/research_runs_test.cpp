// Batch runs and sweeps of both programs as a user runs them from a shell:
// every shipped example, bad input, a failing point, an unwritable folder,
// Ctrl+C during a sweep, and the cluster paths (--list with GNU parallel,
// --point, --summarise).
#include <algorithm>
#include <csignal>
#include <thread>

#include "research_workspace.h"

namespace research_e2e {

namespace {

using Batch = Workspace;

std::vector<std::string> examples(const char* extension) {
    std::vector<std::string> bases;
    for (const auto& e : fs::directory_iterator(DATA_DIR))
        if (e.path().extension() == extension) bases.push_back(e.path().stem().string());
    std::sort(bases.begin(), bases.end());
    return bases;
}

// The parameter files of the folder, byte for byte.
std::map<std::string, std::string> parameter_files(Workspace& w) {
    std::map<std::string, std::string> files;
    for (auto& [name, text] : w.snapshot())
        if (name.find('/') == std::string::npos && (name.ends_with(".vc") || name.ends_with(".cc"))) files[name] = text;
    return files;
}

TEST_F(Batch, EveryShippedExampleRunsWithoutTheKeyboardAndLeavesTheParameterFilesAlone) {
    const auto before = parameter_files(*this);
    for (const auto& [program, extension] : {std::pair{"$ZELTRO", ".vc"}, std::pair{"$MIRVAN", ".cc"}}) {
        for (const std::string& base : examples(extension)) {
            SCOPED_TRACE(base + extension);
            ASSERT_EQ(sh(std::string(program) + " --run " + base + " --out out/" + base), 0) << err;
            const auto printed = lines_of(out);
            ASSERT_EQ(printed.size(), 1u) << out;
            EXPECT_NE(printed[0].find(": " + base + ": "), std::string::npos) << printed[0];
            EXPECT_EQ(err, "");
            EXPECT_TRUE(fs::is_regular_file(dir / "out" / base / "measures.csv"));
            EXPECT_FALSE(has_staging_left("out"));
        }
    }
    EXPECT_EQ(parameter_files(*this), before);  // nothing rewritten, no param.vc / param.cc made
    // MIRVAN's result file and ZELTRO's table went where they were asked to.
    EXPECT_TRUE(fs::is_regular_file(dir / "out/tonic/ccresult.arr"));
    EXPECT_TRUE(fs::is_regular_file(dir / "out/nafamily/run001.prn"));
    EXPECT_FALSE(fs::exists(dir / "ccresult.arr"));
}

TEST_F(Batch, TheGateTableBesideTheParameterFileServesWhenTheFolderHasNone) {
    fs::create_directories(dir / "models");
    for (const char* f : {"tonic.cc", "nafamily.vc", "vmodels.val"}) fs::rename(dir / f, dir / "models" / f);
    ASSERT_EQ(sh("$MIRVAN --run models/tonic --out o"), 0) << err;
    ASSERT_EQ(sh("$ZELTRO --run models/nafamily --out o"), 0) << err;
    EXPECT_TRUE(fs::is_regular_file(dir / "o/ccresult.arr"));
    EXPECT_TRUE(fs::is_regular_file(dir / "o/run001.prn"));
    EXPECT_FALSE(fs::exists(dir / "o/vmodels.val"));  // an input, not an output
    fs::remove(dir / "models/vmodels.val");
    EXPECT_EQ(sh("$MIRVAN --run models/tonic --out p"), 1);
    EXPECT_NE(err.find("cannot read the gate table vmodels.val"), std::string::npos) << err;
}

TEST_F(Batch, FaultsGiveAMessageOnStandardErrorAndWriteNothing) {
    std::ofstream(dir / "bad.cc") << "A comment\n 300 Run duration (ms)\n   0 Holding\n thirty Stimulus start\n";
    std::ofstream(dir / "plain") << "not a folder";
    struct fault_case {
        const char* command;
        int status;
        const char* says;
    };
    const fault_case cases[] = {
        {"$ZELTRO --run nafamily --set 99=1 --out o", 1, "nafamily.vc has entries 0 to 28"},
        {"$MIRVAN --run tonic --set 48=1 --out o", 1, "tonic.cc has entries 0 to 38"},
        {"$ZELTRO --run nafamily --set 4=abc --out o", 2, "\"abc\" is not a number"},
        {"$MIRVAN --run tonic --sweep 4=0:1 --out o", 2, "is not FROM:TO:STEP"},
        {"$MIRVAN --run tonic --sweep 4=1:0:0.1 --out o", 2, "STEP must be non-zero and lead from FROM to TO"},
        {"$MIRVAN --run missing --out o", 1, "missing.cc"},
        {"$ZELTRO --run missing --out o", 1, "missing.vc"},
        {"$MIRVAN --run bad --out o", 1, "bad.cc: 2 parameters read"},
        {"$ZELTRO --run nafamily --set 1=0 --out o", 1, "full-scale current"},
        {"$ZELTRO --run nafamily --out plain/o", 1, "cannot create the output folder plain/o"},
        {"$MIRVAN --run tonic --sweep 4=0:1:0.5 --out plain/o", 1, "cannot write into the sweep folder plain/o"},
        {"$MIRVAN --run tonic --figure", 2, "--figure needs a value"},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(sh(c.command), c.status);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(out, "");
        EXPECT_TRUE(snapshot("o").empty());
    }
}

TEST_F(Batch, APointThatFailsIsMarkedAndTheOthersGoOn) {
    // A full-scale current of 0 is refused by the run's checks.
    EXPECT_EQ(sh("$ZELTRO --run nafamily --sweep 1=0:800:400 --out s -j 2"), 1);
    EXPECT_NE(out.find("3 points: 2 done, 1 failed"), std::string::npos) << out;
    const auto rows = lines_of(slurp(dir / "s/summary.csv"));
    ASSERT_EQ(rows.size(), 1u + 1 + 2 * 11);  // header, the failed point, 11 sweeps of each other
    EXPECT_EQ(rows[0].rfind("Full scale current (nA) [1],status,message,sweep,", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("0,failed,", 0), 0u) << rows[1];
    EXPECT_NE(rows[1].find("full-scale current"), std::string::npos) << rows[1];
    EXPECT_EQ(rows[2].rfind("400,done,,1,-90,-60,-90,", 0), 0u) << rows[2];
    EXPECT_TRUE(snapshot("s/1=0").empty());
    EXPECT_FALSE(has_staging_left("s"));
}

TEST_F(Batch, AnFiSweepOfTheTonicExampleAndItsSummaryAgain) {
    ASSERT_EQ(sh("$MIRVAN --run tonic --sweep 4=0:1:0.05 --out fi -j 4"), 0) << err;
    EXPECT_NE(out.find("21 points: 21 done, 0 failed"), std::string::npos) << out;
    const std::string summary = slurp(dir / "fi/summary.csv");
    const auto rows = lines_of(summary);
    ASSERT_EQ(rows.size(), 22u);
    EXPECT_EQ(rows[0],
              "Stimulus current (nA) [4],status,message,spikes,first spike latency (ms),mean rate (Hz),Vm min (mV),"
              "Vm max (mV),peak Ca_i (umol/l)");
    EXPECT_EQ(rows[1].rfind("0,done,,0,,0,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[21].rfind("1,done,,", 0), 0u) << rows[21];
    for (const char* ext : {".svg", ".pdf", ".png"})
        EXPECT_TRUE(fs::is_regular_file(dir / ("fi/summary" + std::string(ext))));
    // The same summary from the folders alone.
    fs::remove(dir / "fi/summary.csv");
    ASSERT_EQ(sh("$MIRVAN --summarise fi"), 0) << err;
    EXPECT_EQ(slurp(dir / "fi/summary.csv"), summary);
}

TEST_F(Batch, ClusterPathsListPointAndGnuParallel) {
    const std::string sweep = "--run nafamily --sweep 18=6.3:16.3:10 --sweep 5=10:20:10 --out grid";
    ASSERT_EQ(sh("$ZELTRO " + sweep + " --list > list"), 0) << err;
    const auto list = lines_of(slurp(dir / "list"));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_NE(list[1].find("--set 18=6.3 --set 5=20 --out grid/18=6.3,5=20"), std::string::npos) << list[1];
    // One point alone, as a job array task runs it.
    ASSERT_EQ(sh("$ZELTRO " + sweep + " --point 3"), 0) << err;
    EXPECT_TRUE(fs::is_regular_file(dir / "grid/18=16.3,5=10/measures.csv"));
    EXPECT_FALSE(fs::exists(dir / "grid/18=6.3,5=10"));
    if (sh("command -v parallel") != 0) GTEST_SKIP() << "GNU parallel is not installed";
    ASSERT_EQ(sh("parallel --will-cite < list"), 0) << err;
    ASSERT_EQ(sh("$ZELTRO --summarise grid"), 0) << err;
    EXPECT_NE(out.find("4 points: 4 done, 0 failed"), std::string::npos) << out;
    const std::string from_parallel = slurp(dir / "grid/summary.csv");
    ASSERT_EQ(sh("$ZELTRO " + sweep.substr(0, sweep.size() - 4) + "direct"), 0) << err;
    EXPECT_EQ(slurp(dir / "direct/summary.csv"), from_parallel);
}

TEST_F(Batch, CtrlCStopsTheRunningPointsAndKeepsTheFinishedOnes) {
    // A sweep starts its points from the grid's far end: the last point (the
    // quick one) first, then the others, which would run for minutes.
    ASSERT_EQ(sh("($ZELTRO --run nafamily --sweep 0=90001400:1400:-30000000 -j 2 --out c > sweep.out 2> sweep.err & "
                 "echo $! > pid; wait $!; echo $? > status) & true"),
              0);
    // Wait (without a time limit of its own: ctest's applies) for the quick point.
    while (!fs::exists(dir / "c/0=1400/measures.csv")) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(sh("kill -INT $(cat pid)"), 0);
    while (!fs::exists(dir / "status") || slurp(dir / "status").empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(slurp(dir / "status"), "130\n");
    // The summary keeps the grid's order.
    const auto rows = lines_of(slurp(dir / "c/summary.csv"));
    ASSERT_EQ(rows.size(), 1u + 3 + 11);
    EXPECT_EQ(rows[1].rfind("90001400,not run,", 0), 0u) << rows[1];
    // The third point started when the quick one ended, unless the signal came first.
    const bool third_started = rows[2].rfind("60001400,stopped,", 0) == 0;
    EXPECT_TRUE(third_started || rows[2].rfind("60001400,not run,", 0) == 0) << rows[2];
    EXPECT_EQ(rows[3].rfind("30001400,stopped,", 0), 0u) << rows[3];
    for (std::size_t k = 4; k < rows.size(); ++k) EXPECT_EQ(rows[k].rfind("1400,done,", 0), 0u) << rows[k];
    EXPECT_NE(
        slurp(dir / "sweep.out")
            .find(third_started ? "1 done, 0 failed, 2 stopped, 1 not run" : "1 done, 0 failed, 1 stopped, 2 not run"),
        std::string::npos)
        << slurp(dir / "sweep.out");
    EXPECT_FALSE(has_staging_left("c"));
    EXPECT_TRUE(snapshot("c/0=30001400").empty());
}

}  // namespace

}  // namespace research_e2e

// The Slurm path: a job array of --point runs on a one-node cluster that the
// test starts (munge, controller, node daemon), then --summarise.
#include <thread>

#include "research_workspace.h"

namespace research_e2e {

namespace {

struct Slurm : Workspace {
    fs::path cluster;
    void TearDown() override {
        if (!cluster.empty()) sh("'" + std::string(ONE_NODE_SLURM) + "' stop '" + cluster.string() + "'");
        Workspace::TearDown();
        std::error_code ec;
        if (!HasFailure() && !cluster.empty()) fs::remove_all(cluster, ec);
    }
};

TEST_F(Slurm, AJobArrayRunsEveryPointAndTheSummaryCollectsThem) {
    // A short path: munge's socket name must fit a socket address.
    cluster = fs::path("/tmp") / ("slurm_e2e_" + std::to_string(getpid()));
    fs::remove_all(cluster);
    const int started = sh("'" + std::string(ONE_NODE_SLURM) + "' start '" + cluster.string() + "'");
    if (started == 77) GTEST_SKIP() << "no one-node Slurm here: " << err;
    ASSERT_EQ(started, 0) << err;
    const std::string conf = lines_of(out).at(0);
    std::ofstream(dir / "job.sh") << "#!/bin/bash\n"
                                     "#SBATCH --job-name=fi\n"
                                     "#SBATCH --array=1-5\n"
                                     "#SBATCH --cpus-per-task=1\n"
                                     "#SBATCH --output=fi-%a.log\n"
                                  << MIRVAN_EXE
                                  << " --run tonic --sweep 4=0:1:0.25 --out fi --point \"$SLURM_ARRAY_TASK_ID\"\n";
    const std::string env = "SLURM_CONF='" + conf + "' ";
    ASSERT_EQ(sh(env + "sbatch --parsable job.sh"), 0) << err;
    const std::string job = lines_of(out).at(0);
    // Until the queue no longer holds the job (ctest's time limit applies).
    while (sh(env + "squeue -h -j " + job + " | grep -q .") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(sh("$MIRVAN --summarise fi"), 0) << err << slurp(dir / "fi-1.log");
    EXPECT_NE(out.find("5 points: 5 done, 0 failed"), std::string::npos) << out;
    const auto rows = lines_of(slurp(dir / "fi/summary.csv"));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5].rfind("1,done,", 0), 0u) << rows[5];
    EXPECT_NE(slurp(dir / "fi-3.log").find("wrote into fi/4=0.5"), std::string::npos);
}

}  // namespace

}  // namespace research_e2e

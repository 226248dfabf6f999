// Whole runs: output files, serial numbers, gate curves, run keys and quit
// statuses.
#include <cmath>
#include <cstdlib>

#include "zeltro_harness.h"

using namespace zeltro_e2e;

namespace {

// Holding 5 ms at -80 mV, then 10 ms at -40 mV rising by 20 mV per sweep.
std::vector<float> family(float sweeps) { return {5, 0, -80, 0, 10, 0, -40, 20, sweeps}; }

// Potassium leak only (0.1 uS), 30 steps of 0.5 ms.
std::vector<std::pair<int, float>> leak(std::vector<std::pair<int, float>> more = {}) {
    std::vector<std::pair<int, float>> v = {{0, 30}, {16, 0.1f}};
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

}  // namespace

TEST_F(Zeltro, TraceFilePerSweepHoldsEverySample) {
    write("param.vc", parameter_file("leak family", leak({{25, 1}}), family(3)));
    write("zeltro.ser", "run000");
    ASSERT_EQ(run("F10 Enter Esc"), 0) << output;
    EXPECT_EQ(file("zeltro.ser"), "run001");
    EXPECT_FALSE(exists("run001D.prn"));
    const char* names[] = {"run001A.prn", "run001B.prn", "run001C.prn"};
    for (int j = 0; j < 3; ++j) {
        ASSERT_TRUE(exists(names[j])) << names[j];
        std::vector<std::string> l = lines(file(names[j]));
        ASSERT_EQ(l.size(), 3u + 31u) << names[j];
        EXPECT_EQ(l[0], std::string("\"") + names[j] + "\"");
        EXPECT_EQ(l[1], "");
        EXPECT_EQ(l[2], "\"TIME(ms)\" \"CURRENT(pA)\" \"POTENTIAL(mV)\"");
        for (int i = 0; i < 31; ++i) {
            double t, pA, mV;
            ASSERT_EQ(std::sscanf(l[3 + i].c_str(), "%lf %lf %lf", &t, &pA, &mV), 3) << l[3 + i];
            double V = t <= 5.0 ? -80.0 : -40.0 + 20.0 * j;
            if (V == 0.0) V = 1e-5;  // a clamp at exactly 0 mV is recorded as 1e-5 mV
            EXPECT_NEAR(t, 0.5 * i, 1e-5) << names[j] << " line " << i;
            EXPECT_NEAR(mV, V, 1e-6) << names[j] << " line " << i;
            EXPECT_NEAR(pA, 0.1 * (V + 87.0) * 1000.0, 1e-2) << names[j] << " line " << i;
        }
    }
    // The set in use was saved under the name "param" before the run.
    EXPECT_NE(file("param.vc").find("0.100000 parameter 16\r\n"), std::string::npos);
}

TEST_F(Zeltro, MeasurementTableHoldsMarkersAndPeakOfEverySweep) {
    write("param.vc", parameter_file("leak table", leak({{25, 2}, {27, 2}, {28, 8}, {23, 2}, {24, 1}}), family(3)));
    write("zeltro.ser", "run009\r\n");
    ASSERT_EQ(run("F10 Enter Esc"), 0) << output;
    ASSERT_TRUE(exists("run010.prn"));
    std::vector<std::string> l = lines(file("run010.prn"));
    ASSERT_EQ(l.size(), 10u);
    EXPECT_EQ(l[0], "\"run010.prn\"");
    EXPECT_EQ(l[1], "\"simulation data\"");
    EXPECT_EQ(l[2], "\"leak table\"");
    EXPECT_EQ(l[6], "\"swp\" \"ms\" \"mV\" \"pA\"");
    for (int j = 0; j < 3; ++j) {
        std::vector<std::string> f = fields(l[7 + j]);
        ASSERT_EQ(f.size(), 10u) << l[7 + j];
        EXPECT_EQ(f[0], std::to_string(j + 1));
        double V = -40.0 + 20.0 * j;
        double expected[9] = {2.0, -80.0, 700.0,                // marker 1
                              8.0, V,     100.0 * (V + 87.0),   // marker 2
                              0.5, V,     100.0 * (V + 87.0)};  // peak, 0.5 ms into epoch 2
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(std::strtod(f[1 + k].c_str(), nullptr), expected[k], 0.006 * std::fabs(expected[k]) + 1e-4)
                << l[7 + j] << " value " << k;
    }
}

TEST_F(Zeltro, SerialNumberAdvancesWithEveryRunAndIsCreatedWhenMissing) {
    write("param.vc", parameter_file("serial", leak({{25, 2}}), family(1)));
    write("zeltro.ser", "run009");
    ASSERT_EQ(run("F10 Enter F10 Enter Esc"), 0) << output;
    EXPECT_TRUE(exists("run010.prn"));
    EXPECT_TRUE(exists("run011.prn"));
    EXPECT_EQ(file("zeltro.ser"), "run011");

    std::filesystem::remove(dir / "zeltro.ser");
    ASSERT_EQ(run("F10 Enter Esc"), 0) << output;
    EXPECT_EQ(file("zeltro.ser"), "run001");
    EXPECT_TRUE(exists("run001.prn"));
}

TEST_F(Zeltro, GateCurvesGoToScreenMetafileAndPlotFile) {
    // The sodium current on, one potential per sweep from -80 to +30 mV.
    write("param.vc",
          parameter_file("mNa curves", {{0, 100}, {5, 1}, {22, 3}, {26, 1}}, {20, 0, -80, 10, 0, 0, 0, 0, 12}));
    ASSERT_EQ(run("F10 Enter Enter Esc"), 0) << output;
    std::string cgm = file("vchh.cgm");
    ASSERT_GE(cgm.size(), 8u);
    // BEGIN METAFILE "vchh.cgm" first, END PICTURE and END METAFILE last.
    EXPECT_EQ(cgm.substr(0, 2), std::string("\x00\x29", 2));
    EXPECT_EQ(cgm.substr(cgm.size() - 4), std::string("\x00\xa0\x00\x40", 4));
    std::string plt = file("tau&inf.plt");
    EXPECT_NE(plt.find("IN;"), std::string::npos);
    EXPECT_NE(plt.find("SC0,639,349,0;"), std::string::npos);
    EXPECT_NE(plt.find("M infinity, I Na"), std::string::npos);
    EXPECT_NE(plt.find("Tau m, I Na (ms)"), std::string::npos);
    std::string sweeps = file("zeltro.plt");
    EXPECT_EQ(sweeps.rfind("IN;SP1;DI1,0;", 0), 0u);
}

TEST_F(Zeltro, GateCurvesNeedOnePotentialPerSweep) {
    write("param.vc", parameter_file("no curves", {{0, 100}, {5, 1}, {26, 1}}, family(3)));
    // Only the end key is read after the run: the second key already edits
    // the menu, the third quits.
    ASSERT_EQ(run("F10 Enter Esc"), 0) << output;
    EXPECT_FALSE(exists("vchh.cgm"));
}

TEST_F(Zeltro, SingleStepRunsOneSweepPerF9AndRestartReturnsToTheMenu) {
    write("param.vc", parameter_file("steps", leak({{25, 1}}), family(4)));
    write("zeltro.ser", "run000");
    ASSERT_EQ(run("F9 F9 r Esc"), 0) << output;
    EXPECT_TRUE(exists("run001A.prn"));
    EXPECT_TRUE(exists("run001B.prn"));
    EXPECT_FALSE(exists("run001C.prn"));

    // F10 in the pause runs the rest without stopping.
    ASSERT_EQ(run("F9 F10 Enter Esc"), 0) << output;
    for (const char* n : {"run002A.prn", "run002B.prn", "run002C.prn", "run002D.prn"}) EXPECT_TRUE(exists(n)) << n;
}

TEST_F(Zeltro, KeyNEndsTheSweepEarly) {
    write("param.vc", parameter_file("skip", leak({{25, 1}}), family(2)));
    write("zeltro.ser", "run000");
    ASSERT_EQ(run("F10 @poll 5 N Enter Esc"), 0) << output;
    // The first sweep ended after 6 samples and its file holds just those.
    EXPECT_EQ(lines(file("run001A.prn")).size(), 3u + 6u);
    EXPECT_EQ(lines(file("run001B.prn")).size(), 3u + 31u);
}

// A key during a sweep is seen at the test after the sample it follows,
// wherever that sample lies: the first test is after the first sample, so
// "@poll P" ends the sweep after P + 1 samples. The points lie around the
// sample of a marker (4.5 ms, sample 270), the epoch change (past 5 ms,
// sample 301) and early, late and at the last sample (1000 steps).
TEST_F(Zeltro, KeyNEndsTheSweepAfterTheSampleItFollows) {
    write("param.vc", parameter_file("skip", leak({{0, 900}, {25, 1}, {27, 4.5f}}), family(2)));
    for (int polls : {0, 1, 100, 255, 256, 257, 268, 269, 270, 299, 300, 301, 302, 511, 512, 898, 899}) {
        SCOPED_TRACE("@poll " + std::to_string(polls));
        write("zeltro.ser", "run000");
        ASSERT_EQ(run("F10 @poll " + std::to_string(polls) + " N Enter Esc"), 0) << output;
        EXPECT_EQ(lines(file("run001A.prn")).size(), 3u + polls + 1u);
        EXPECT_EQ(lines(file("run001B.prn")).size(), 3u + 901u);
    }
}

TEST_F(Zeltro, QuitStatuses) {
    write("param.vc", parameter_file("quit", leak({{25, 1}}), family(2)));
    write("zeltro.ser", "run000");
    struct Case {
        const char* keys;
        int status;
    } cases[] = {
        {"Esc", 0},
        {"q", 0},
        {"F10 Q", 0},             // upper-case Q at the end key ends the program
        {"F10 q", 3},             // lower-case q goes back to the menu; the script then ends
        {"F10 @poll 3 Q", 0},     // Q during a sweep
        {"F9 q", 0},              // q in the single-step pause
        {"F9 @poll 3 R Esc", 0},  // R in a single-step sweep: straight back to the menu
        {"", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.keys), c.status) << c.keys << "\n" << output;
}

TEST_F(Zeltro, RunsThatCannotBeComputedAreRefusedOnTheMenu) {
    write("param.vc", parameter_file("zero steps", {{0, 0}}, family(2)));
    ASSERT_EQ(run("F10 @text refused.txt Esc"), 0) << output;
    EXPECT_NE(file("refused.txt").find("Parameter 0 (steps per sweep) must be at least 1"), std::string::npos)
        << file("refused.txt");
}

TEST_F(Zeltro, ShippedExamplesRunToTheirEnd) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(ZELTRO_DATA_DIR)) {
        if (entry.path().extension() != ".vc") continue;
        ++count;
        for (const auto& data : fs::directory_iterator(ZELTRO_DATA_DIR))
            if (data.path().extension() != ".md")
                fs::copy_file(data.path(), dir / data.path().filename(), fs::copy_options::overwrite_existing);
        std::string base = entry.path().stem().string();
        // The gate-curve example waits for one key more; on the menu the
        // extra Enter only moves the field.
        EXPECT_EQ(run("F10 Enter Enter Esc", base), 0) << base << "\n" << output;
    }
    EXPECT_GE(count, 5);
}

TEST_F(Zeltro, OutputsThatCannotBeOpenedAreSkippedAndTheRunGoesOn) {
    // Folders in the way of the plot file and the HP-GL copy of the curves.
    fs::create_directory(dir / "zeltro.plt");
    fs::create_directory(dir / "tau&inf.plt");
    write("param.vc", parameter_file("blocked", {{0, 100}, {5, 1}, {22, 3}, {25, 2}, {26, 1}, {23, 1}},
                                     {20, 0, -80, 10, 0, 0, 0, 0, 4}));
    write("zeltro.ser", "run000");
    ASSERT_EQ(run("F10 Enter Enter Esc"), 0) << output;
    EXPECT_TRUE(fs::is_directory(dir / "zeltro.plt"));
    EXPECT_EQ(lines(file("run001.prn")).size(), 7u + 4u);
    EXPECT_TRUE(exists("vchh.cgm"));
}

TEST_F(Zeltro, MetafileThatCannotBeCreatedIsSkipped) {
    fs::create_directory(dir / "vchh.cgm");
    write("param.vc",
          parameter_file("no metafile", {{0, 100}, {5, 1}, {22, 3}, {26, 1}}, {20, 0, -80, 10, 0, 0, 0, 0, 4}));
    ASSERT_EQ(run("F10 Enter Enter Esc"), 0) << output;
    EXPECT_TRUE(fs::is_directory(dir / "vchh.cgm"));
    EXPECT_NE(file("tau&inf.plt").find("M infinity, I Na"), std::string::npos);
}

// Plotting mode 4 runs the command "h" after the plot file is complete.
TEST_F(Zeltro, PlottingModeFourRunsTheCommandHAfterClosingThePlotFile) {
    write("h", "#!/bin/sh\ncp zeltro.plt seen.plt\n");
    fs::permissions(dir / "h", fs::perms::owner_all);
    write("param.vc", parameter_file("mode 4", leak({{22, 4}}), family(2)));
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (dir.string() + ":" + path).c_str(), 1);
    int status = run("F10 Enter Esc");
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(status, 0) << output;
    ASSERT_TRUE(exists("seen.plt"));
    EXPECT_EQ(file("seen.plt"), file("zeltro.plt"));
    EXPECT_EQ(file("seen.plt").substr(file("seen.plt").size() - 1), ";");
}

// The run start keeps the gate-curve selection within the gates 1 to 22 and
// saves the clamped value with the set.
TEST_F(Zeltro, GateSelectionIsClampedAtTheRunStart) {
    struct Case {
        float chosen;
        const char* saved;
    } cases[] = {{25, "22.000000 parameter 26\r\n"},
                 {0, "1.000000 parameter 26\r\n"},
                 {-3, "1.000000 parameter 26\r\n"},
                 {7, "7.000000 parameter 26\r\n"}};
    for (const Case& c : cases) {
        write("param.vc", parameter_file("clamp", leak({{26, c.chosen}}), family(1)));
        ASSERT_EQ(run("F10 Enter Esc"), 0) << output;
        EXPECT_NE(file("param.vc").find(c.saved), std::string::npos) << c.chosen;
    }
}

TEST_F(Zeltro, OnlyASingleArgumentNamesTheParameterFile) {
    write("param.vc", parameter_file("the default set", {}, family(1)));
    write("other.vc", parameter_file("the other set", {}, family(1)));
    struct Case {
        const char* args;
        const char* comment;
    } cases[] = {{"", "the default set"}, {"other", "the other set"}, {"other extra", "the default set"}};
    for (const Case& c : cases) {
        ASSERT_EQ(run("@text menu.txt Esc", c.args), 0) << output;
        EXPECT_NE(file("menu.txt").find(std::string("Comments: ") + c.comment), std::string::npos) << c.args << "\n"
                                                                                                   << file("menu.txt");
    }
}

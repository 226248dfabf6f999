// Runs of the program to their end and stopped by keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mirvan_support.h"

namespace cc = current_clamp;
using mirvan_e2e::workspace;

TEST(MirvanRun, TonicRunToItsEnd) {
    workspace ws({"tonic.cc"});
    // F10 runs; the key after the final plot returns to the menu; Esc quits.
    EXPECT_EQ(ws.run("F10 @shot plot.png Esc @text menu.txt Esc", "tonic"), 0) << ws.output;
    EXPECT_NE(ws.output.find("Done!"), std::string::npos);
    auto rec = ws.records();
    ASSERT_GT(rec.size(), 100u);
    EXPECT_EQ(rec[0][cc::field::t], 0.0f);
    EXPECT_EQ(rec[0][cc::field::Vm], -80.7f);
    // tonic.cc: INa, IK and IA on, every other current off.
    for (std::size_t n = 0; n < rec.size(); ++n) {
        if (n > 0) {
            ASSERT_GT(rec[n][0], rec[n - 1][0]) << "record " << n;
        }
        for (int f : {cc::field::IC, cc::field::IH, cc::field::IT, cc::field::IL, cc::field::IK2, cc::field::IM,
                      cc::field::IAHP, cc::field::INap, cc::field::ITs})
            ASSERT_EQ(rec[n][f], 0.0f) << "field " << f << " record " << n;
        // Without IL the main pool stays at its starting value.
        ASSERT_FLOAT_EQ(rec[n][cc::field::Ca_i], 0.05f) << "record " << n;
    }
    EXPECT_GT(rec.back()[0], 299.0f) << "the run goes to its end";
    // The run was saved under "param" before it started.
    EXPECT_EQ(ws.read("param.cc"), ws.read("tonic.cc"));
    EXPECT_TRUE(ws.exists("plot.png"));
    EXPECT_NE(ws.read("menu.txt").find("Elapsed time ="), std::string::npos) << ws.read("menu.txt");
}

TEST(MirvanRun, CalciumPoolFillsThroughIL) {
    workspace ws({"adapt.cc"});
    // Calcium removal 0: the main pool only fills.
    ws.write("param.cc", mirvan_e2e::set_entry(ws.read("adapt.cc"), 22, "   0"));
    ASSERT_EQ(ws.run("F10 Esc Esc"), 0) << ws.output;
    auto rec = ws.records();
    ASSERT_GT(rec.size(), 100u);
    for (std::size_t n = 1; n < rec.size(); ++n)
        ASSERT_GE(rec[n][cc::field::Ca_i], rec[n - 1][cc::field::Ca_i]) << "record " << n;
    EXPECT_GT(rec.back()[cc::field::Ca_i], 0.2f);
    for (const auto& r : rec) ASSERT_EQ(r[cc::field::IT], 0.0f);
}

TEST(MirvanRun, StopKeys) {
    // One Esc follows the stop key: after R it reaches the menu and ends the
    // program; after P it only leaves the final plot, and the script then
    // runs out on the menu (status 3).
    struct row {
        const char* what;
        const char* key;
        int status;
        const char* message;
    } cases[] = {
        {"R returns to the menu without the final plot", "R", 0, "Done!"},
        {"Esc counts as R", "Esc", 0, "Done!"},
        {"P draws the final plot of what was computed", "P", 3, "key script ended"},
        {"Q ends the program", "Q", 0, "Program terminated"},
        {"other keys are ignored", "x", 3, "key script ended"},
    };
    workspace full({"tonic.cc"});
    ASSERT_EQ(full.run("F10 Esc Esc"), 0);
    const std::size_t all = full.records().size();
    for (const row& c : cases) {
        SCOPED_TRACE(c.what);
        workspace ws({"tonic.cc"});
        EXPECT_EQ(ws.run(std::string("F10 @poll 2000 ") + c.key + " Esc"), c.status) << ws.output;
        EXPECT_NE(ws.output.find(c.message), std::string::npos) << ws.output;
        auto rec = ws.records();
        EXPECT_GT(rec.size(), 0u);
        if (std::string(c.key) == "x")
            EXPECT_EQ(rec.size(), all);
        else
            EXPECT_LT(rec.size(), all);
    }
}

TEST(MirvanRun, MethodFiveRunsTheTraubMilesCellToItsEnd) {
    workspace ws({"tm.cc"});
    EXPECT_EQ(ws.run("F10 @shot plot.png Esc Esc", "tm"), 0) << ws.output;
    auto rec = ws.records();
    ASSERT_GT(rec.size(), 1000u);
    EXPECT_EQ(rec.front()[cc::field::t], 0.0f);
    EXPECT_EQ(rec.back()[cc::field::t], 1000.0f) << "a point at the run's end";
    int spikes = 0;
    for (std::size_t n = 1; n < rec.size(); ++n) {
        ASSERT_GT(rec[n][0], rec[n - 1][0]) << "record " << n;
        if (rec[n - 1][cc::field::Vm] < 0 && rec[n][cc::field::Vm] >= 0) ++spikes;
    }
    EXPECT_EQ(spikes, 32);
    // A gate table whose sodium activation has no rates (columns A and D 0)
    // makes the right-hand side 0/0: the run stops with its cause, keeps the
    // point at t = 0, shows the plot and returns to the menu.
    workspace broken({"tm.cc"});
    std::string table = broken.read("vmodels.val");
    const std::size_t row1 = table.find("mNa");
    ASSERT_NE(row1, std::string::npos);
    const std::size_t end1 = table.find('\n', row1);
    table.replace(row1, end1 - row1,
                  "  mNa         0        50         4         0        23         5         0         0 \r");
    broken.write("vmodels.val", table);
    EXPECT_EQ(broken.run("F10 @shot fault.png Esc @text menu.txt Esc", "tm"), 0) << broken.output;
    EXPECT_EQ(broken.records().size(), 1u);
    EXPECT_NE(broken.read("menu.txt").find("Elapsed time"), std::string::npos);

    // P stops the run and the final plot shows what was stored.
    workspace stopped({"tm.cc"});
    EXPECT_EQ(stopped.run("F10 @poll 2000 P Esc Esc", "tm"), 0) << stopped.output;
    EXPECT_LT(stopped.records().size(), rec.size());
    EXPECT_GT(stopped.records().size(), 0u);
}

TEST(MirvanRun, MissingGateTableEndsTheRun) {
    workspace ws({"tonic.cc"});
    std::remove(ws.path("vmodels.val").c_str());
    EXPECT_EQ(ws.run("F10 Esc Esc"), 1);
    EXPECT_NE(ws.output.find("Parameter file not found!"), std::string::npos) << ws.output;
}

TEST(MirvanRun, ReplotAndOverlayAfterARun) {
    workspace ws({"tonic.cc"});
    // F6 before any run does nothing: the menu stays and takes the next key.
    ASSERT_EQ(ws.run("F6 @text menu0.txt Esc"), 0) << ws.output;
    EXPECT_NE(ws.read("menu0.txt").find("MIRVAN Ver. 2.0"), std::string::npos);

    ASSERT_EQ(ws.run("F10 @shot run.png Esc "
                     "F6 @shot replot.png Esc "
                     "F7 @shot overlay.png Esc @text menu.txt Esc"),
              0)
        << ws.output;
    ASSERT_TRUE(ws.exists("replot.png"));
    ASSERT_TRUE(ws.exists("overlay.png"));
    // The replot draws the potential from the file in colour entry 28, the
    // overlay draws the live potential over it in entry 27.
    EXPECT_TRUE(ws.read("replot.png") != ws.read("run.png"));
    EXPECT_TRUE(ws.read("overlay.png") != ws.read("replot.png"));
    EXPECT_NE(ws.read("menu.txt").find("Elapsed time"), std::string::npos);
}

TEST(MirvanRun, ReplotOfAResultFileCutOffInARecordDrawsTheWholeRecords) {
    // A write cut off by a full disk leaves part of a record at the end; the
    // records before it are drawn as if the part were not there.
    workspace ws({"tonic.cc"});
    ws.write("param.cc", mirvan_e2e::set_entry(ws.read("tonic.cc"), 23, "   3"));
    ASSERT_EQ(ws.run("F10 Esc Esc"), 0) << ws.output;
    const std::uintmax_t whole = (ws.records().size() - 1) * cc::record_bytes;
    ASSERT_GT(whole, 100u * cc::record_bytes);
    std::filesystem::resize_file(ws.path(cc::result_file_name), whole + 40);
    ASSERT_EQ(ws.run("F6 Esc Esc"), 0) << ws.output;
    const std::string cut_off = ws.read("cc.plt");
    std::filesystem::resize_file(ws.path(cc::result_file_name), whole);
    ASSERT_EQ(ws.run("F6 Esc Esc"), 0) << ws.output;
    EXPECT_GT(cut_off.size(), 20000u);
    EXPECT_TRUE(cut_off == ws.read("cc.plt"));
}

TEST(MirvanRun, PlotFileModeThreeWritesHpgl) {
    workspace ws({"tonic.cc"});
    ws.write("param.cc", mirvan_e2e::set_entry(ws.read("tonic.cc"), 23, "   3"));
    ASSERT_EQ(ws.run("F10 Esc Esc"), 0) << ws.output;
    std::string plt = ws.read("cc.plt");
    ASSERT_EQ(plt.rfind("IN;RO90;SP1;SI0.15,0.21;\r\n", 0), 0u) << plt.substr(0, 80);
    for (const char* piece : {"SP2;\r\n", "PU", "PD", "LB", "gNa (uS): 6, "})
        EXPECT_NE(plt.find(piece), std::string::npos) << piece;
    EXPECT_EQ(plt.find("nan"), std::string::npos);
    EXPECT_EQ(plt.find("inf"), std::string::npos);
    // A real HP-GL reader takes it, when one is installed.
    if (std::system("command -v hp2xx > /dev/null 2>&1") == 0) {
        std::string cmd = "cd '" + ws.dir + "' && hp2xx -q -m png -f cc.png cc.plt > /dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_TRUE(ws.exists("cc.png"));
    }
}

TEST(MirvanCsv, WritesAHeaderAndOneRowPerRecordAndRefusesOtherFiles) {
    workspace ws({"tonic.cc"});
    ASSERT_EQ(ws.run("F10 Esc Esc"), 0);
    const std::size_t records = ws.records().size();
    std::string cmd = "cd '" + ws.dir + "' && '" MIRVAN_CSV_EXE "' > out.csv 2> err.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string csv = ws.read("out.csv");
    EXPECT_EQ(csv.rfind("t (ms),Vm (mV),Icap (nA),Ca_i (umol/l),IC (nA)", 0), 0u) << csv.substr(0, 100);
    std::size_t lines = 0;
    for (char c : csv) lines += c == '\n';
    EXPECT_EQ(lines, records + 1);

    ws.write("bad.arr", std::string(77, '\0'));
    cmd = "cd '" + ws.dir + "' && '" MIRVAN_CSV_EXE "' bad.arr > out2.csv 2> err.txt";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    EXPECT_NE(ws.read("err.txt").find("76"), std::string::npos) << ws.read("err.txt");
    EXPECT_EQ(ws.read("out2.csv"), "");
}

TEST(MirvanRun, RunsThatCannotGoOnEndWithAMessageAndReturnToTheMenu) {
    {
        SCOPED_TRACE("no conductance at all: the run ends at once, nothing stored");
        workspace ws({"tonic.cc"});
        std::string text = ws.read("tonic.cc");
        for (int i = 5; i <= 18; ++i) text = mirvan_e2e::set_entry(text, i, "   0");
        ws.write("param.cc", text);
        EXPECT_EQ(ws.run("F10 @shot fault.png Esc @text menu.txt Esc"), 0) << ws.output;
        EXPECT_TRUE(ws.records().empty());
        EXPECT_NE(ws.read("menu.txt").find("Elapsed time"), std::string::npos);
    }
    {
        SCOPED_TRACE("allowed change 0: the step shrinks to nothing and the run ends");
        workspace ws({"tonic.cc"});
        ws.write("param.cc", mirvan_e2e::set_entry(ws.read("tonic.cc"), 26, "   0"));
        EXPECT_EQ(ws.run("F10 Esc @text menu.txt Esc"), 0) << ws.output;
        EXPECT_EQ(ws.records().size(), 1u) << "only the point at t = 0";
    }
    {
        SCOPED_TRACE("ccresult.arr cannot be created: the run does not start");
        workspace ws({"tonic.cc"});
        std::filesystem::create_directory(ws.path("ccresult.arr"));
        // F6 then finds no result file and does nothing: Esc ends the program.
        EXPECT_EQ(ws.run("F10 Esc @text menu.txt F6 Esc"), 0) << ws.output;
        EXPECT_NE(ws.read("menu.txt").find("Elapsed time"), std::string::npos);
        EXPECT_TRUE(std::filesystem::is_directory(ws.path("ccresult.arr")));
    }
}

TEST(MirvanRun, PrinterPortAndPlotCommand) {
    // PATH holds only a folder of our own: no print spooler, and a "plt" of
    // our own that notes it was run.
    workspace ws({"tonic.cc"});
    std::filesystem::create_directory(ws.path("bin"));
    ws.write("bin/plt", "#!/bin/sh\necho ran > plt_ran.txt\n");
    std::filesystem::permissions(ws.path("bin/plt"), std::filesystem::perms::owner_all);
    const std::string env = "PATH='" + ws.path("bin") + "'";

    // Mode 2: the printer port with the PCL wrapper; without a spooler the
    // output collects in LPT1.prn.
    ws.write("param.cc", mirvan_e2e::set_entry(ws.read("tonic.cc"), 23, "   2"));
    ASSERT_EQ(ws.run("F10 Esc Esc", "", env), 0) << ws.output;
    std::string prn = ws.read("LPT1.prn");
    EXPECT_EQ(prn.rfind("\x1b&l1O\x1b%0BIN;RO90;SP1;SI0.15,0.21;\r\n", 0), 0u) << prn.substr(0, 40);
    ASSERT_GE(prn.size(), 6u);
    EXPECT_EQ(prn.substr(prn.size() - 6), "\x1b%0A\x1b"
                                          "E")
        << "trailer last";
    EXPECT_FALSE(ws.exists("plt_ran.txt"));

    // Mode 4: the plot file, then the plot command.
    ws.write("param.cc", mirvan_e2e::set_entry(ws.read("tonic.cc"), 23, "   4"));
    ASSERT_EQ(ws.run("F10 Esc Esc", "", env), 0) << ws.output;
    EXPECT_EQ(ws.read("cc.plt").rfind("IN;RO90;", 0), 0u);
    EXPECT_TRUE(ws.exists("plt_ran.txt"));

    // Mode 4 without a plot command installed: the plot file is still whole.
    std::filesystem::remove(ws.path("bin/plt"));
    std::filesystem::remove(ws.path("plt_ran.txt"));
    std::filesystem::remove(ws.path("cc.plt"));
    ASSERT_EQ(ws.run("F10 Esc Esc", "", env), 0) << ws.output;
    EXPECT_NE(ws.read("cc.plt").find("LB"
                                     "Tonic firing"),
              std::string::npos);
}

TEST(MirvanRun, PotentialWeightOfAHundredPercentTakesTheWholePlot) {
    workspace ws({"tonic.cc"});
    std::string text = mirvan_e2e::set_entry(ws.read("tonic.cc"), 23, "   3");
    const std::string row0 = "   50  -100    40    40 mV Vm memb";
    ASSERT_NE(text.find(row0), std::string::npos);
    text.replace(text.find(row0), row0.size(), "   50  -100   100   100 mV Vm memb");
    ws.write("param.cc", text);
    ASSERT_EQ(ws.run("F10 @shot full.png Esc Esc"), 0) << ws.output;
    const std::string plt = ws.read("cc.plt");
    EXPECT_EQ(plt.find("nan"), std::string::npos);
    EXPECT_EQ(plt.find("inf"), std::string::npos);
    // Only the potential's pen (trace 1: pen 2) is selected after the frame.
    EXPECT_NE(plt.find("SP2;"), std::string::npos);
    EXPECT_EQ(plt.find("SP3;"), std::string::npos);
    EXPECT_TRUE(ws.exists("full.png"));
}

TEST(MirvanRun, ReplotShowsTheStimulusOfTheLastMenuDrawAndKeepsTheEdit) {
    workspace ws({"tonic.cc"});
    // After the run the menu is drawn; a first replot is the reference. Then
    // entry 4 is edited and F6 pressed at once, without a redraw between.
    ASSERT_EQ(ws.run("F10 Esc @text menu1.txt F6 @shot first.png Esc @text menu2.txt "
                     "Down Down Down Down Ctrl+K \"2\" F6 @shot second.png Esc @text menu3.txt Esc"),
              0)
        << ws.output;
    ASSERT_FALSE(ws.read("first.png").empty());
    EXPECT_EQ(ws.read("first.png"), ws.read("second.png")) << "the old stimulus is drawn";
    EXPECT_NE(ws.read("menu3.txt").find("Stimulus current (nA) = 2 "), std::string::npos) << ws.read("menu3.txt");
    // A replot leaves the elapsed-time line as it was.
    const std::string line1 = ws.read("menu1.txt").substr(0, 80), line2 = ws.read("menu2.txt").substr(0, 80);
    EXPECT_NE(line1.find("Elapsed time"), std::string::npos);
    EXPECT_EQ(line1, line2);
}

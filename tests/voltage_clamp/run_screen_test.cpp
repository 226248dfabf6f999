#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/graphics.h"
#include "platform/system.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "voltage_clamp/parameters.h"
#include "voltage_clamp/run_screen.h"

namespace vc = voltage_clamp;
namespace fs = std::filesystem;
using namespace vc::param_index;

namespace {

std::string stream_text(std::FILE* fp) {
    std::fflush(fp);
    std::rewind(fp);
    std::string s;
    int c;
    while ((c = std::fgetc(fp)) != EOF) s += static_cast<char>(c);
    return s;
}

struct RunScreen : ::testing::Test {
    test_support::inside_temp_folder work{"zeltro_screen"};
    fs::path dir = work.path();
    void SetUp() override {
        static bool started = false;
        if (!started) platform::start_headless("");
        started = true;
        vc::parameters.array.fill(0.0f);
        vc::parameters.array[full_scale_current] = 100;
        vc::parameters.array[current_zero] = 70;
        vc::parameters.array[full_scale_voltage] = 200;
        vc::parameters.array[voltage_zero] = 30;
        vc::parameters.array[voltage_colour] = 14;
        vc::parameters.array[current_colour] = 15;
        vc::parameters.array[background_colour] = 1;
    }
    void TearDown() override {
        if (vc::run_screen.fp2) vc::close_plot_stream();
        platform::closegraph();
    }
};

}  // namespace

TEST_F(RunScreen, PlotFileStartsWithTheScalingAndTheCalibrationBars) {
    vc::parameters.array[plotting_mode] = 3;
    std::string prefix;
    vc::init_vc_graphics(100.0f, "Family", prefix);
    ASSERT_NE(vc::run_screen.fp2, nullptr);
    EXPECT_TRUE(vc::close_plot_stream());
    std::string s = test_support::read_file("zeltro.plt");
    // Text mode: every line feed reaches the file as CR LF.
    EXPECT_EQ(
        s.rfind("IN;SP1;DI1,0;\r\nSC0,639,349,0;\r\nPU575.10,139.60;PD575.10,174.50;PU;\r\nPU580.85,157.05;LB20 mV\x03",
                0),
        0u)
        << s;
    EXPECT_NE(s.find("LB10 msec\x03"), std::string::npos) << s;
    EXPECT_NE(s.find("\r\nPU0.00,6.98;LBFamily\x03"), std::string::npos) << s;
    // Both zero lines lie inside the screen: dashed, then solid again.
    std::size_t lt2 = s.find("LT2;");
    ASSERT_NE(lt2, std::string::npos);
    std::string tail = s.substr(lt2);
    EXPECT_NE(tail.find("PU15.98,244.30;PD559.12,244.30;PU;"), std::string::npos) << tail;
    EXPECT_NE(tail.find("PU15.98,104.70;PD559.12,104.70;PU;"), std::string::npos) << tail;
    EXPECT_EQ(tail.substr(tail.size() - 3), "LT;");
    EXPECT_EQ(s.find('\x1b'), std::string::npos);  // no PCL wrapper in mode 3
}

TEST_F(RunScreen, ZeroLineOnTheScreenEdgeIsNotDrawn) {
    vc::parameters.array[plotting_mode] = 3;
    vc::parameters.array[current_zero] = 0;
    vc::parameters.array[voltage_zero] = 100;
    std::string prefix;
    vc::init_vc_graphics(100.0f, "", prefix);
    vc::close_plot_stream();
    std::string s = test_support::read_file("zeltro.plt");
    EXPECT_EQ(s.substr(s.find("LT2;")), "LT2;LT;");
}

TEST_F(RunScreen, NoPlotStreamWithoutPlottingMode) {
    std::string prefix;
    vc::init_vc_graphics(100.0f, "", prefix);
    EXPECT_EQ(vc::run_screen.fp2, nullptr);
    EXPECT_FALSE(fs::exists("zeltro.plt"));
    EXPECT_EQ(prefix, "");
}

TEST_F(RunScreen, PrinterModeTwoWrapsTheHpglInPcl) {
    vc::parameters.array[plotting_mode] = 2;
    std::string prefix;
    vc::init_vc_graphics(100.0f, "", prefix);
    ASSERT_NE(vc::run_screen.fp2, nullptr);
    vc::close_plot_stream();
    if (!fs::exists("LPT1.prn")) GTEST_SKIP() << "the printer output went to a spooler";
    std::string s = test_support::read_file("LPT1.prn");
    EXPECT_EQ(s.rfind("\x1b&l1O\x1b%0BIN;", 0), 0u) << s;
    EXPECT_EQ(s.substr(s.size() - 9), "LT;\x1b%0A\x1b"
                                      "E");
}

TEST_F(RunScreen, SweepTracesAsStaircaseAndPenDownRuns) {
    vc::run_screen.fp2 = std::tmpfile();
    vc::run_screen.timescale = 2;
    vc::run_screen.toffset = 10;
    vc::run_screen.vgain = 1;
    vc::run_screen.voffset = 100;
    vc::run_screen.igain = 1;
    vc::run_screen.ioffset = 200;

    // A potential that never changes is one horizontal pen-down segment.
    std::vector<float> V(5, -80.0f), I(5, 0.0f);
    vc::finish_vc_plot(2.0f, 0.5f, V, I, 5);
    std::string s = stream_text(vc::run_screen.fp2);
    EXPECT_EQ(s.substr(0, s.find(";\nPU", 1) + 1), "\nPU10.00,180.00;PD14.00,180.00,;") << s;

    // A step: the level change drawn as a vertical pair of points.
    std::fclose(vc::run_screen.fp2);
    vc::run_screen.fp2 = std::tmpfile();
    V = {-80, -80, -20, -20, -20};
    vc::finish_vc_plot(2.0f, 0.5f, V, I, 5);
    s = stream_text(vc::run_screen.fp2);
    EXPECT_EQ(s.substr(0, s.find(";\nPU", 1) + 1), "\nPU10.00,180.00;PD12.00,180.00,12.00,120.00,14.00,120.00,;");

    // 45 current samples: 22 points in the first pen-down command, then 21.
    std::fclose(vc::run_screen.fp2);
    vc::run_screen.fp2 = std::tmpfile();
    V.assign(45, -80.0f);
    I.assign(45, 1.0f);
    vc::finish_vc_plot(44.0f, 1.0f, V, I, 45);
    s = stream_text(vc::run_screen.fp2);
    std::string current = s.substr(s.find(";\nPU") + 1);
    ASSERT_EQ(current.rfind("\nPU10.00,199.00;PD", 0), 0u) << current;
    std::vector<int> points;
    std::size_t pd = current.find("PD");
    while (pd != std::string::npos) {
        std::size_t end = current.find(';', pd);
        std::string run = current.substr(pd + 2, end - pd - 2);
        int commas = 0;
        for (char c : run) commas += c == ',';
        points.push_back(commas / 2);
        pd = current.find("PD", end);
    }
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], 21);  // plus the pen-up point: 22
    EXPECT_EQ(points[1], 21);
    EXPECT_EQ(points[2], 2);
    EXPECT_EQ(current.substr(current.size() - 2), ",;");
    std::fclose(vc::run_screen.fp2);
    vc::run_screen.fp2 = nullptr;
}

TEST_F(RunScreen, FirstPointOfASweepDrawsNothing) {
    std::string prefix;
    vc::init_vc_graphics(100.0f, "", prefix);
    std::vector<std::uint8_t> before(platform::graphics_pixels(), platform::graphics_pixels() + 640 * 350);
    vc::run_screen.flag2 = 0;
    vc::cont_vc_plot(-50.0f, 10.0f, 20.0f);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), platform::graphics_pixels()));
    vc::cont_vc_plot(-50.0f, 10.0f, 40.0f);
    EXPECT_FALSE(std::equal(before.begin(), before.end(), platform::graphics_pixels()));
}

// Steps that stay in one pixel column are held back and then give the
// pixels they give drawn one by one, in order: with the two traces' runs
// apart (each run one line) and with the runs meeting (step by step); a mark
// drawn meanwhile comes after the held steps, as it would, and the same
// pixels held again after it are drawn again over it.
TEST_F(RunScreen, StepsWithinAColumnLookAsDrawnOneByOne) {
    struct point {
        float Vm, current;  // mV, nA
    };
    const struct {
        const char* name;
        std::vector<point> points;  // a hundredth of a ms apart
        float mark;                 // nA: a mark after the points (0: none)
        std::vector<point> after;   // then these, still in the column
    } cases[] = {
        {"apart", {{-50, 10}, {-50, 12}, {-50, 14}, {-50, 14}, {-50, 13}}, 0, {}},
        // The current crosses the potential's pixels, then the potential
        // jumps over them: the potential is drawn last there.
        {"meeting", {{-50, 14}, {-50, 16.5f}, {-40, 16.5f}}, 0, {}},
        {"mark meanwhile", {{-50, 10}, {-40, 10}}, 15.3f, {}},
        // The same pixels again after a mark over them: drawn again.
        {"same after a mark", {{-50, 10}, {-40, 10}}, 17.0f, {{-50, 10}, {-40, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string prefix;
        vc::init_vc_graphics(100.0f, "", prefix);
        const std::vector<std::uint8_t> blank(platform::graphics_pixels(), platform::graphics_pixels() + 640 * 350);
        vc::run_screen.flag2 = 0;
        float t = 20.0f;
        for (const point& p : c.points) {
            vc::cont_vc_plot(p.Vm, p.current, t);
            t += 0.01f;
        }
        const bool held = std::equal(blank.begin(), blank.end(), platform::graphics_pixels());
        if (c.mark != 0) vc::meas2(c.mark, -50.0f, 20.0f);
        for (const point& p : c.after) {
            vc::cont_vc_plot(p.Vm, p.current, t);
            t += 0.01f;
        }
        vc::cont_vc_plot(-60.0f, 20.0f, 40.0f);  // leaves the column
        const std::vector<std::uint8_t> optimised(platform::graphics_pixels(), platform::graphics_pixels() + 640 * 350);
        EXPECT_TRUE(held) << "a step within the column was drawn at once";

        // The same drawn one segment after the other.
        vc::init_vc_graphics(100.0f, "", prefix);
        platform::leave_out_repeated_lines(false);
        auto px = [](float time) {
            return platform::pixel_coord(time * vc::run_screen.timescale + vc::run_screen.toffset);
        };
        auto vy = [](float Vm) { return platform::pixel_coord(vc::run_screen.voffset - Vm * vc::run_screen.vgain); };
        auto iy = [](float current) {
            return platform::pixel_coord(vc::run_screen.ioffset - current * vc::run_screen.igain);
        };
        float t0 = 20.0f;
        point p0 = c.points[0];
        auto segment = [&](float t1, point p1) {
            platform::setcolor(14);
            platform::line(px(t0), vy(p0.Vm), px(t1), vy(p1.Vm));
            platform::setcolor(15);
            platform::line(px(t0), iy(p0.current), px(t1), iy(p1.current));
            t0 = t1;
            p0 = p1;
        };
        float t1 = 20.01f;
        for (std::size_t k = 1; k < c.points.size(); ++k) {
            segment(t1, c.points[k]);
            t1 += 0.01f;
        }
        if (c.mark != 0) vc::meas2(c.mark, -50.0f, 20.0f);
        for (const point& p : c.after) {
            segment(t1, p);
            t1 += 0.01f;
        }
        segment(40.0f, {-60.0f, 20.0f});
        platform::leave_out_repeated_lines(true);
        EXPECT_TRUE(std::equal(optimised.begin(), optimised.end(), platform::graphics_pixels()));
    }
}

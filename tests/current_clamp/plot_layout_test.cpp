#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "current_clamp/engine.h"
#include "current_clamp/parameters.h"
#include "current_clamp/plot_scaling_editor.h"
#include "current_clamp/plotter_output.h"
#include "current_clamp/run_control.h"
#include "current_clamp/trace_plot.h"

namespace cc = current_clamp;

TEST(PlotLayout, BandScaleMapsTheRangeOntoTheBandOnBothDevices) {
    cc::layout.maxy2[0] = 349;
    cc::layout.maxy2[1] = 10000;
    struct row {
        int device;
        float maxv, minv, lo, hi;
    } cases[] = {{0, 50, -100, 0.6f, 1.0f}, {1, 50, -100, 0.6f, 1.0f}, {0, 2, 2, 0.1f, 0.3f}, {1, 1, 5, 0.1f, 0.3f}};
    for (const row& c : cases) {
        SCOPED_TRACE(c.device);
        cc::yscrscale1(c.device, c.maxv, c.minv, c.lo, c.hi);
        const float top = c.maxv > c.minv ? c.maxv : c.minv + 1;  // an empty range is taken as min..min+1
        const float m = cc::layout.maxy2[c.device];
        const float at_hi = c.device == 1 ? c.hi * m : (1 - c.hi) * m;
        const float at_lo = c.device == 1 ? c.lo * m : (1 - c.lo) * m;
        EXPECT_NEAR(cc::device_y(c.device, top), at_hi, 1e-2);
        EXPECT_NEAR(cc::device_y(c.device, c.minv), at_lo, 1e-2);
    }
}

TEST(PlotterAnnotation, ParameterLinesAreJoinedFromTheBottomUp) {
    std::string text = "comment\r\n";
    for (int i = 0; i < 5; ++i) text += "   1 skipped " + std::to_string(i) + "\r\n";
    text += "   5 gNa (\xE6S)\r\n";  // entry 5, right-aligned value
    text += "0.25 Stra\xE1"
            "e\r\n";  // entry 6
    for (int i = 7; i <= 21; ++i) text += "  " + std::to_string(i) + " entry" + std::to_string(i) + "\r\n";
    text += "  99 not annotated\r\n";
    auto lines = cc::annotation_lines(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("gNa (uS): 5, StraBe: 0.25, ", 0), 0u) << lines[0];
    std::string all;
    for (const auto& l : lines) {
        EXPECT_LE(l.size(), 60u + 32u + 14u) << l;
        all += l;
    }
    EXPECT_NE(all.find("entry21: 21, "), std::string::npos);
    EXPECT_EQ(all.find("not annotated"), std::string::npos);
    EXPECT_EQ(all.find("skipped"), std::string::npos);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_GT(lines[i].size(), 60u) << "only the last is short";
}

TEST(Menu, ElapsedTimeIsTakenModuloOneDay) {
    struct row {
        std::int32_t begin, end;
        const char* text;
    } cases[] = {
        {1000, 1000 + 90000, "Elapsed time =  1.50 minutes"},
        {24 * 3600000 - 60000, 30000, "Elapsed time =  1.50 minutes"},
        {0, 0, "Elapsed time =  0.00 minutes"},
    };
    for (const row& c : cases) EXPECT_EQ(cc::elapsed_time_line(c.begin, c.end), c.text);
}

TEST(PlotScalingEditor, RowNamesJoinLabelSublabelAndUnitWithinFourteen) {
    cc::parameters.legends[0] = "INa";
    cc::parameters.sublegends[0] = "peak";
    cc::parameters.unitsl[0] = "nA";
    cc::parameters.legends[1] = "Legend7";
    cc::parameters.sublegends[1] = "sub45";
    cc::parameters.unitsl[1] = "unit5";
    EXPECT_EQ(cc::scaling_row_name(0), "INa-peak (nA)");
    EXPECT_EQ(cc::scaling_row_name(1), "Legend7-sub45 ");
}

TEST(RunMessages, FitTheLastRowOfThePlotScreen) {
    for (cc::run_fault f : {cc::run_fault::zero_conductance, cc::run_fault::not_finite, cc::run_fault::step_underflow,
                            cc::run_fault::write_error, cc::run_fault::too_many_points}) {
        cc::run_outcome out;
        out.end = cc::run_end::fault;
        out.fault = f;
        out.fault_time = -123456.789;
        errno = ENOSPC;
        const std::string m = cc::fault_message(out);
        EXPECT_FALSE(m.empty());
        EXPECT_LE(m.size(), 80u) << m;
    }
}

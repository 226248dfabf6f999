// Axis scaling, tick labels, and series drawing with markers and error bars.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <regex>

#include "plot/axis.h"
#include "plot_fixture.h"

namespace plot_test {
namespace {

using namespace plot;

struct scaling_case {
    float min, max;
    int intervals;
    char mode;
    double axis_min, axis_max, tic;
    int decimals;
};

TEST(AxisScaling, NiceTicksAndLogarithmicDecades) {
    const scaling_case cases[] = {
        {0, 7.05f, 10, 'N', 0, 7, 1, 0},        // 7.05 lies beyond the axis end
        {0, 0, 10, 'N', -1, 1, 0.2, 1},         // degenerate at zero
        {5, 5, 10, 'N', 4.5, 5.5, 0.1, 1},      // degenerate elsewhere
        {-5, -5, 10, 'N', -5.5, -4.5, 0.1, 1},  // negative: ends exchanged
        {0, 0.45f, 10, 'N', 0, 0.45, 0.05, 2},
        {0, 18, 10, 'N', 0, 18, 2, 0},
        {-80, 20, 11, 'N', -80, 20, 10, 0},
        {20, -80, 11, 'N', -80, 20, 10, 0},  // reversed range
        {0, 3.3f, 4, 'N', 0, 4, 1, 0},       // no nice tick at 4: span widened
        {0.013f, 0.0871f, 8, 'N', 0.01, 0.09, 0.01, 2},
        {0, 10, 5, 'M', 0, 10, 2, 0},
        {0.3f, 7.3f, 7, 'M', 0.3, 7.3, 1, 0},
        {0, 1, 3, 'M', 0, 1, 1.0 / 3, 1},
    };
    for (const auto& c : cases) {
        axis_ticks t = axis_scaling(c.min, c.max, c.intervals, c.mode);
        std::string name = std::to_string(c.min) + " .. " + std::to_string(c.max) + " " + c.mode;
        EXPECT_FALSE(t.logarithmic) << name;
        EXPECT_NEAR(t.min, c.axis_min, 1e-5) << name;
        EXPECT_NEAR(t.max, c.axis_max, 1e-5) << name;
        EXPECT_NEAR(t.span, c.axis_max - c.axis_min, 1e-5) << name;
        EXPECT_NEAR(t.tic, c.tic, 1e-6) << name;
        EXPECT_EQ(t.decimals, c.decimals) << name;
        EXPECT_EQ(t.width, c.decimals ? c.decimals + 2 : 4) << name;
    }

    struct log_case {
        float min, max;
        double axis_min, axis_max, tic;
    } logs[] = {
        {0, 50, 0.05, 50, 0.01},  // minimum from the maximum
        {2, 3000, 2, 3000, 1},
        {2.5f, 2100, 2, 3000, 1},
        {0.1f, 1, 0.1, 1, 0.1},  // exact decades stay
        {0.01f, 0.07f, 0.01, 0.07, 0.01},
        {-3, 0.2f, 0.0002, 0.2, 0.0001},
    };
    for (const auto& c : logs) {
        axis_ticks t = axis_scaling(c.min, c.max, 10, 'L');
        std::string name = std::to_string(c.min) + " .. " + std::to_string(c.max);
        EXPECT_TRUE(t.logarithmic) << name;
        EXPECT_NEAR(t.min, std::log10(c.axis_min), 1e-5) << name;
        EXPECT_NEAR(t.max, std::log10(c.axis_max), 1e-5) << name;
        EXPECT_NEAR(t.tic, c.tic, c.tic * 1e-5) << name;
    }
}

TEST(AxisScaling, UnusableRangesGiveAFiniteAxis) {
    const float nan = std::nanf(""), inf = INFINITY;
    const float ranges[][2] = {{nan, 1}, {0, nan}, {-inf, inf}, {1e38f, 3e38f}, {1e-45f, 1e-45f}};
    for (auto& r : ranges) {
        for (char mode : {'N', 'M', 'L'}) {
            axis_ticks t = axis_scaling(r[0], r[1], 4, mode);
            EXPECT_TRUE(std::isfinite(t.min) && std::isfinite(t.max) && std::isfinite(t.tic))
                << r[0] << " " << r[1] << " " << mode;
            EXPECT_GT(t.span, 0) << r[0] << " " << r[1] << " " << mode;
            EXPECT_GT(t.tic, 0) << r[0] << " " << r[1] << " " << mode;
        }
    }
}

TEST(AxisScaling, FirstDigit) {
    EXPECT_EQ(firstdigit("0.05"), '5');
    EXPECT_EQ(firstdigit(" 10"), '1');
    EXPECT_EQ(firstdigit("0.0"), 0);
    EXPECT_EQ(firstdigit(""), 0);
}

TEST(AxisScaling, PanelGrid) {
    struct {
        int pos, numpos;
        float ulx, lry, lrx, uly;
    } cases[] = {
        {1, 1, 0.11f, 0.1f, 0.98f, 0.98f},
        {1, 4, 0.11f, 0.6f, 0.48f, 0.98f},             // top left of 2 x 2
        {4, 4, 0.61f, 0.1f, 0.98f, 0.48f},             // bottom right
        {5, 4, 0.11f, 0.6f, 0.48f, 0.98f},             // wraps round
        {0, 0, 0.11f, 0.1f, 0.98f, 0.98f},             // no panels count as one
        {3, 3, 2.0f / 3 + 0.11f, 0.1f, 0.98f, 0.98f},  // one row of three
        {6, 6, 2.0f / 3 + 0.11f, 0.1f, 0.98f, 0.48f},  // 2 rows of 3
    };
    for (const auto& c : cases) {
        setborders(c.pos, c.numpos);
        EXPECT_NEAR(frame.ulx, c.ulx, 1e-6) << c.pos << " of " << c.numpos;
        EXPECT_NEAR(frame.lry, c.lry, 1e-6) << c.pos << " of " << c.numpos;
        EXPECT_NEAR(frame.lrx, c.lrx, 1e-6) << c.pos << " of " << c.numpos;
        EXPECT_NEAR(frame.uly, c.uly, 1e-6) << c.pos << " of " << c.numpos;
    }
}

class AxisDrawing : public PlotTest {
protected:
    // Labels (LB texts) and line segments written to the HP-GL stream.
    struct drawing {
        std::vector<std::string> labels;
        std::vector<std::array<float, 4>> segments;
        std::string text;
    };
    drawing parse(const std::string& text) {
        drawing d;
        d.text = text;
        std::regex label("LB([^\x03]*)\x03");
        for (std::sregex_iterator i(text.begin(), text.end(), label), e; i != e; ++i) d.labels.push_back((*i)[1]);
        std::regex segment("PU([-0-9.]+),([-0-9.]+);PD([-0-9.]+),([-0-9.]+);PU;");
        for (std::sregex_iterator i(text.begin(), text.end(), segment), e; i != e; ++i)
            d.segments.push_back({std::stof((*i)[1].str()), std::stof((*i)[2].str()), std::stof((*i)[3].str()),
                                  std::stof((*i)[4].str())});
        return d;
    }
};

TEST_F(AxisDrawing, LinearAxisMapsItsEndsToThePlotWindow) {
    gen_axis_scale(-80, 20, 'X', 'N', "V");
    gen_axis_scale(0.1f, 0.9f, 'Y', 'N', "Y");
    EXPECT_NEAR(screenx(-80), frame.ulx * world.maxx, 1e-3);
    EXPECT_NEAR(screenx(20), frame.lrx * world.maxx, 1e-3);
    EXPECT_NEAR(screeny(0.1f), (1 - frame.lry) * world.maxy, 1e-3);
    EXPECT_NEAR(screeny(0.9f), (1 - frame.uly) * world.maxy, 1e-3);
    EXPECT_EQ(device.xmode, 'N');
}

TEST_F(AxisDrawing, TickLabelsFollowTheTickInterval) {
    start_hpgl();
    gen_axis_scale(0, 0.45f, 'X', 'N', "");
    auto d = parse(hpgl());
    std::vector<std::string> expected{""};
    for (int i = 0; i <= 9; ++i) {
        char b[8];
        std::snprintf(b, sizeof b, "0.%02d", 5 * i);
        expected.push_back(b);
    }
    EXPECT_EQ(d.labels, expected);
    EXPECT_EQ(d.segments.size(), 11u) << "axis line and 10 ticks";

    gen_axis_scale(0, 18, 'Y', 'N', "I");
    d = parse(hpgl());
    EXPECT_EQ(d.labels, (std::vector<std::string>{"I", "0", "2", "4", "6", "8", "10", "12", "14", "16", "18"}));
}

TEST_F(AxisDrawing, GivenIntervalsComeFromTheLabelsFirstCharacter) {
    start_hpgl();
    std::string label = "\x05Time";
    gen_axis_scale(0, 10, 'X', 'M', label);
    EXPECT_EQ(label, "Time");
    auto d = parse(hpgl());
    EXPECT_EQ(d.labels, (std::vector<std::string>{"Time", "0", "2", "4", "6", "8", "10"}));
}

TEST_F(AxisDrawing, LogarithmicAxisTicksEveryDigitAndLabelsDecades) {
    start_hpgl();
    gen_axis_scale(0, 50, 'X', 'L', "C");
    auto d = parse(hpgl());
    EXPECT_EQ(d.labels, (std::vector<std::string>{"C", "0.05", "0.1", "1", "10", "50"}));
    ASSERT_EQ(d.segments.size(), 29u) << "axis line, 5 + 9 + 9 + 5 ticks";
    // Ticks at 0.05 .. 0.09, 0.1 .. 0.9, 1 .. 9, 10 .. 50, on a log scale.
    std::vector<double> values;
    for (double decade : {0.01, 0.1, 1.0, 10.0})
        for (int k = 1; k <= 9; ++k)
            if (k * decade >= 0.05 - 1e-9 && k * decade <= 50 + 1e-9) values.push_back(k * decade);
    ASSERT_EQ(values.size(), 28u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        double x = screenx(static_cast<float>(std::log10(values[i])));
        EXPECT_NEAR(d.segments[i + 1][0], x, 0.01) << values[i];
    }
    EXPECT_EQ(device.xmode, 'L');

    // A vertical logarithmic axis within 1.5 decades labels every tick.
    gen_axis_scale(2, 30, 'Y', 'L', "");
    d = parse(hpgl());
    EXPECT_EQ(d.labels, (std::vector<std::string>{"", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "30"}));
}

TEST_F(AxisDrawing, NoAxesOnlySetsTheTransform) {
    start_hpgl();
    frame.axeson = 0;
    gen_axis_scale(0, 10, 'X', 'N', "x");
    EXPECT_EQ(hpgl(), "");
    EXPECT_NEAR(screenx(10), frame.lrx * world.maxx, 1e-3);
}

class Series : public AxisDrawing {
protected:
    void SetUp() override {
        AxisDrawing::SetUp();
        // World = screen pixels, y up from the bottom.
        world.xscale = 1, world.xoffset = 0, world.yscale = -1, world.yoffset = world.maxy;
        m = (frame.uly - frame.lry) * world.maxy / 60;
        start_hpgl();
    }
    float m = 0;
};

// Vertices of the HP-GL polygons (screen coordinates).
std::vector<std::vector<std::array<double, 2>>> polygons(const std::string& text) {
    std::vector<std::vector<std::array<double, 2>>> out;
    std::regex vertex("PA([-0-9.]+),([-0-9.]+);(PM0;PD;)?");
    for (std::sregex_iterator i(text.begin(), text.end(), vertex), e; i != e; ++i) {
        if ((*i)[3].matched) out.emplace_back();
        if (!out.empty()) out.back().push_back({std::stod((*i)[1].str()), std::stod((*i)[2].str())});
    }
    return out;
}

double area(const std::vector<std::array<double, 2>>& p) {
    double a = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) a += p[i][0] * p[i + 1][1] - p[i + 1][0] * p[i][1];
    return std::fabs(a) / 2;
}

TEST_F(Series, MarkersHaveTheCircleAreaAndTheirFill) {
    const float x[1] = {300}, y[1] = {200};
    const double circle = std::numbers::pi * m * m;
    struct {
        int code;
        std::size_t vertices;
        const char* fill;
    } cases[] = {{2, 5, "FT10,1;"}, {3, 5, "FT10,100;"}, {4, 4, "FT10,1;"}, {7, 4, "FT10,100;"}, {8, 5, "FT10,1;"}};
    for (const auto& c : cases) {
        colours.markernum = c.code;
        markerlineplot(x, y, 1, "m");
        std::string text = hpgl();
        auto p = polygons(text);
        ASSERT_EQ(p.size(), 1u) << c.code;
        EXPECT_EQ(p[0].size(), c.vertices) << c.code;
        EXPECT_NEAR(area(p[0]), circle, circle * 1e-4) << c.code;
        EXPECT_NE(text.find(std::string(c.fill) + "\nPA"), std::string::npos) << c.code << text;
        EXPECT_NE(text.find("EP;FP;"), std::string::npos) << "markers are transparent";
        if (c.code == 4) {
            // Apex up: the odd vertex is above (smaller screen y) the base.
            EXPECT_LT(p[0][2][1], p[0][0][1]);
            EXPECT_NEAR(p[0][0][1], p[0][1][1], 1e-4);
        }
        if (c.code == 7) {
            EXPECT_GT(p[0][2][1], p[0][0][1]);
        }
    }
    EXPECT_EQ(colours.plottercoloron, 1) << "restored after the markers";

    colours.markernum = 1;
    markerlineplot(x, y, 1, "M");
    EXPECT_NE(hpgl().find(";CI"), std::string::npos) << "code 1: circle";
}

TEST_F(Series, LinesStopShortOfMarkers) {
    struct {
        float dx, dy;
        bool drawn;
    } cases[] = {{2.1f, 0, false}, {2.3f, 0, true}, {0, 5, false}, {-5, 0, false}, {3, 3, true}, {0.5f, 2.5f, true}};
    for (const auto& c : cases) {
        const float x[2] = {100, 100 + c.dx * m}, y[2] = {100, 100 + c.dy * m};
        markerlineplot(x, y, 2, "ls");
        auto d = parse(hpgl());
        ASSERT_EQ(d.segments.size(), c.drawn ? 1u : 0u) << c.dx << " " << c.dy;
        if (!c.drawn) continue;
        // Each end is 1.1 marker sizes short of its point, along the line.
        double len = std::hypot(c.dx * m, c.dy * m);
        double ux = c.dx * m / len, uy = -c.dy * m / len;
        EXPECT_NEAR(d.segments[0][0], 100 + 1.1 * m * ux, 0.01);
        EXPECT_NEAR(d.segments[0][1], world.maxy - 100 + 1.1 * m * uy, 0.01);
        EXPECT_NEAR(d.segments[0][2], x[1] - 1.1 * m * ux, 0.01);
        EXPECT_NEAR(d.segments[0][3], world.maxy - y[1] - 1.1 * m * uy, 0.01);

        markerlineplot(x, y, 2, "L");
        EXPECT_EQ(parse(hpgl()).segments.size(), 1u) << "without S the line is whole";
    }
}

TEST_F(Series, NonPositiveValuesInterruptALogarithmicLine) {
    device.xmode = 'L';
    const float x[5] = {1, -1, 10, 100, 0}, y[5] = {1, 2, 3, 4, 5};
    markerlineplot(x, y, 5, "l");
    auto d = parse(hpgl());
    ASSERT_EQ(d.segments.size(), 1u);
    EXPECT_NEAR(d.segments[0][0], screenx(1), 1e-3);
    EXPECT_NEAR(d.segments[0][2], screenx(2), 1e-3);
}

TEST_F(Series, ErrorBarsStartAtTheMarkerEdge) {
    const float y[2] = {200, 30};  // value, error
    const float x[1] = {300};
    markerlineplot(x, y, 1, "e");
    auto d = parse(hpgl());
    ASSERT_EQ(d.segments.size(), 2u);
    EXPECT_NEAR(d.segments[0][1], world.maxy - 200, 1e-3) << "no marker: from the point";
    EXPECT_NEAR(d.segments[0][3], world.maxy - 230, 1e-3);
    EXPECT_NEAR(d.segments[1][3], world.maxy - 170, 1e-3);

    colours.markernum = 0;
    markerlineplot(x, y, 1, "mew");
    d = parse(hpgl());
    ASSERT_EQ(d.segments.size(), 4u);
    EXPECT_NEAR(d.segments[2][1], world.maxy - 200 - m, 0.006) << "from the circle's top";
    EXPECT_NEAR(d.segments[0][2] - d.segments[0][0], 1.6 * m, 0.011) << "whisker width";

    const float small[2] = {200, 0.5f};  // inside the marker: no bar
    markerlineplot(x, small, 1, "me");
    EXPECT_TRUE(parse(hpgl()).segments.empty());
}

TEST_F(Series, GenplotScalesBothAxesToTheDataWithErrors) {
    const float x[3] = {1, 2, 3}, y[6] = {10, 20, 30, 5, 5, 5};
    genplot(1, 1, 3, x, "x", y, "y", "lmE");
    // The y axis covers 5 .. 35.
    EXPECT_LE(screeny(35), (1 - frame.lry) * world.maxy);
    EXPECT_GE(screeny(35), (1 - frame.uly) * world.maxy - 1e-3);
    EXPECT_LE(screeny(5), (1 - frame.lry) * world.maxy + 1e-3);
    auto d = parse(hpgl());
    EXPECT_EQ(std::count(d.labels.begin(), d.labels.end(), "x"), 1);
    EXPECT_EQ(std::count(d.labels.begin(), d.labels.end(), "y"), 1);
}

}  // namespace
}  // namespace plot_test

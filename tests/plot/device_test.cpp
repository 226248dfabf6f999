// The plot device layer: the HP-GL each operation writes, the pen cache, and
// what reaches the screen and the metafile in the cases where the devices
// differ.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/textfile.h"
#include "plot/hpgl.h"
#include "plot_fixture.h"

namespace plot_test {
namespace {

using namespace plot;

class DeviceTest : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        // World to screen: x -> 2x + 10, y -> 100 - y.
        world.xscale = 2, world.xoffset = 10, world.yscale = -1, world.yoffset = 100;
    }
    // Number of screen pixels that differ from colour `background`.
    static int pixels_not(int background) {
        const std::uint8_t* p = platform::graphics_pixels();
        int n = 0;
        for (int i = 0; i < platform::graphics_width * platform::graphics_height; ++i) n += p[i] != background;
        return n;
    }
};

struct hpgl_case {
    const char* name;
    std::function<void()> draw;
    std::string expected;
};

TEST_F(DeviceTest, EachOperationWritesItsHpglCommands) {
    const float px[3] = {1, 2, 3}, py[3] = {4, 5, 6};
    const hpgl_case cases[] = {
        {"lineplot", [] { lineplot(1.5f, 2.25f, 3, 4); }, "\nPU1.50,2.25;PD3.00,4.00;PU;"},
        {"lineplotsc", [] { lineplotsc(1, 2, 3, 4); }, "\nPU12.00,98.00;PD16.00,96.00;PU;"},
        {"movetoplot", [] { movetoplot(1, 2); }, "PU;PA12.00,98.00;PD;"},
        {"linetoplot", [] { linetoplot(3, 4); }, "PD16.00,96.00;\n"},
        {"polylineplot", [&] { polylineplot(px, py, 3); }, "PU;PA12.00,96.00;PD;PD14.00,95.00;\nPD16.00,94.00;\n"},
        {"setcolorplot", [] { setcolorplot(3); }, "SP4;"},
        {"empty transparent fill", [] { setfillstyleplot(0, 3, 1); }, "TR1;\nFT10,1;\n"},
        {"solid fill colour 3", [] { setfillstyleplot(1, 3, 0); }, "TR0;\nFT10,28;\n"},
        {"solid fill colour 7", [] { setfillstyleplot(1, 7, 0); }, "TR0;\nFT10,52;\n"},
        {"solid fill colour 5", [] { setfillstyleplot(1, 5, 1); }, "TR1;\nFT10,100;\n"},
        {"solid fill colour 4", [] { setfillstyleplot(1, 4, 0); }, "TR0;\nFT10,4;\n"},
        {"textheightplot", [] { textheightplot(14); }, "SD1,21,2,1,4,14.000000,6,0,7,4148;SS;\n"},
        {"textheightplot without HP-GL/2",
         [] {
             device.hpgl2 = 0;
             textheightplot(14);
         },
         ""},
        {"settextstyleplot size 1", [] { settextstyleplot(0, 0, 1); }, "SD1,21,2,1,4,28.000000,6,0,7,4148;SS;\n"},
        {"linewidthplot", [] { linewidthplot(0.35f); }, "PW0.350000;\n"},
        {"centred label, top",
         [] {
             settextjustifyplot(1, 2);
             outtextxyplot(100, 50, "Hello");
         },
         "DI1.000000,0.000000;PU100.000000,50.000000;LO16;LBHello\x03"},
        {"label origin 11 and 19",
         [] {
             settextjustifyplot(0, 0);
             outtextxyplot(1, 2, "a");
             settextjustifyplot(2, 2);
             outtextxyplot(1, 2, "b");
         },
         "DI1.000000,0.000000;PU1.000000,2.000000;LO11;LBa\x03"
         "DI1.000000,0.000000;PU1.000000,2.000000;LO19;LBb\x03"},
        {"label without HP-GL/2",
         [] {
             device.hpgl2 = 0;
             settextjustifyplot(2, 1);
             outtextxyplot(100, 50, "abcd");
         },
         "DI1.000000,0.000000;PU100.000000,50.000000;CP-4.000000,-0.250000;LBabcd\x03"},
        {"centred label without HP-GL/2",
         [] {
             device.hpgl2 = 0;
             settextjustifyplot(1, 2);
             outtextxyplot(0, 0, "abc");
         },
         "DI1.000000,0.000000;PU0.000000,0.000000;CP-1.500000,-0.500000;LBabc\x03"},
        {"upward label",
         [] {
             text_style.plotchardirection = 1;
             outtextxyplot(5, 6, "up");
         },
         "DI0.000000,1.000000;PU5.000000,6.000000;LO11;LBup\x03"},
        {"outtextxyplotsc", [] { outtextxyplotsc(1, 2, "w"); },
         "DI1.000000,0.000000;PU12.000000,98.000000;LO11;LBw\x03"},
        {"unfilled circle",
         [] {
             colours.gfill = 0;
             colours.gtransparent = 0;
             ellipseplot(1, 2, 5);
         },
         "PA12.00,98.00;CI5.00,5;\n"},
        {"filled circle",
         [] {
             colours.gfill = 1;
             colours.gtransparent = 0;
             ellipseplot(1, 2, 5);
         },
         "PA12.00,98.00;WG5.00,0,360,5;\nPA12.00,98.00;CI5.00,5;\n"},
        {"transparent circle",
         [] {
             colours.gfill = 0;
             colours.gtransparent = 1;
             ellipseplot(1, 2, 5);
         },
         "PA12.00,98.00;WG5.00,0,360,5;\nPA12.00,98.00;CI5.00,5;\n"},
        {"solid polygon",
         [&] {
             colours.gfill = 1;
             colours.gtransparent = 0;
             polygonplot(3, px, py);
         },
         "PA12.000000,96.000000;PM0;PD;\nPA14.000000,95.000000;\nPA16.000000,94.000000;\nPM2;FP;"},
        {"outline polygon",
         [&] {
             colours.gfill = 0;
             colours.gtransparent = 0;
             polygonplot(3, px, py);
         },
         "PA12.000000,96.000000;PM0;PD;\nPA14.000000,95.000000;\nPA16.000000,94.000000;\nPM2;EP;"},
        {"transparent polygon",
         [&] {
             colours.gfill = 0;
             colours.gtransparent = 1;
             polygonplot(3, px, py);
         },
         "PA12.000000,96.000000;PM0;PD;\nPA14.000000,95.000000;\nPA16.000000,94.000000;\nPM2;EP;FP;"},
        {"barplot",
         [] {
             colours.gfill = 1;
             colours.gtransparent = 0;
             barplot(1, 6, 3, 4);
         },
         "PA12.000000,96.000000;PM0;PD;\nPA12.000000,94.000000;\nPA16.000000,94.000000;\n"
         "PA16.000000,96.000000;\nPA12.000000,96.000000;\nPM2;FP;"},
        {"device initialisation", [] { init_plot_devices(); },
         "\x1b"
         "E"
         "\x1b"
         "&l1O"
         "\x1b"
         "%1B\nIN;DI1,0;SP1;FT1;PW0.2;\nSC0,639,349,0;"
         "SD1,21,2,1,4,14,5,0,6,0,7,4148;SS;LA2,4;"},
        {"device initialisation without HP-GL/2",
         [] {
             device.hpgl2 = 0;
             init_plot_devices();
         },
         "IN;DI1,0;SP1;FT1;PW0.2;\nSC0,639,349,0;"},
    };
    for (const auto& c : cases) {
        start_hpgl();
        device.hpgl2 = 1;
        colours.gfill = 0, colours.gtransparent = 1;
        text_style.plotchardirection = 0;
        settextjustifyplot(0, 0);
        c.draw();
        EXPECT_EQ(hpgl(), c.expected) << c.name;
        stop_hpgl();
    }
}

// Parameter bytes of 16-bit words, most significant byte first.
std::vector<std::uint8_t> words(std::initializer_list<int> ws) {
    std::vector<std::uint8_t> b;
    for (int w : ws) b.push_back(std::uint8_t((w >> 8) & 0xFF)), b.push_back(std::uint8_t(w & 0xFF));
    return b;
}

struct cgm_case {
    const char* name;
    std::function<void()> draw;
    std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> expected;  // header, parameters
};

// A label's text never carries a control character into the stream: an ETX
// would end the label and what follows would be read as plotter or printer
// commands.
TEST(HpglLabels, ControlCharactersBecomeBlanksInEveryLabelWriter) {
    const std::string hostile = std::string("a\x03PG;\x1b") + "E\x7f" + "b\n\tc\xe6";
    const std::string safe = std::string("a PG; E b  c\xe6");
    struct writer_case {
        const char* name;
        std::function<void(std::FILE*)> write;
        std::string expected;
    } cases[] = {
        {"hpgl_label", [&](std::FILE* f) { hpgl_label(f, hostile); }, "LB" + safe + "\x03"},
        {"hpgl_label_at", [&](std::FILE* f) { hpgl_label_at(f, 1, 2, hostile); }, "\nPU1.00,2.00;LB" + safe + "\x03"},
        {"hpgl_label_at0", [&](std::FILE* f) { hpgl_label_at0(f, 1, 2, hostile); }, "PU1,2;LB" + safe + "\x03\n"},
    };
    for (const writer_case& c : cases) {
        SCOPED_TRACE(c.name);
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* f = open_memstream(&buffer, &size);
        c.write(f);
        std::fclose(f);
        EXPECT_EQ(std::string(buffer, size), c.expected);
        std::free(buffer);
    }
}

TEST_F(DeviceTest, EachOperationWritesItsMetafileElements) {
    // The screen-to-VDC mapping written out: x right, y up, 100 VDC margin.
    auto vx = [](double s) { return int(s * 10200.0 / 639 + 100); };
    auto vy = [](double s) { return int((349 - s) * 7600.0 / 349 + 100); };
    const float px[3] = {1, 2, 3}, py[3] = {4, 5, 6};
    auto text_hi = words({vx(100), vy(50), 1});
    text_hi.insert(text_hi.end(), {2, 'H', 'i'});
    const cgm_case cases[] = {
        {"lineplot", [] { lineplot(1.5f, 2.25f, 3, 4); }, {{0x4028, words({vx(1.5), vy(2.25), vx(3), vy(4)})}}},
        {"lineplotsc", [] { lineplotsc(1, 2, 3, 4); }, {{0x4028, words({vx(12), vy(98), vx(16), vy(96)})}}},
        {"movetoplot and linetoplot",
         [] {
             movetoplot(1, 2);
             linetoplot(3, 4);
         },
         {{0x403F, words({vx(12), vy(98), vx(16), vy(96)})}}},
        {"setcolorplot", [] { setcolorplot(4); }, {{0x5086, words({255, 0, 0})}}},
        {"empty transparent fill",
         [] { setfillstyleplot(0, 3, 1); },
         {{0x52C2, words({0})}, {0x52E6, words({0, 255, 255})}, {0x53A6, words({0, 255, 255})}}},
        {"empty opaque fill: the background colour",
         [] { setfillstyleplot(0, 3, 0); },
         {{0x52C2, words({1})}, {0x52E6, words({255, 255, 255})}, {0x53A6, words({0, 255, 255})}}},
        {"solid opaque fill",
         [] { setfillstyleplot(1, 4, 0); },
         {{0x52C2, words({1})}, {0x52E6, words({255, 0, 0})}, {0x53A6, words({255, 0, 0})}}},
        {"textheightplot", [] { textheightplot(10); }, {{0x51E2, words({138})}}},
        {"linewidthplot", [] { linewidthplot(0.35f); }, {{0x5062, words({13})}}},
        {"right, half", [] { settextjustifyplot(2, 1); }, {{0x524C, words({3, 3, 0, 0, 0, 0})}}},
        {"left, top", [] { settextjustifyplot(0, 2); }, {{0x524C, words({1, 1, 0, 0, 0, 0})}}},
        {"centre, base", [] { settextjustifyplot(1, 0); }, {{0x524C, words({2, 4, 0, 0, 0, 0})}}},
        {"settextstyleplot upwards, size 2",
         [] { settextstyleplot(0, 1, 2); },
         {{0x51E2, words({583})}, {0x5208, words({-1024, 0, 0, 1024})}, {0x524C, words({1, 4, 0, 0, 0, 0})}}},
        {"outtextxyplot", [] { outtextxyplot(100, 50, "Hi"); }, {{0x51C6, words({0, 0, 0})}, {0x4089, text_hi}}},
        {"ellipseplot", [] { ellipseplot(1, 2, 5); }, {{0x4186, words({vx(12), vy(98), int(5 * 7600.0 / 349)})}}},
        {"polygonplot",
         [&] { polygonplot(3, px, py); },
         {{0x40EC, words({vx(12), vy(96), vx(14), vy(95), vx(16), vy(94)})}}},
        {"barplot",
         [] { barplot(1, 6, 3, 4); },
         {{0x40F4, words({vx(12), vy(96), vx(12), vy(94), vx(16), vy(94), vx(16), vy(96), vx(12), vy(96)})}}},
    };
    for (const auto& c : cases) {
        settextjustifyplot(0, 0);
        colours.gtextcolor = 0;
        colours.gbackground = 15;
        start_cgm();
        metafile.cgmcoloron = 1;
        c.draw();
        metafile.cgmcoloron = 0;
        auto b = body(finish_cgm());
        ASSERT_EQ(b.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < b.size(); ++i) {
            EXPECT_EQ(b[i].header, c.expected[i].first) << c.name << " element " << i;
            EXPECT_EQ(b[i].params, c.expected[i].second) << c.name << " element " << i;
        }
    }
}

TEST_F(DeviceTest, NothingReachesTheStreamWhilePlottingIsOff) {
    start_hpgl();
    device.plottingon = 0;
    setcolorplot(2);
    lineplot(1, 2, 3, 4);
    outtextxyplot(1, 2, "x");
    init_plot_devices();
    EXPECT_EQ(hpgl(), "");
}

TEST_F(DeviceTest, PenCacheWritesOnlyChangesAndRestartsWithEachInitialisation) {
    start_hpgl();
    setcolorplot(2);
    setcolorplot(2);
    EXPECT_EQ(hpgl(), "SP3;");
    EXPECT_EQ(platform::getcolor(), 2);
    setcolorplot(5);
    setcolorplot(2);
    EXPECT_EQ(hpgl(), "SP6;SP3;");

    // A new stream without initialisation keeps the cache (no pen written).
    stop_hpgl();
    start_hpgl();
    setcolorplot(2);
    EXPECT_EQ(hpgl(), "");
    setcolorplot(4);
    EXPECT_EQ(platform::getcolor(), 4) << "the screen colour changes whatever the cache holds";

    // The preamble selects pen 1 and resets the cache, so even colour 0 (pen
    // 1) is selected again explicitly.
    init_plot_devices();
    hpgl();
    setcolorplot(0);
    setcolorplot(0);
    EXPECT_EQ(hpgl(), "SP1;");
}

TEST_F(DeviceTest, ColourZeroOnWhiteIsBlueOnScreenPenOneAndBlackInTheMetafile) {
    start_hpgl();
    start_cgm();
    colours.gbackground = 15;
    setcolorplot(0);
    EXPECT_EQ(platform::getcolor(), 1);
    EXPECT_EQ(hpgl(), "SP1;");
    metafile.cgmcoloron = 1;  // even in colour the metafile gets black
    setcolorplot(0);
    colours.gbackground = 0;
    setcolorplot(0);
    EXPECT_EQ(platform::getcolor(), 0) << "on another background colour 0 stays 0";
    auto b = body(finish_cgm());
    ASSERT_EQ(b.size(), 3u);
    for (const auto& e : b) {
        EXPECT_EQ(e.header, 0x5086);  // LINE COLOUR, 6 bytes
        EXPECT_EQ(e.word(0) | e.word(1) | e.word(2), 0);
    }
}

TEST_F(DeviceTest, FullShadingWhilePlotterColourIsOff) {
    start_hpgl();
    colours.plottercoloron = 0;
    for (int colour = 0; colour < 16; ++colour) {
        setfillstyleplot(1, colour, 0);
        EXPECT_EQ(hpgl(), "TR0;\nFT10,100;\n") << "colour " << colour;
        setfillstyleplot(0, colour, 1);
        EXPECT_EQ(hpgl(), "TR1;\nFT10,1;\n") << "colour " << colour;
    }
}

TEST_F(DeviceTest, DownwardTextIsVerticalOnScreenAndRunsDownOnPlotterAndMetafile) {
    start_hpgl();
    settextjustifyplot(0, 0);
    start_cgm();
    settextstyleplot(0, 3, 0);
    hpgl();
    platform::setcolor(14);
    outtextxyplot(300, 200, "DOWNWARD");
    EXPECT_EQ(hpgl(), "DI0.000000,-1.000000;PU300.000000,200.000000;LO11;LBDOWNWARD\x03");

    // Screen: the text is drawn as a column (taller than wide).
    int minx = 1 << 20, maxx_ = -1, miny = 1 << 20, maxy_ = -1;
    const std::uint8_t* p = platform::graphics_pixels();
    for (int y = 0; y < platform::graphics_height; ++y)
        for (int x = 0; x < platform::graphics_width; ++x)
            if (p[y * platform::graphics_width + x] == 14) {
                minx = std::min(minx, x), maxx_ = std::max(maxx_, x);
                miny = std::min(miny, y), maxy_ = std::max(maxy_, y);
            }
    ASSERT_GE(maxx_, 0) << "no text on the screen";
    EXPECT_GT(maxy_ - miny, 4 * (maxx_ - minx));

    auto b = body(finish_cgm());
    // settextstyleplot: CHARACTER HEIGHT, ORIENTATION, TEXT ALIGNMENT; then
    // the text: TEXT COLOUR, TEXT.
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[1].header, 0x5208);
    EXPECT_EQ(b[1].word(0), 1024);
    EXPECT_EQ(b[1].word(1), 0);
    EXPECT_EQ(b[1].word(2), 0);
    EXPECT_EQ(b[1].word(3), -1024);
    EXPECT_EQ(b[0].word(0), 194) << "size 0: 14 points";
    EXPECT_EQ(b[4].clss, 4);
    EXPECT_EQ(b[4].id, 4);
    EXPECT_EQ(b[4].word(0), int(300 * 10200.0 / 639 + 100));
    EXPECT_EQ(b[4].word(1), int((349 - 200) * 7600.0 / 349 + 100));
}

TEST_F(DeviceTest, PolylineOnALogarithmicAxisDrawsNothingAnywhere) {
    const float x[3] = {1, 10, 100}, y[3] = {5, 6, 7};
    start_hpgl();
    start_cgm();
    platform::setcolor(4);
    for (char mode : {'x', 'y'}) {
        device.xmode = mode == 'x' ? 'L' : 'N';
        device.ymode = mode == 'y' ? 'L' : 'N';
        polylineplot(x, y, 3);
    }
    EXPECT_EQ(hpgl(), "");
    EXPECT_EQ(pixels_not(0), 0);
    EXPECT_TRUE(body(finish_cgm()).empty());
}

TEST_F(DeviceTest, FilledAndUnfilledCircles) {
    start_cgm();
    world.yoffset = 200;  // world (100, 100) is screen (210, 100)
    const std::uint8_t* p = platform::graphics_pixels();
    auto at = [&](int x, int y) { return p[y * platform::graphics_width + x]; };
    platform::setcolor(4);
    setfillstyleplot(1, 4, 0);
    ellipseplot(100, 100, 10);
    EXPECT_EQ(at(210, 100), 4) << "filled: centre painted";

    platform::cleardevice();
    colours.gfill = 0, colours.gtransparent = 0;
    ellipseplot(100, 100, 10);
    EXPECT_EQ(at(210, 100), 0) << "outline: centre untouched";
    EXPECT_EQ(at(220, 100), 4) << "outline: rim drawn";

    auto b = body(finish_cgm());
    std::vector<cgm_element> circles;
    for (auto& e : b)
        if (e.clss == 4 && e.id == 12) circles.push_back(e);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[1].word(2), int(10 * 7600.0 / 349)) << "radius in VDC";
    EXPECT_EQ(circles[1].word(0), int(210 * 10200.0 / 639 + 100));
    EXPECT_EQ(circles[1].word(1), int((349 - 100) * 7600.0 / 349 + 100));
}

TEST_F(DeviceTest, ScreenToMetafileMapsTheScreenEdges) {
    EXPECT_FLOAT_EQ(metax2(0), 100);
    EXPECT_FLOAT_EQ(metax2(world.maxx), 10300);
    EXPECT_FLOAT_EQ(metay2(world.maxy), 100);
    EXPECT_FLOAT_EQ(metay2(0), 7700);
    // The writer's world mapping composes the device transform with it.
    EXPECT_FLOAT_EQ(metax(3), metax2(2 * 3 + 10));
    EXPECT_FLOAT_EQ(metay(3), metay2(100 - 3));
}

TEST_F(DeviceTest, PlotterFileIsTextModeAndGetsTheTrailer) {
    plotteropen("out.plt");
    EXPECT_EQ(device.plottingon, 1);
    init_plot_devices();
    lineplot(1, 2, 3, 4);
    plotterclose();
    EXPECT_EQ(device.plottingon, 0);
    EXPECT_EQ(device.plotterfile, nullptr);
    auto bytes = read_file("out.plt");
    std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("\x1b"
                         "E"
                         "\x1b"
                         "&l1O"
                         "\x1b"
                         "%1B\r\nIN;",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\r\nPU1.00,2.00;PD3.00,4.00;PU;"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 6), "\x1b"
                                            "%1A"
                                            "\x1b"
                                            "E");
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

TEST_F(DeviceTest, UnopenablePlotterFileEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(plotteropen("no/such/dir/x.plt"), ::testing::ExitedWithCode(1), "");
}

TEST_F(DeviceTest, ClearFillsTheScreenWithTheBackgroundColour) {
    colours.gbackground = 7;
    platform::setcolor(3);
    platform::line(0, 0, 100, 100);
    clearxy();
    EXPECT_EQ(pixels_not(7), 0);
}

}  // namespace
}  // namespace plot_test

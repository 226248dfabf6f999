// The CGM writer, read back with the strict element walker.
#include <cmath>
#include <cstring>
#include <numeric>

#include "plot/axis.h"
#include "plot_fixture.h"

namespace plot_test {
namespace {

using namespace plot;

class CgmTest : public PlotTest {};

std::string string_param(const cgm_element& e, std::size_t from = 0) {
    std::size_t n = e.params.at(from);
    return std::string(e.params.begin() + from + 1, e.params.begin() + from + 1 + n);
}

TEST_F(CgmTest, PreambleAndTrailerHaveTheDocumentedHeaderWords) {
    start_cgm("vchh.cgm");
    auto all = finish_cgm();
    const std::uint16_t expected[] = {
        0x0029, 0x1022, 0x1050, 0x1062, 0x1082, 0x10A6, 0x10C2, 0x10E2, 0x114C, 0x117F, 0x11B2,
        0x006A, 0x2026, 0x2042, 0x2062, 0x20A2, 0x20C8, 0x20E6, 0x0080, 0x5042, 0x5062, 0x5382,
        0x5362, 0x53C2, 0x5086, 0x51E2, 0x5208, 0x5142, 0x524C, 0x00A0, 0x0040,
    };
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].header, expected[i]) << "element " << i;

    EXPECT_EQ(string_param(all[0]), "vchh.cgm");
    EXPECT_EQ(all[0].length, 9) << "count and 8 characters; the pad byte is not counted";
    auto bytes = read_file("vchh.cgm");
    EXPECT_EQ(bytes.at(11), 0) << "pad byte";
    EXPECT_EQ(all[1].offset, 12u);
    EXPECT_EQ(string_param(all[2]), "QXW CGM VER 1.0");
    EXPECT_EQ(all[9].length, 182);
    EXPECT_TRUE(all[9].long_form);
    EXPECT_EQ(all[9].word(0), 45);
    EXPECT_EQ(string_param(all[10]), "Helvetica");
    EXPECT_EQ(string_param(all[10], 10), "Tms Rmn");
    EXPECT_EQ(string_param(all[11]), "picture a");
    EXPECT_EQ(all[11].length, 10) << "odd string: no padding";
    EXPECT_EQ(all[16].word(2), 10200);
    EXPECT_EQ(all[16].word(3), 7600);
    EXPECT_EQ(all[25].word(0), 194);
    const int orientation[] = {0, 1024, 1024, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(all[26].word(i), orientation[i]);
    const int alignment[] = {1, 4, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(all[28].word(i), alignment[i]);

    // The file ends exactly after END METAFILE.
    EXPECT_EQ(all.back().offset + 2, bytes.size());
    EXPECT_EQ(metafile.cgmon, 0);
}

TEST_F(CgmTest, ShortAndLongFormsAtTheirLimits) {
    start_cgm();
    cgmtext(1, 2, std::string(23, 'a'));
    cgmtext(1, 2, std::string(24, 'b'));
    std::vector<float> x(8), y(8);
    std::iota(x.begin(), x.end(), 100.0f);
    std::iota(y.begin(), y.end(), 200.0f);
    cgmpolyline(x.data(), y.data(), 7, 0);
    cgmpolyline(x.data(), y.data(), 8, 0);
    cgmpolygon(x.data(), y.data(), 7, 0);
    cgmpolygon(x.data(), y.data(), 8, 0);
    auto b = body(finish_cgm());
    ASSERT_EQ(b.size(), 6u);
    struct {
        int clss, id, length;
        bool long_form;
    } expected[] = {{4, 4, 30, false}, {4, 4, 31, true},  {4, 1, 28, false},
                    {4, 1, 32, true},  {4, 7, 28, false}, {4, 7, 32, true}};
    // (The 24-character text has 31 parameter bytes and a pad byte.)
    for (std::size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i].clss, expected[i].clss) << i;
        EXPECT_EQ(b[i].id, expected[i].id) << i;
        EXPECT_EQ(b[i].length, expected[i].length) << i;
        EXPECT_EQ(b[i].long_form, expected[i].long_form) << i;
    }
    EXPECT_EQ(string_param(b[0], 6), std::string(23, 'a'));
    EXPECT_EQ(b[0].word(2), 1) << "final text";
    EXPECT_EQ(string_param(b[1], 6), std::string(24, 'b'));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(b[3].word(2 * i), 100 + i);
        EXPECT_EQ(b[3].word(2 * i + 1), 200 + i);
    }
}

TEST_F(CgmTest, OpenPolylineIsPatchedInPlaceAndFinishedByTheNextElement) {
    world.xscale = 1, world.xoffset = 0, world.yscale = -1, world.yoffset = world.maxy;  // world = screen, y up
    start_cgm();
    cgmmoveto(0, 0);
    cgmlineto(world.maxx, world.maxy);
    cgmtextheight(100);  // finishes the polyline
    cgmmoveto(10, 10);   // a polyline left with one point
    cgmcircle(0, 0, 5);
    cgmlineto(1, 1);  // without an open polyline: starts one
    auto all = finish_cgm();
    auto bytes = read_file(cgm_name_);
    auto b = body(all);
    ASSERT_EQ(b.size(), 5u);

    const std::size_t at = b[0].offset;
    const std::uint8_t head[] = {0x40, 0x3F, 0x00, 0x08};
    EXPECT_EQ(std::memcmp(bytes.data() + at, head, 4), 0);
    EXPECT_EQ(b[0].word(0), 100);
    EXPECT_EQ(b[0].word(1), 100);
    EXPECT_EQ(b[0].word(2), 10300);
    EXPECT_EQ(b[0].word(3), 7700);
    EXPECT_EQ(b[1].header, 0x51E2);
    EXPECT_EQ(b[2].length, 4);
    EXPECT_EQ(b[3].id, 12);
    EXPECT_EQ(b[4].length, 4);
    EXPECT_EQ(all[all.size() - 2].header, 0x00A0) << "cgmclose finishes the last polyline first";
}

TEST_F(CgmTest, ColourTableAndBlackAndWhiteOutput) {
    start_cgm();
    metafile.cgmpaper = 15;
    cgmlinecolorindex(15);
    cgmfillcolorindex(31);  // 31 mod 16 = 15
    cgmtextcolorindex(4);
    // On another screen background that colour is the paper and white is ink:
    // white curves on a blue screen must not vanish from the white page.
    metafile.cgmpaper = 1;
    cgmlinecolorindex(15);
    cgmfillcolorindex(1);
    cgmedgecolorindex(17);
    metafile.cgmcoloron = 1;
    cgmedgecolorindex(6);
    cgmlinecolorindex(-12);  // -12 mod 16 = 4
    cgmtextcolorindex(1);
    metafile.cgmcoloron = 0;
    metafile.cgmpaper = 15;
    auto b = body(finish_cgm());
    struct {
        int id, r, g, bl;
    } expected[] = {{4, 255, 255, 255},  {23, 255, 255, 255}, {14, 0, 0, 0},  {4, 0, 0, 0},   {23, 255, 255, 255},
                    {29, 255, 255, 255}, {29, 153, 102, 41},  {4, 255, 0, 0}, {14, 0, 0, 255}};
    ASSERT_EQ(b.size(), std::size(expected));
    for (std::size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i].clss, 5);
        EXPECT_EQ(b[i].id, expected[i].id) << i;
        EXPECT_EQ(b[i].word(0), expected[i].r) << i;
        EXPECT_EQ(b[i].word(1), expected[i].g) << i;
        EXPECT_EQ(b[i].word(2), expected[i].bl) << i;
    }
}

TEST_F(CgmTest, OrientationsOfTheFourDirections) {
    start_cgm();
    for (int d = 0; d < 4; ++d) cgmtextangle(90.0f * d);
    auto b = body(finish_cgm());
    const int expected[4][4] = {{0, 1024, 1024, 0}, {-1024, 0, 0, 1024}, {0, -1024, -1024, 0}, {1024, 0, 0, -1024}};
    ASSERT_EQ(b.size(), 4u);
    for (int d = 0; d < 4; ++d)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b[d].word(i), expected[d][i]) << d << " " << i;
}

TEST_F(CgmTest, VeryLongPolylinesAndPolygonsStayValid) {
    start_cgm();
    const int n = 20000;  // beyond two length words
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i) x[i] = float(i % 1000), y[i] = float(i / 1000);
    cgmpolygon(x.data(), y.data(), n, 0);
    cgmpolyline(x.data(), y.data(), n, 0);
    world.xscale = 1, world.xoffset = 0, world.yscale = -1, world.yoffset = world.maxy;
    cgmmoveto(0, 0);
    for (int i = 1; i < n; ++i) cgmlineto(float(i % 600), float(i % 300));
    auto b = body(finish_cgm());
    ASSERT_EQ(b.size(), 7u);

    // The polygon: one element in partitions, all points in order.
    EXPECT_EQ(b[0].id, 7);
    EXPECT_EQ(b[0].length, 4 * n);
    EXPECT_EQ(b[0].partitions, 3);
    for (int i : {0, 8190, 8191, 8192, 16383, 19999}) {
        EXPECT_EQ(b[0].word(2 * i), i % 1000) << i;
        EXPECT_EQ(b[0].word(2 * i + 1), i / 1000) << i;
    }
    // Both polylines: three elements each, every one a single partition and
    // starting at the last point of the one before.
    const int m = cgm_max_polyline_points;
    const int lengths[3] = {m, m, n - 2 * (m - 1)};
    for (int line : {0, 1}) {
        for (int k = 0; k < 3; ++k) {
            const cgm_element& e = b[1 + 3 * line + k];
            EXPECT_EQ(e.id, 1);
            EXPECT_EQ(e.partitions, 1);
            EXPECT_EQ(e.length, 4 * lengths[k]) << line << " " << k;
            if (k > 0) {
                const cgm_element& before = b[3 * line + k];
                EXPECT_EQ(e.word(0), before.word(2 * (m - 1)));
                EXPECT_EQ(e.word(1), before.word(2 * (m - 1) + 1));
            }
        }
    }
    EXPECT_EQ(b[3].word(2 * (lengths[2] - 1)), 19999 % 1000) << "cgmpolyline ends at the last point";
}

TEST_F(CgmTest, LongStringsAreCut) {
    start_cgm();
    cgmtext(0, 0, std::string(150, 'x'));
    cgmwriterecord(0, 3, std::string(60, 'p'));  // a picture name goes through the same path
    plot::cgmclose();
    std::string error;
    auto all = cgm_walk(read_file(cgm_name_), error);
    ASSERT_EQ(error, "");
    auto b = body(all);
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(string_param(b[0], 6).size(), 98u);
    EXPECT_EQ(string_param(b[1]).size(), 48u);
}

TEST_F(CgmTest, AMetafileThatCannotBeCreatedWritesNothing) {
    EXPECT_FALSE(cgmopen("no/such/dir/x.cgm", 15));
    EXPECT_EQ(metafile.cgmon, 0);
    cgmmoveto(1, 2);
    cgmlineto(3, 4);
    cgmtext(1, 2, "x");
    cgmclose();
    EXPECT_EQ(metafile.cgmpendown, 0);
}

TEST_F(CgmTest, AMetafileOnAFullDiskIsReportedAtTheClose) {
    ASSERT_TRUE(cgmopen("/dev/full", 15));
    for (int i = 0; i < 2000; ++i) cgmtext(1, 2, "a label of the gate-curve plot");
    EXPECT_EQ(cgmclose(), "No space left on device");
    EXPECT_EQ(metafile.cgmon, 0);
    start_cgm();
    EXPECT_EQ(cgmclose(), "");
}

TEST_F(CgmTest, AGraphThroughTheDeviceLayerIsAValidMetafile) {
    start_cgm();
    start_hpgl();
    colours.gbackground = 15;
    frame.ulx = 0.15f, frame.uly = 0.95f, frame.lrx = 0.85f, frame.lry = 0.15f;
    clearxy();
    const float v[6] = {-80, -60, -40, -20, 0, 20};
    const float inf[6] = {0.01f, 0.1f, 0.4f, 0.8f, 0.95f, 0.99f};
    const float tau[6] = {0.1f, 0.3f, 0.5f, 0.4f, 0.2f, 0.1f};
    gen_axis_scale(-80, 20, 'X', 'N', "MEMBRANE POTENTIAL (mV)");
    frame.lr = 'R';
    gen_axis_scale(0.01f, 0.99f, 'Y', 'N', "M infinity, I Na");
    markerlineplot(v, inf, 6, "mls");
    markerlineplot(v, inf, 6, "l");
    frame.lr = 'L';
    gen_axis_scale(0.1f, 0.5f, 'Y', 'N', "Tau m, I Na (ms)");
    for (int code = 0; code < 10; ++code) {
        colours.markernum = code;
        markerlineplot(v, tau, 6, "m");
    }
    float err[12];
    for (int i = 0; i < 6; ++i) err[i] = tau[i], err[6 + i] = 0.05f;
    markerlineplot(v, err, 6, "lmsew");
    linewidthplot(0.5f);
    movetoplot(-80, 0.1f);
    linetoplot(0, 0.5f);
    auto all = finish_cgm();
    EXPECT_GT(all.size(), 200u);
    EXPECT_FALSE(hpgl().empty());
}

}  // namespace
}  // namespace plot_test

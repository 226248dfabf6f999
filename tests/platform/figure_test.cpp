// Figures replayed from the display list: each kind of drawing lands where
// the screen has it, in its colour, on the 4:3 page; a picture the list
// could not keep is written from its pixels; the three files come together.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/display_list.h"
#include "platform/figure.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/video.h"
#include "tests/support/temp_folder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    rgb at(double x, double y) const {  // screen pixel coordinates, the pixel's centre
        const int px = static_cast<int>((x + 0.5) * w / graphics_width);
        const int py = static_cast<int>((y + 0.5) * h / graphics_height);
        const unsigned char* p = &rgba[(static_cast<std::size_t>(py) * w + px) * 4];
        return {p[0], p[1], p[2]};
    }
};

bool read_png(const std::string& path, image& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGBA;
    out.w = static_cast<int>(img.width);
    out.h = static_cast<int>(img.height);
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

bool same(rgb a, rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

struct Figure : ::testing::Test {
    test_support::temp_folder folder{"figure_test"};
    fs::path dir = folder.path();
    void SetUp() override {
        int d = DETECT, m = 0;
        initgraph(d, m, "");
    }
    void TearDown() override { closegraph(); }
    image figure(figure_style style = figure_style::screen) {
        std::string error;
        EXPECT_TRUE(write_figure((dir / "f").string(), style, error)) << error;
        image img;
        EXPECT_TRUE(read_png((dir / "f.png").string(), img));
        return img;
    }
};

TEST_F(Figure, EachKindLandsWhereTheScreenHasIt) {
    struct kind_case {
        const char* name;
        std::function<void()> draw;
        double inside_x, inside_y;    // a pixel the shape covers
        double outside_x, outside_y;  // one it leaves alone
        int colour;
    };
    const kind_case cases[] = {
        {"bar",
         [] {
             setfillstyle(SOLID_FILL, 4);
             bar(100, 100, 200, 150);
         },
         150, 125, 150, 160, 4},
        {"filled ellipse",
         [] {
             setfillstyle(SOLID_FILL, 2);
             setcolor(2);
             fillellipse(320, 175, 60, 40);
         },
         320, 175, 320, 225, 2},
        {"filled polygon",
         [] {
             const int tri[] = {400, 300, 600, 300, 500, 200};
             setfillstyle(SOLID_FILL, 5);
             setcolor(5);
             fillpoly(3, tri);
         },
         500, 280, 420, 210, 5},
        {"thick line",
         [] {
             setcolor(14);
             setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
             line(50, 300, 250, 300);
         },
         150, 300, 150, 306, 14},
        {"cell blank", [] { bios_blank_window(2, 10, 3, 20, 3); }, 15 * 8, 2 * 14 + 7, 15 * 8, 5 * 14, 3},
        {"pixel run",
         [] {
             for (int x = 10; x < 90; ++x) put_pixel_op(x, 20, 9, op_replace);
         },
         50, 20, 50, 24, 9},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        cleardevice();
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        c.draw();
        ASSERT_TRUE(display_list_complete());
        const image img = figure();
        ASSERT_EQ(img.w, static_cast<int>(figure_width_points) * figure_png_scale);
        ASSERT_EQ(img.h, static_cast<int>(figure_height_points) * figure_png_scale);
        EXPECT_TRUE(same(img.at(c.inside_x, c.inside_y), pc_colours[c.colour]));
        EXPECT_TRUE(same(img.at(c.outside_x, c.outside_y), pc_colours[0]));
        // The screen agrees.
        EXPECT_EQ(getpixel(static_cast<int>(c.inside_x), static_cast<int>(c.inside_y)), c.colour);
    }
}

TEST_F(Figure, APictureTheListCouldNotKeepIsWrittenFromItsPixels) {
    // More lines that do not join than the list keeps, then a mark drawn after.
    for (std::size_t i = 0; i < display_list_capacity / sizeof(draw_op) + 10; ++i) {
        setcolor(1 + static_cast<int>(i % 2));
        line(static_cast<int>(i % 600), 0, static_cast<int>(i % 600), 10);
    }
    setfillstyle(SOLID_FILL, 12);
    bar(300, 200, 340, 240);
    ASSERT_FALSE(display_list_complete());
    const image img = figure();
    EXPECT_TRUE(same(img.at(320, 220), pc_colours[12]));
    EXPECT_TRUE(same(img.at(320, 100), pc_colours[0]));
}

TEST_F(Figure, ThePrintStyleTurnsTheBackgroundWhite) {
    setfillstyle(SOLID_FILL, 1);
    bar(0, 0, getmaxx(), getmaxy());  // a blue background, as the programs paint it
    setfillstyle(SOLID_FILL, 14);
    bar(100, 100, 200, 200);
    const image img = figure(figure_style::print);
    EXPECT_TRUE(same(img.at(50, 50), rgb{255, 255, 255}));
    const rgb yellow = img.at(150, 150);
    EXPECT_LT(yellow.r + yellow.g + yellow.b, 450);  // the light colour darkened for paper
}

TEST_F(Figure, TheThreeFilesComeTogetherOrNotAtAll) {
    std::string error;
    ASSERT_TRUE(write_figure((dir / "a").string(), figure_style::screen, error)) << error;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.pdf", "a.png", "a.svg"}));
    EXPECT_FALSE(write_figure((dir / "missing/b").string(), figure_style::screen, error));
    EXPECT_NE(error.find("missing/b"), std::string::npos) << error;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    EXPECT_EQ(figure_files("x"), (std::vector<std::string>{"x.svg", "x.pdf", "x.png"}));
}

}  // namespace

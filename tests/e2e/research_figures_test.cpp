// Figures: each final screen written as SVG, PDF and PNG looks like the
// screen itself when a browser, librsvg and poppler render it, and its labels
// are text.
#include "research_workspace.h"

namespace research_e2e {

namespace {

using Figures = Workspace;

// The image scaled (box filter) to 160 x 120 RGB bytes, through ImageMagick.
std::string coarse_rgb(Workspace& w, const std::string& png) {
    EXPECT_EQ(w.sh("convert " + png + " -alpha off -filter Box -resize 160x120! -depth 8 rgb:" + png + ".rgb"), 0)
        << w.err;
    return slurp(w.dir / (png + ".rgb"));
}

struct difference {
    double mean = 1e9;  // mean absolute difference per channel, 0..255
    double cells = 1;   // share of the 160 x 120 cells differing by more than 48 in a channel
};

difference compare(const std::string& a, const std::string& b) {
    difference d;
    if (a.size() != b.size() || a.empty()) return d;
    double sum = 0;
    std::size_t far = 0;
    for (std::size_t i = 0; i < a.size(); i += 3) {
        int worst = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const int diff = std::abs(static_cast<int>(static_cast<unsigned char>(a[i + k])) -
                                      static_cast<int>(static_cast<unsigned char>(b[i + k])));
            sum += diff;
            worst = std::max(worst, diff);
        }
        far += worst > 48;
    }
    d.mean = sum / static_cast<double>(a.size());
    d.cells = static_cast<double>(far) / static_cast<double>(a.size() / 3);
    return d;
}

struct figure_case {
    const char* name;
    const char* batch;  // writes f.svg, f.pdf, f.png
    const char* keys;   // the same run from the keyboard, its final screen as screen.png
    const char* label;  // a text of the screen that the PDF holds as text
};

const figure_case figure_cases[] = {
    {"ZELTRO run screen", "$ZELTRO --run nafamily --figure f",
     "printf 'F10 @shot screen.png Enter Esc' | $ZELTRO --ui=headless nafamily", "Sodium current activation family"},
    {"ZELTRO gate curves",
     "$ZELTRO --run mnacurve --figure g && mv g-gates.svg f.svg && mv g-gates.pdf f.pdf && mv g-gates.png f.png",
     "printf 'F10 Enter @shot screen.png Enter Esc' | $ZELTRO --ui=headless mnacurve", ""},
    {"MIRVAN stacked plot", "$MIRVAN --run tonic --figure f",
     "printf 'F10 @shot screen.png Enter Esc' | $MIRVAN --ui=headless tonic", "Tonic firing under a 0.5 nA step"},
};

TEST_F(Figures, EachRendererShowsTheScreen) {
    const bool chromium = sh("command -v chromium") == 0;
    for (const figure_case& c : figure_cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"f.svg", "f.pdf", "f.png", "screen.png", "zeltro.ser"}) fs::remove(dir / f);
        ASSERT_EQ(sh(c.batch), 0) << err;
        fs::remove(dir / "zeltro.ser");  // the keyboard run numbers its output alike
        sh(c.keys);
        ASSERT_TRUE(fs::exists(dir / "screen.png")) << err;
        ASSERT_EQ(sh("convert screen.png -filter Box -resize 640x480! screen43.png"), 0);
        const std::string screen = coarse_rgb(*this, "screen43.png");

        std::vector<std::pair<std::string, std::string>> renders = {{"cairo PNG", "f.png"}};
        ASSERT_EQ(sh("rsvg-convert -w 640 -h 480 f.svg -o svg.png"), 0) << err;
        renders.push_back({"librsvg", "svg.png"});
        ASSERT_EQ(sh("pdftoppm -png -singlefile -scale-to-x 640 -scale-to-y 480 f.pdf pdf"), 0) << err;
        renders.push_back({"poppler", "pdf.png"});
        if (chromium) {
            std::ofstream(dir / "f.html")
                << "<html><body style=\"margin:0\"><img src=\"f.svg\" width=\"640\" height=\"480\" "
                   "style=\"display:block\"></body></html>\n";
            ASSERT_EQ(sh("chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=640,480 "
                         "--screenshot=\"$PWD/chrome.png\" f.html"),
                      0)
                << err;
            renders.push_back({"chromium", "chrome.png"});
        }
        for (const auto& [renderer, png] : renders) {
            const difference d = compare(screen, coarse_rgb(*this, png));
            EXPECT_LT(d.mean, 8.0) << renderer;
            EXPECT_LT(d.cells, 0.09) << renderer;
        }
        if (*c.label) {
            ASSERT_EQ(sh("pdftotext f.pdf -"), 0) << err;
            EXPECT_NE(out.find(c.label), std::string::npos) << out;
        }
    }
    if (!chromium) GTEST_SKIP() << "chromium is not installed: the browser rendering was not checked";
}

TEST_F(Figures, ThePrintStyleIsDarkOnWhite) {
    ASSERT_EQ(sh("$MIRVAN --run tonic --figure p --figure-style print"), 0) << err;
    ASSERT_EQ(sh("convert p.png -alpha off -depth 8 rgb:p.rgb"), 0) << err;
    const std::string rgb = slurp(dir / "p.rgb");
    ASSERT_FALSE(rgb.empty());
    std::size_t white = 0, dark = 0, screen_colours = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = static_cast<unsigned char>(rgb[i]), g = static_cast<unsigned char>(rgb[i + 1]),
                  b = static_cast<unsigned char>(rgb[i + 2]);
        white += r == 255 && g == 255 && b == 255;
        dark += r + g + b < 450;
        // The screen's blue background and its yellow potential trace.
        screen_colours += (r == 0 && g == 0 && b == 0xAA) || (r == 255 && g == 255 && b == 0x55);
    }
    const std::size_t pixels = rgb.size() / 3;
    EXPECT_GT(white, pixels * 6 / 10);
    EXPECT_GT(dark, pixels / 100);
    EXPECT_EQ(screen_colours, 0u);
}

TEST_F(Figures, F12WritesTheCurrentPictureAndLeavesItAsItWas) {
    for (const char* program : {"$MIRVAN", "$ZELTRO"}) {
        SCOPED_TRACE(program);
        for (const char* f : {"fig001.svg", "fig001.pdf", "fig001.png"}) fs::remove(dir / f);
        const std::string base = std::string(program) == "$MIRVAN" ? "tonic" : "nafamily";
        ASSERT_EQ(sh("printf 'F10 @shot before.png F12 @shot after.png Enter Esc' | " + std::string(program) +
                     " --ui=headless " + base),
                  0)
            << err;
        EXPECT_NE(err.find("Figure written: fig001.svg, fig001.pdf, fig001.png"), std::string::npos) << err;
        for (const char* f : {"fig001.svg", "fig001.pdf", "fig001.png"}) EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
        EXPECT_EQ(slurp(dir / "before.png"), slurp(dir / "after.png"));
    }
}

TEST_F(Figures, AFigureThatCannotBeWrittenIsAFaultAndLeavesNothing) {
    ASSERT_EQ(sh("$MIRVAN --run tonic --figure no/such/folder/f --out o"), 1);
    EXPECT_NE(err.find("no/such/folder/f"), std::string::npos) << err;
    EXPECT_TRUE(snapshot("o").empty());
}

}  // namespace

}  // namespace research_e2e

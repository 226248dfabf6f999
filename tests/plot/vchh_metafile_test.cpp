// The gate-curve metafile that the built voltage-clamp program writes, read
// back with the strict checker: valid element by element, its texts and
// markers inside the picture.
#include <algorithm>

#include "cgm_walker.h"
#include "tests/e2e/zeltro_harness.h"

namespace zeltro_e2e {
namespace {

using plot_test::cgm_check;
using plot_test::cgm_texts;
using plot_test::cgm_walk;
using plot_test::read_file;

struct metafile_case {
    const char* name;
    int gate, sweeps;
    std::vector<const char*> texts;
};

TEST_F(Zeltro, GateCurveMetafileIsStrictlyValid) {
    // One potential per sweep from -80 mV in steps of 10 mV, HP-GL copy on;
    // the harness's colours: curves 14 and 15 on background 1.
    const metafile_case cases[] = {
        {"mNa, 12 sweeps", 1, 12, {"MEMBRANE POTENTIAL (mV)", "M infinity, I Na", "Tau m, I Na (ms)", "-80", "30"}},
        {"hNa, 12 sweeps", 2, 12, {"H infinity, I Na", "Tau h, I Na (ms)"}},
        {"mNa, a single sweep", 1, 1, {"M infinity, I Na"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "vchh.cgm");
        write("param.vc", parameter_file(c.name, {{0, 100}, {5, 1}, {22, 3}, {26, float(c.gate)}},
                                         {20, 0, -80, 10, 0, 0, 0, 0, float(c.sweeps)}));
        ASSERT_EQ(run("F10 Enter Enter Esc"), 0) << output;
        std::string error;
        auto elements = cgm_walk(read_file((dir / "vchh.cgm").string()), error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(cgm_check(elements), "");

        // The steady state and the time constant each with one marker per sweep.
        auto circles = std::count_if(elements.begin(), elements.end(),
                                     [](const auto& e) { return e.clss == 4 && e.id == 12; });
        EXPECT_EQ(circles, 2 * c.sweeps);

        auto texts = cgm_texts(elements);
        for (const char* title : c.texts)
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.text == title; }))
                << title;
        // Nothing is drawn in the background colour, so every line, edge and
        // text is black on the white page, the white curves (colour 15 on the
        // blue screen) included.
        for (const auto& e : elements) {
            if (e.clss == 5 && (e.id == 4 || e.id == 14 || e.id == 29)) {
                EXPECT_EQ(e.word(0) | e.word(1) | e.word(2), 0) << "colour element at " << e.offset;
            }
        }
        // Everything the picture holds lies inside the VDC extent.
        for (const auto& t : texts) EXPECT_TRUE(t.x >= 0 && t.x <= 10200 && t.y >= 0 && t.y <= 7600) << t.text;
        for (const auto& e : elements) {
            if (e.clss != 4 || (e.id != 1 && e.id != 7 && e.id != 12)) continue;
            std::size_t coordinates = e.id == 12 ? 2 : e.params.size() / 2;
            for (std::size_t i = 0; i < coordinates; ++i) {
                int v = e.word(i);
                int limit = i % 2 ? 7600 : 10200;
                EXPECT_TRUE(v >= 0 && v <= limit) << "element at " << e.offset << " value " << i;
            }
        }
    }
}

}  // namespace
}  // namespace zeltro_e2e

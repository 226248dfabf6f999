// The strict metafile checker itself: a valid metafile from the writer, each
// case breaking it in one way that a reader would trip over.
#include <functional>

#include "plot_fixture.h"

namespace plot_test {
namespace {

using bytes_t = std::vector<std::uint8_t>;

// One element in the short form, with its pad byte when len is odd.
bytes_t element(int clss, int id, const bytes_t& params, int len = -1) {
    if (len < 0) len = static_cast<int>(params.size());
    std::uint16_t h = static_cast<std::uint16_t>((clss << 12) | (id << 5) | len);
    bytes_t out{static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h & 0xFF)};
    out.insert(out.end(), params.begin(), params.end());
    if (params.size() % 2) out.push_back(0);
    return out;
}

class CgmChecker : public PlotTest {
public:
    // A valid metafile with one short line, and where its elements start.
    void SetUp() override {
        PlotTest::SetUp();
        start_cgm();
        const float x[2] = {100, 200}, y[2] = {300, 400};
        plot::cgmpolyline(x, y, 2, 0);
        plot::cgmclose();
        std::string error;
        elements_ = cgm_walk(read_file(cgm_name_), error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(cgm_check(elements_), "");
        bytes_ = read_file(cgm_name_);
    }
    // Offset of element i; from the end for i < 0.
    std::size_t offset(int i) const {
        return elements_[i < 0 ? elements_.size() + i : static_cast<std::size_t>(i)].offset;
    }
    void insert(std::size_t at, const bytes_t& b) { bytes_.insert(bytes_.begin() + at, b.begin(), b.end()); }

    std::vector<cgm_element> elements_;
    bytes_t bytes_;
};

TEST_F(CgmChecker, FindsEachKindOfFault) {
    struct fault {
        const char* name;
        std::function<void(CgmChecker&)> edit;
        const char* expected;  // part of the message
    };
    const fault faults[] = {
        {"pad byte counted in the length",
         [](CgmChecker& t) {
             // BEGIN METAFILE "test.cgm": 9 bytes; claim 10.
             t.bytes_[1] = static_cast<std::uint8_t>((t.bytes_[1] & 0xE0) | 10);
         },
         "left over"},
        {"pad byte not zero", [](CgmChecker& t) { t.bytes_[11] = 'x'; }, "pad byte"},
        {"odd partition before the last",
         [](CgmChecker& t) {
             bytes_t p(40, 0);
             bytes_t e{0x40, 0x3F, 0x80, 0x03, 0, 0, 0, 0x00, 0x25};  // 3 bytes, then 37
             e.insert(e.end(), p.begin(), p.begin() + 37);
             e.push_back(0);
             t.insert(t.offset(-2), e);
         },
         "odd length"},
        {"class and identifier of no element",
         [](CgmChecker& t) {
             t.insert(t.offset(-2), element(4, 40, {0, 0}));
         },
         "not an element"},
        {"element not declared in the list",
         [](CgmChecker& t) {
             t.insert(t.offset(-2), element(4, 3, {0, 1, 0, 2}));
         },
         "not declared"},
        {"direct colour of two components",
         [](CgmChecker& t) {
             t.insert(t.offset(-2), element(5, 4, {0, 0, 0, 0}));
         },
         "too short"},
        {"colour component beyond the extent",
         [](CgmChecker& t) {
             t.insert(t.offset(-2), element(5, 4, {0, 0, 1, 0, 0, 0}));
         },
         "EXTENT"},
        {"text alignment out of range",
         [](CgmChecker& t) {
             t.insert(t.offset(-2), element(5, 18, {0, 1, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}));
         },
         "vertical TEXT ALIGNMENT"},
        {"string longer than its element",
         [](CgmChecker& t) {
             t.insert(t.offset(-2), element(4, 4, {0, 0, 0, 0, 0, 1, 9, 'a'}));
         },
         "string runs past"},
        {"primitive in the picture descriptor",
         [](CgmChecker& t) {
             t.insert(t.offset(18), element(4, 12, {0, 0, 0, 0, 0, 1}));
         },
         "picture descriptor"},
        {"picture descriptor element in the body",
         [](CgmChecker& t) {
             t.insert(t.offset(-2), element(2, 2, {0, 1}));
         },
         "picture body"},
        {"no END METAFILE", [](CgmChecker& t) { t.bytes_.resize(t.offset(-1)); }, "END METAFILE"},
        {"a byte after END METAFILE", [](CgmChecker& t) { t.bytes_.push_back(0); }, "single byte"},
        {"parameters cut off by the end of the file", [](CgmChecker& t) { t.bytes_.resize(t.offset(-3) + 6); },
         "past the end"},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.name);
        bytes_t saved = bytes_;
        f.edit(*this);
        std::string error;
        auto elements = cgm_walk(bytes_, error);
        if (error.empty()) error = cgm_check(elements);
        EXPECT_NE(error.find(f.expected), std::string::npos) << error;
        bytes_ = saved;
    }
}

}  // namespace
}  // namespace plot_test

// The display list: what each drawing call records, the merging that keeps
// a long run small, exclusive-or cancellation, clears, and the size bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/display_list.h"
#include "platform/graphics.h"
#include "platform/video.h"

using namespace platform;

namespace {

class DisplayList : public ::testing::Test {
protected:
    void SetUp() override {
        int d = DETECT, m = 0;
        initgraph(d, m, "");
    }
    void TearDown() override { closegraph(); }
    static std::vector<draw_kind> kinds() {
        std::vector<draw_kind> k;
        for (const draw_op& op : display_ops()) k.push_back(op.kind);
        return k;
    }
};

TEST_F(DisplayList, EachCallRecordsOneOperationWithItsAttributes) {
    setcolor(4);
    setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
    line(10, 20, 30, 40);
    setfillstyle(SOLID_FILL, 2);
    bar(50, 60, 70, 80);
    const int tri[] = {100, 100, 150, 100, 120, 140};
    fillpoly(3, tri);
    drawpoly(3, tri);
    rectangle(1, 2, 3, 4);
    ellipse(300, 200, 0, 90, 40, 20);
    fillellipse(400, 200, 10, 5);
    circle(500, 100, 48);
    settextstyle(DEFAULT_FONT, VERT_DIR, 2);
    settextjustify(CENTER_TEXT, BOTTOM_TEXT);
    outtextxy(320, 175, "mV");
    putpixel(5, 6, 9);
    const std::vector<draw_kind> expected = {draw_kind::polyline,       draw_kind::bar,       draw_kind::polygon,
                                             draw_kind::polyline,       draw_kind::rectangle, draw_kind::arc,
                                             draw_kind::filled_ellipse, draw_kind::arc,       draw_kind::text,
                                             draw_kind::pixel_run};
    ASSERT_EQ(kinds(), expected);
    const auto ops = display_ops();
    EXPECT_EQ(ops[0].colour, 4);
    EXPECT_EQ(ops[0].line_style, DASHED_LINE);
    EXPECT_EQ(ops[0].thickness, THICK_WIDTH);
    ASSERT_EQ(display_points(ops[0]).size(), 2u);
    EXPECT_EQ(display_points(ops[0])[1].x, 30);
    EXPECT_EQ(ops[1].fill, 2);
    EXPECT_EQ(display_points(ops[2]).size(), 3u);  // the fill's outline is part of the polygon
    EXPECT_EQ(ops[5].start_angle, 0);
    EXPECT_EQ(ops[5].end_angle, 90);
    EXPECT_EQ(ops[7].y2, 35);  // the circle's vertical radius on tall pixels
    EXPECT_EQ(display_text(ops[8]), "mV");
    EXPECT_EQ(ops[8].text_direction, VERT_DIR);
    EXPECT_EQ(ops[8].text_size, 2);
    EXPECT_EQ(ops[8].text_horizontal, CENTER_TEXT);
    EXPECT_EQ(ops[8].text_vertical, BOTTOM_TEXT);
    EXPECT_EQ(ops[9].colour, 9);
    EXPECT_TRUE(display_list_complete());
}

TEST_F(DisplayList, ATraceDrawnASegmentPerStepIsOnePolyline) {
    moveto(0, 100);
    for (int i = 1; i <= 100000; ++i) lineto(i % 640, 100 + i % 7);
    ASSERT_EQ(display_ops().size(), 1u);
    EXPECT_EQ(display_points(display_ops()[0]).size(), 100001u);
    // line() calls that join up merge the same way; a change of colour starts anew.
    line(0, 0, 10, 10);
    line(10, 10, 20, 0);
    setcolor(3);
    line(20, 0, 30, 10);
    ASSERT_EQ(display_ops().size(), 3u);
    EXPECT_EQ(display_points(display_ops()[1]).size(), 3u);
}

TEST_F(DisplayList, TwoTracesDrawnInTurnsAreTwoPolylines) {
    // A potential and a current trace, a segment of each per step.
    for (int i = 0; i < 1000; ++i) {
        setcolor(11);
        line(i % 600, 50, i % 600 + 1, 50);
        setcolor(14);
        line(i % 600, 200 + i % 3, i % 600 + 1, 200 + (i + 1) % 3);
    }
    ASSERT_EQ(display_ops().size(), 4u);  // each trace wraps at x = 600 once
    EXPECT_EQ(display_points(display_ops()[0]).size(), 601u);
    EXPECT_EQ(display_ops()[0].colour, 11);
    EXPECT_EQ(display_ops()[1].colour, 14);
}

TEST_F(DisplayList, ALineContinuesOnlyAPolylineOfItsOwnStyle) {
    // A line from where the last one ended, after a change of one attribute.
    const struct {
        const char* change;
        void (*apply)();
        bool continues;
    } cases[] = {
        {"nothing", [] {}, true},
        {"the fill colour", [] { setfillstyle(SOLID_FILL, 9); }, true},
        {"the text style", [] { settextstyle(DEFAULT_FONT, VERT_DIR, 3); }, true},
        {"the colour", [] { setcolor(5); }, false},
        {"the line style", [] { setlinestyle(DOTTED_LINE, 0, NORM_WIDTH); }, false},
        {"a user pattern of all pixels", [] { setlinestyle(USERBIT_LINE, 0xFFFF, NORM_WIDTH); }, false},
        {"a user pattern", [] { setlinestyle(USERBIT_LINE, 0xFF00, NORM_WIDTH); }, false},
        {"the thickness", [] { setlinestyle(SOLID_LINE, 0, THICK_WIDTH); }, false},
        {"the write mode", [] { setwritemode(XOR_PUT); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        cleardevice();
        setcolor(12);
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        setwritemode(COPY_PUT);
        setfillstyle(SOLID_FILL, 1);
        line(10, 10, 20, 15);
        line(20, 15, 30, 10);
        c.apply();
        line(30, 10, 40, 15);
        const auto ops = display_ops();
        ASSERT_EQ(ops.size(), c.continues ? 1u : 2u);
        EXPECT_EQ(display_points(ops[0]).size(), c.continues ? 4u : 3u);
        EXPECT_EQ(display_points(ops.back()).back().x, 40);
        for (const draw_op& op : ops) {  // each polyline's last point at hand
            EXPECT_EQ(op.x2, display_points(op).back().x);
            EXPECT_EQ(op.y2, display_points(op).back().y);
        }
    }
    setwritemode(COPY_PUT);
}

TEST_F(DisplayList, ExclusiveOrDrawnTwiceCancels) {
    struct step {
        const char* name;
        void (*draw)();
    };
    const step cases[] = {
        {"xor line",
         [] {
             setwritemode(XOR_PUT);
             line(10, 10, 100, 50);
             setwritemode(COPY_PUT);
         }},
        {"xor pixels",
         [] {
             for (int y = 0; y < 14; ++y)
                 for (int x = 16; x < 24; ++x) put_pixel_op(x, y, 15, op_xor);
         }},
        {"xor rectangle",
         [] {
             setwritemode(XOR_PUT);
             rectangle(5, 5, 50, 50);
             setwritemode(COPY_PUT);
         }},
    };
    for (const step& c : cases) {
        SCOPED_TRACE(c.name);
        cleardevice();
        line(0, 300, 600, 300);
        c.draw();
        EXPECT_GT(display_ops().size(), 1u);
        c.draw();
        EXPECT_EQ(display_ops().size(), 1u);
        EXPECT_EQ(display_ops()[0].kind, draw_kind::polyline);
    }
}

TEST_F(DisplayList, ClearsAndOpaqueFullScreenFillsDropThePicture) {
    struct clearing {
        const char* name;
        void (*clear)();
    };
    const clearing cases[] = {
        {"cleardevice", [] { cleardevice(); }},
        {"initgraph",
         [] {
             int d = DETECT, m = 0;
             initgraph(d, m, "");
         }},
        {"video mode", [] { set_video_mode(mode_ega_graphics); }},
        {"full-screen bar",
         [] {
             setfillstyle(SOLID_FILL, 1);
             bar(0, 0, getmaxx(), getmaxy());
         }},
        {"full-screen blank", [] { bios_blank_window(0, 0, 24, 79, 1); }},
    };
    for (const clearing& c : cases) {
        SCOPED_TRACE(c.name);
        line(1, 1, 50, 50);
        outtextxy(10, 10, "x");
        c.clear();
        EXPECT_LE(display_ops().size(), 1u);
        for (const draw_op& op : display_ops())
            EXPECT_TRUE(op.kind == draw_kind::bar || op.kind == draw_kind::cell_blank);
    }
}

TEST_F(DisplayList, BiosCharactersOnACellBackgroundAreOneOpaqueTextRun) {
    // The text toolkit writes each character as a blanked cell and the glyph
    // by exclusive or of foreground and background.
    const std::string label = "Vm";
    const int fore = 14, back = 1, row = 3, column = 10;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const int col = column + static_cast<int>(i);
        bios_blank_window(row, col, row, col, back);
        set_cursor_position(col, row);
        bios_write_char(static_cast<std::uint8_t>(label[i]), static_cast<std::uint8_t>(((fore ^ back) & 0x7F) | 0x80));
    }
    ASSERT_EQ(display_ops().size(), 1u);
    const draw_op& op = display_ops()[0];
    EXPECT_EQ(op.kind, draw_kind::cell_text);
    EXPECT_EQ(op.mode, cell_text_opaque);
    EXPECT_EQ(op.colour, fore);
    EXPECT_EQ(op.fill, back);
    EXPECT_EQ(op.x, column);
    EXPECT_EQ(op.y, row);
    EXPECT_EQ(display_text(op), label);
}

TEST_F(DisplayList, PastItsBoundTheListSaysThePictureIsOnlyPixels) {
    // Distinct lines that cannot merge, until the bound is passed.
    const std::size_t n = display_list_capacity / sizeof(draw_op) + 10;
    for (std::size_t i = 0; i < n; ++i) {
        setcolor(static_cast<int>(i & 15));
        line(static_cast<int>(i % 640), 0, 0, 349);
    }
    EXPECT_FALSE(display_list_complete());
    EXPECT_LE(display_list_bytes(), display_list_capacity);
    cleardevice();
    EXPECT_TRUE(display_list_complete());
    EXPECT_EQ(display_ops().size(), 0u);
}

// The list as text: every operation with its attributes, points and
// characters.
std::string listed() {
    std::string out;
    for (const draw_op& op : display_ops()) {
        for (const int v :
             {int(op.kind), int(op.colour), int(op.fill), int(op.line_style), int(op.thickness), int(op.mode),
              int(op.line_pattern), int(op.text_direction), int(op.text_size), int(op.text_horizontal),
              int(op.text_vertical), op.x, op.y, op.x2, op.y2, op.start_angle, op.end_angle})
            out += std::to_string(v) + " ";
        for (const draw_point& p : display_points(op)) out += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
        out += "'" + std::string(display_text(op)) + "'\n";
    }
    return out;
}

// Drawing calls of every kind, with the list read after each when `read`
// is given (so that each is recorded at once) and its state after each
// step appended to `read`.
void draw_mixed_picture(std::vector<std::string>* read) {
    const auto step = [&] {
        if (read) read->push_back(listed());
    };
    const coloured_line traces[] = {{20, 100, 20, 104, 14}, {20, 200, 20, 190, 15}, {20, 104, 21, 105, 14},
                                    {20, 190, 21, 189, 15}, {21, 105, 21, 101, 14}, {21, 189, 21, 195, 15},
                                    {21, 101, 22, 101, 14}, {21, 195, 22, 196, 15}};
    draw_lines(traces, 4);
    step();
    draw_lines(traces + 4, 4);
    step();
    setcolor(12);
    setlinestyle(DASHED_LINE, 0, NORM_WIDTH);
    line(0, 50, 600, 50);
    draw_lines(traces, 2);  // dashed: drawn as line() draws it
    step();
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    outtextxy(100, 300, "-1.2 nA");
    draw_lines(traces + 2, 6);
    step();
    setwritemode(XOR_PUT);
    line(5, 5, 80, 40);
    line(5, 5, 80, 40);  // cancels
    setwritemode(COPY_PUT);
    putpixel(7, 8, 3);
    putpixel(8, 8, 3);
    setfillstyle(SOLID_FILL, 2);
    bar(300, 10, 320, 30);
    step();
    const int tri[] = {400, 100, 450, 100, 420, 140};
    fillpoly(3, tri);
    draw_lines(traces, 8);
    step();
}

// Graphics started afresh, every attribute as at the start.
void restart_graphics() {
    closegraph();
    int d = DETECT, m = 0;
    initgraph(d, m, "");
}

TEST_F(DisplayList, CallsRecordTheSameWhetherTheListIsReadAfterEachOrAtTheEnd) {
    std::vector<std::string> read_after_each;
    draw_mixed_picture(&read_after_each);
    const std::string recorded_at_once = listed();
    EXPECT_EQ(recorded_at_once, read_after_each.back());
    restart_graphics();
    draw_mixed_picture(nullptr);
    EXPECT_EQ(listed(), recorded_at_once);
    // A full-screen fill drops everything, also what was not recorded yet.
    restart_graphics();
    draw_mixed_picture(nullptr);
    setfillstyle(SOLID_FILL, 1);
    bar(0, 0, 639, 349);
    ASSERT_EQ(display_ops().size(), 1u);
    EXPECT_EQ(display_ops()[0].kind, draw_kind::bar);
}

// Columns of a run's traces, mostly a chain one pixel column after another
// with a few of everything that leaves the usual path: ends off the screen,
// a column that goes left or skips columns, one drawn again, both traces on
// the same pixels, columns without runs.
std::vector<trace_column> awkward_columns(unsigned seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<trace_column> columns;
    int x = 5, v = 100, i = 200;
    for (int k = 0; k < 900; ++k) {
        trace_column c{};
        c.x = x;
        c.held = pick(0, 5) != 0;
        const int v_next = std::clamp(v + pick(-1, 1), 0, 349), i_next = std::clamp(i + pick(-6, 6), -3, 352);
        c.v_lo = std::min(v, v_next), c.v_hi = std::max(v, v_next);
        c.i_lo = std::min(i, i_next) - pick(0, 3), c.i_hi = std::max(i, i_next);
        c.v_end = v, c.i_end = i_next;
        c.x_next = x + 1;
        c.v_next = v_next, c.i_next = i + pick(-2, 2);
        switch (pick(0, 40)) {
        case 0:
            c.x_next = x - pick(1, 3);
            break;  // leftwards
        case 1:
            c.x_next = x + pick(2, 9);
            break;  // columns skipped
        case 2:
            c.i_next = pick(-5, -1);
            break;  // off the top
        case 3:
            c.x_next = 640;
            break;  // off the right
        case 4:
            if (!columns.empty()) c = columns.back();
            break;  // again
        case 5:     // the current's lines on the potential's
            c.i_lo = c.v_lo, c.i_hi = c.v_hi, c.i_end = c.v_end, c.i_next = c.v_next;
            break;
        default:
            break;
        }
        columns.push_back(c);
        x = std::clamp(c.x_next, 0, 639);
        v = v_next, i = std::clamp(c.i_next, 0, 349);
        if (x >= 630) x = 5;
    }
    return columns;
}

// The columns drawn in batches of varying size, with other lines drawn
// between some batches, one of them again the last one drawn.
void draw_columns(const std::vector<trace_column>& columns, int v_colour, int i_colour) {
    std::size_t k = 0, batch = 1;
    while (k < columns.size()) {
        const std::size_t n = std::min(columns.size() - k, batch);
        draw_trace_columns(columns.data() + k, n, v_colour, i_colour);
        k += n;
        batch = batch * 7 % 97 + 1;
        if (batch % 5 == 0) {
            setcolor(i_colour);
            const trace_column& c = columns[k - 1];
            line(c.x, c.i_end, c.x_next, c.i_next);
        }
    }
}

TEST_F(DisplayList, TraceColumnsDrawAndRecordAsTheirLinesDo) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        for (const auto& [v_colour, i_colour] : {std::pair{14, 15}, std::pair{11, 11}, std::pair{30, 2}}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", colours " + std::to_string(v_colour) + " " +
                         std::to_string(i_colour));
            const std::vector<trace_column> columns = awkward_columns(seed);
            restart_graphics();
            const std::uint64_t writes_before = screen_writes();
            draw_columns(columns, v_colour, i_colour);
            const std::vector<std::uint8_t> pixels(graphics_pixels(),
                                                   graphics_pixels() + graphics_width * graphics_height);
            const std::uint64_t writes = screen_writes() - writes_before;
            const int colour_after = getcolor();
            const std::string picture = listed();
            // The reference: every line handed to line() in turn.
            restart_graphics();
            const std::uint64_t reference_before = screen_writes();
            draw_lines_one_by_one(true);
            draw_columns(columns, v_colour, i_colour);
            draw_lines_one_by_one(false);
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), graphics_pixels()));
            EXPECT_EQ(writes, screen_writes() - reference_before);  // the same lines left out
            EXPECT_EQ(colour_after, getcolor());
            EXPECT_EQ(picture, listed());
        }
    }
    // A line drawn before a column that repeats it three lines later, after
    // a column without runs: left out, as line() would leave it out.
    restart_graphics();
    setcolor(15);
    line(11, 70, 11, 75);
    const trace_column steps[] = {{10, 0, 0, 0, 0, 40, 60, 11, 40, 62, false},
                                  {11, 40, 41, 70, 75, 41, 75, 12, 41, 76, true}};
    const std::uint64_t before = screen_writes();
    draw_trace_columns(steps, 2, 14, 15);
    EXPECT_EQ(screen_writes() - before, 5u);
}

// The texts of the list as display_texts gives them and as the whole list
// holds them.
std::string texts_given() {
    std::string out;
    for (const picture_text& t : display_texts())
        out += std::to_string(int(t.op.kind)) + " " + std::to_string(t.op.colour) + " " + std::to_string(t.op.x) + "," +
               std::to_string(t.op.y) + " " + std::to_string(t.op.text_size) + " " +
               std::to_string(t.op.text_horizontal) + " '" + std::string(t.chars) + "'\n";
    return out;
}
std::string texts_listed() {
    std::string out;
    for (const draw_op& op : display_ops())
        if (op.kind == draw_kind::text || op.kind == draw_kind::cell_text)
            out += std::to_string(int(op.kind)) + " " + std::to_string(op.colour) + " " + std::to_string(op.x) + "," +
                   std::to_string(op.y) + " " + std::to_string(op.text_size) + " " +
                   std::to_string(op.text_horizontal) + " '" + std::string(display_text(op)) + "'\n";
    return out;
}

TEST_F(DisplayList, TheTextsGivenAloneAreThoseOfTheWholeList) {
    draw_mixed_picture(nullptr);
    EXPECT_EQ(texts_given(), texts_listed());  // kept calls that may clear: made first
    // Texts and lines kept after a reading: the texts are given without
    // recording the lines.
    settextjustify(CENTER_TEXT, TOP_TEXT);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    setcolor(9);
    outtextxy(300, 200, "12 ms");
    const coloured_line more[] = {{30, 30, 30, 40, 14}, {30, 40, 31, 41, 14}};
    draw_lines(more, 2);
    const std::string given = texts_given();  // lines and texts still kept
    EXPECT_EQ(given, texts_listed());
    EXPECT_NE(given.find("12 ms"), std::string::npos);
    // Characters of the video BIOS are joined into runs: the calls are made
    // first.
    set_cursor_position(2, 3);
    bios_write_char('A', 0x0E);
    bios_write_char('B', 0x0E);
    outtextxy(10, 10, "x");
    EXPECT_EQ(texts_given(), texts_listed());
    // A fill of part of the screen hides no text; one of the whole screen
    // hides every text before it.
    for (const int right : {100, 639}) {
        SCOPED_TRACE(right);
        outtextxy(10, 20, "before");
        setfillstyle(SOLID_FILL, 1);
        bar(0, 0, right, 349);
        outtextxy(10, 30, "after");
        draw_lines(more, 2);
        const std::string given_now = texts_given();
        EXPECT_EQ(given_now, texts_listed());
        EXPECT_EQ(given_now.find("before") != std::string::npos, right == 100);
    }
}

TEST_F(DisplayList, AListFullAlreadyGivesNoTextDrawnAfter) {
    // One polyline of more points than the list holds: the list is full
    // while it holds next to nothing.
    const std::vector<int> points(2 * (display_list_capacity / sizeof(draw_point) + 1), 5);
    drawpoly(static_cast<int>(points.size() / 2), points.data());
    ASSERT_FALSE(display_list_complete());
    outtextxy(10, 10, "late");
    const std::string given = texts_given();  // before the list is read
    EXPECT_EQ(given, texts_listed());
}

TEST_F(DisplayList, APictureSavedAndPutBackIsTheOneSaved) {
    draw_mixed_picture(nullptr);
    const display_list::saved_list saved = display_list::save();
    const std::string before = listed();
    // A box over the picture, then the picture put back.
    const coloured_line box[] = {{100, 100, 200, 100, 15}, {200, 100, 200, 150, 15}};
    draw_lines(box, 2);
    outtextxy(120, 120, "Help");
    display_list::restore(saved);
    EXPECT_EQ(listed(), before);
}

}  // namespace

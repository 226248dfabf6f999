#include <gtest/gtest.h>

#include <array>

#include "headless_screen.h"
#include "tui/array_editor.h"
#include "tui/keys.h"
#include "tui/timing.h"

using namespace tui_test;
using namespace tui;

namespace {

// Three rows of a text, an integer and two real columns.
struct mixed_table {
    std::array<std::string, 3> texts{"a", "bb", "ccc"};
    std::array<std::int16_t, 3> integers{1, -2, 3};
    std::array<float, 3> screen{0.5f, 1.5f, 2.5f};
    std::array<float, 3> plot{10.0f, 20.0f, 30.0f};
    array_editor ae;

    explicit mixed_table(const std::string& title) {
        ae.rows = 3;
        ae.columns = 4;
        ae.title = title;
        ae.column_names = {"Name", "Count", "Screen,", "Plot wt"};
        ae.row_names[0] = "first";
        ae.row_names[1] = "second";
        ae.row_names[2] = "third";
        ae.array[0] = texts.data();
        ae.array[1] = integers.data();
        ae.array[2] = screen.data();
        ae.array[3] = plot.data();
        ae.flags = {column_text, column_integer, column_real, column_real};
    }
};

// Three rows of four real columns, all 0.
struct real_table {
    std::array<std::array<float, 3>, 4> v{};
    array_editor ae;
    real_table() {
        ae.rows = 3;
        ae.columns = 4;
        ae.title = "Reals";
        for (int c = 0; c < 4; ++c) {
            ae.array[c] = v[c].data();
            ae.flags[c] = column_real;
        }
    }
};

}  // namespace

TEST(ArrayEditor, Layout) {
    start_screen("Esc");
    back_global = 1;
    mixed_table t("Test Table.");
    EXPECT_EQ(edit_array(t.ae), key_esc);
    EXPECT_EQ(cells(center_pos("Test Table."), 0, 11), "Test Table.");
    EXPECT_EQ(attr_at(center_pos("Test Table."), 0), 0x1F);
    const std::string help = "F10 to continue, Esc to abort";
    EXPECT_EQ(cells(center_pos(help), 1, static_cast<int>(help.size())), help);
    EXPECT_EQ(cells(16, 2, 8), "Name    ");
    EXPECT_EQ(cells(24, 2, 5), "Count");
    EXPECT_EQ(cells(0, 4, 6), "second");
    EXPECT_EQ(cells(16, 5, 8), "ccc     ");
    EXPECT_EQ(cells(24, 4, 8), "-2      ");
    EXPECT_EQ(cells(32, 3, 8), "0.5     ");
    EXPECT_EQ(cells(40, 5, 8), "30      ");
    EXPECT_EQ(attr_at(40, 5), 0x1F);
    EXPECT_EQ(attr_at(0, 0), 0x10);  // the screen was cleared with back_global
}

TEST(ArrayEditor, StoresEveryConfirmedCellWithClampingAndRounding) {
    start_screen("\"xyz\" Enter Right \"40000\" Down \"-99999\" Down \"1.5\" Enter Right "
                 "\"123456\" Down \"1.5e-3\" F10");
    mixed_table t("T");
    const long alerts = alert_count();
    EXPECT_EQ(edit_array(t.ae), key_f10);
    EXPECT_EQ(t.texts[0], "xyz");
    EXPECT_EQ(t.integers[0], 32767);
    EXPECT_EQ(t.integers[1], -32768);
    EXPECT_EQ(t.integers[2], 15);  // the point was refused
    EXPECT_EQ(alert_count() - alerts, 1);
    EXPECT_EQ(t.screen[2], 123460.0f);
    EXPECT_EQ(t.screen[1], 1.5f);
    EXPECT_EQ(t.screen[0], static_cast<float>(0.0015));  // Down wrapped to row 0
    EXPECT_EQ(cells(24, 3, 8), "32767   ");
    EXPECT_EQ(cells(24, 4, 8), "-32768  ");
    EXPECT_EQ(cells(32, 5, 8), "123460  ");
    EXPECT_EQ(cells(32, 3, 8), "0.0015  ");
}

// A real whose 5-digit text is wider than the 8-cell column is shown with
// fewer digits: the next column's text stays whole, and a cell
// confirmed unchanged keeps its value.
TEST(ArrayEditor, WideValuesNeverRunIntoTheNextColumn) {
    struct wide_case {
        float value;
        const char* shown;
    } cases[] = {
        {-0.0012345f, "-0.00123"},
        {-3.4028e38f, "-3.40e38"},
        {1.5e-38f, "1.50e-38"},
        {-123.45f, "-123.45"},
    };
    for (const wide_case& c : cases) {
        SCOPED_TRACE(c.value);
        start_screen("Enter Right Enter F10");
        real_table t;
        t.v[0][0] = c.value;
        t.v[1][0] = -100.0f;
        EXPECT_EQ(edit_array(t.ae), key_f10);
        EXPECT_EQ(cells(16, 3, 8), std::string(c.shown) + std::string(8 - std::string(c.shown).size(), ' '));
        EXPECT_EQ(cells(24, 3, 4), "-100");
        EXPECT_EQ(t.v[0][0], c.value);
        EXPECT_EQ(t.v[1][0], -100.0f);
    }
}

TEST(ArrayEditor, NavigationWrapsAround) {
    start_screen("Up \"1\" Enter Left \"2\" Enter Right Down \"3\" Enter Down Right Right \"6\" Enter "
                 "End Up \"4\" Enter Home Right \"5\" F10");
    real_table t;
    EXPECT_EQ(edit_array(t.ae), key_f10);
    std::array<std::array<float, 3>, 4> expected{};
    expected[0][2] = 1;
    expected[3][2] = 2;
    expected[0][0] = 3;
    expected[2][1] = 6;
    expected[3][1] = 4;
    expected[1][0] = 5;
    EXPECT_EQ(t.v, expected);
}

TEST(ArrayEditor, CursorKeysMoveInsideAnEditedCell) {
    start_screen("\"12\" Left \"3\" Right \"4\" Enter Down \"1234567\" F10");
    real_table t;
    EXPECT_EQ(edit_array(t.ae), key_f10);
    EXPECT_EQ(t.v[0][0], 134.0f);
    EXPECT_EQ(t.v[0][1], 123460.0f);  // 123457 to 5 significant digits
}

TEST(ArrayEditor, EscRestoresCellThenEnds) {
    start_screen("\"7\" Down \"8\" Esc Esc");
    real_table t;
    t.v[0][1] = 0.25f;
    EXPECT_EQ(edit_array(t.ae), key_esc);
    EXPECT_EQ(t.v[0][0], 7.0f);
    EXPECT_EQ(t.v[0][1], 0.25f);
    EXPECT_EQ(cells(16, 4, 8), "0.25    ");
}

TEST(ArrayEditor, PlotWeightsCopyWithF9) {
    start_screen("F9 \"9\" F10");
    mixed_table t("Plot Scaling Editor.  Voltage wt. is absolute %, others are relative.");
    EXPECT_EQ(edit_array(t.ae), key_f10);
    EXPECT_EQ(t.plot[0], 9.0f);  // F9 put the cursor on row 0 of column 3
    EXPECT_EQ(t.plot[1], 1.5f);
    EXPECT_EQ(t.plot[2], 2.5f);
    EXPECT_EQ(t.screen[0], 0.5f);
    EXPECT_EQ(t.texts[0], "a");
    EXPECT_EQ(cells(40, 5, 8), "2.5     ");
    const std::string help = "F10 to continue, Esc to abort, F9 to set plot wts equal to screen wts";
    EXPECT_EQ(cells(center_pos(help), 1, static_cast<int>(help.size())), help);
}

TEST(ArrayEditor, F9OnlyConfirmsOutsidePlotWeightsMode) {
    start_screen("\"7\" F9 \"8\" F10");
    mixed_table t("Plot Scaling");
    EXPECT_EQ(edit_array(t.ae), key_f10);
    EXPECT_EQ(t.texts[0], "8");
    EXPECT_EQ(t.plot[0], 10.0f);
    EXPECT_EQ(t.plot[1], 20.0f);
}

TEST(ArrayEditor, F9WithTooFewColumnsOnlyConfirms) {
    start_screen("F9 \"8\" F10");
    real_table t;
    t.ae.title = "Plot Scaling Editor";
    t.ae.columns = 3;
    t.v[2][0] = 4.0f;
    EXPECT_EQ(edit_array(t.ae), key_f10);
    EXPECT_EQ(t.v[0][0], 8.0f);
    EXPECT_EQ(t.v[3][0], 0.0f);
}

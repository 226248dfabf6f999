#include <gtest/gtest.h>

#include <algorithm>

#include "headless_screen.h"
#include "model/gate_table.h"
#include "model/model_editor.h"
#include "temp_dir.h"

using namespace tui_test;

namespace {

// 21 records with their values spread over lines unlike the editor's layout.
std::string spread_table() {
    std::string text;
    for (int r = 1; r <= 21; ++r) {
        text += "g" + std::to_string(r) + "\n";
        for (int c = 0; c < 8; ++c)
            text += std::to_string(r * 10 + c) + ".123456" + (c % 3 == 2 ? "\r\n" : "  ");
        text += "\n";
    }
    return text;
}

model::gate_records parse(const std::string& text) {
    model::gate_records records;
    std::string error;
    EXPECT_TRUE(model::parse_gate_table(text, "vmodels.val", records, error)) << error;
    return records;
}

}  // namespace

TEST(ModelEditor, EscLeavesTheFileByteForByte) {
    temp_cwd work;
    const std::string original = spread_table();
    temp_cwd::write("vmodels.val", original);
    start_screen("\"5\" Down \"7\" Enter Esc Esc");
    model::edit_models();
    EXPECT_EQ(temp_cwd::read("vmodels.val"), original);
}

TEST(ModelEditor, TableOnScreen) {
    temp_cwd work;
    temp_cwd::write("vmodels.val", spread_table());
    start_screen("Esc");
    model::edit_models();
    EXPECT_EQ(cells(tui::center_pos("Model Editor."), 0, 13), "Model Editor.");
    EXPECT_EQ(cells(0, 3, 6), " 1 g1 ");
    EXPECT_EQ(cells(0, 23, 7), "21 g21 ");
    for (int c = 0; c < 8; ++c) EXPECT_EQ(char_at(16 + 8 * c, 2), 'A' + c);
    EXPECT_EQ(cells(16, 3, 8), "10.123  ");
    EXPECT_EQ(cells(72, 23, 8), "217.12  ");
}

TEST(ModelEditor, F10RewritesInTheEditorLayout) {
    temp_cwd work;
    temp_cwd::write("vmodels.val", spread_table());
    start_screen("F10");
    model::edit_models();
    const std::string saved = temp_cwd::read("vmodels.val");
    std::string expected;
    for (char ch : model::format_gate_table(parse(spread_table()))) expected += ch == '\n' ? "\r\n" : std::string(1, ch);
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 21);
    EXPECT_EQ(saved.substr(0, 88),
              "   g1    10.123    11.123    12.123    13.123    14.123    15.123    16.123    "
              "17.123 \r\n");
    // Saving the saved file again changes nothing.
    start_screen("F10");
    model::edit_models();
    EXPECT_EQ(temp_cwd::read("vmodels.val"), saved);
}

TEST(ModelEditor, EditedValueSavedWithFiveDigits) {
    temp_cwd work;
    temp_cwd::write("vmodels.val", spread_table());
    start_screen("\"1e-10\" Down Right \"123456\" F10");
    model::edit_models();
    const std::string saved = temp_cwd::read("vmodels.val");
    EXPECT_EQ(saved.substr(0, 17), "   g1 1.0000e-10 ");
    const model::gate_records r = parse(saved);
    EXPECT_EQ(r[0].values[0], 1e-10f);
    EXPECT_EQ(r[1].values[1], 123460.0f);
    EXPECT_EQ(r[1].name, "g2");
    EXPECT_EQ(r[2].values[1], 31.123f);
}

#ifdef SHIPPED_VMODELS
TEST(ModelEditor, ShippedTableSurvivesF10ByteForByte) {
    const std::string shipped = temp_cwd::read(SHIPPED_VMODELS);
    if (shipped.empty()) GTEST_SKIP() << "no shipped gate table yet";
    temp_cwd work;
    temp_cwd::write("vmodels.val", shipped);
    start_screen("F10");
    model::edit_models();
    EXPECT_EQ(temp_cwd::read("vmodels.val"), shipped);
}
#endif

TEST(ModelEditorDeathTest, MissingFileEndsTheProgram) {
    temp_cwd work;
    EXPECT_EXIT(
        {
            start_screen("Esc");
            model::edit_models();
        },
        ::testing::ExitedWithCode(1), "");
}

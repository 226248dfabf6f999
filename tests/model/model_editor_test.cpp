#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "model/gate_table.h"
#include "model/model_editor.h"
#include "tests/support/exit_capture.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/tui/headless_screen.h"

using namespace tui_test;
namespace fs = std::filesystem;

namespace {

// 21 records with their values spread over lines unlike the editor's layout.
std::string spread_table() {
    std::string text;
    for (int r = 1; r <= 21; ++r) {
        text += "g" + std::to_string(r) + "\n";
        for (int c = 0; c < 8; ++c) text += std::to_string(r * 10 + c) + ".123456" + (c % 3 == 2 ? "\r\n" : "  ");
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
    test_support::inside_temp_folder work;
    const std::string original = spread_table();
    test_support::write_file("vmodels.val", original);
    start_screen("\"5\" Down \"7\" Enter Esc Esc");
    model::edit_models();
    EXPECT_EQ(test_support::read_file("vmodels.val"), original);
}

TEST(ModelEditor, TableOnScreen) {
    test_support::inside_temp_folder work;
    test_support::write_file("vmodels.val", spread_table());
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
    test_support::inside_temp_folder work;
    test_support::write_file("vmodels.val", spread_table());
    start_screen("F10");
    model::edit_models();
    const std::string saved = test_support::read_file("vmodels.val");
    std::string expected;
    for (char ch : model::format_gate_table(parse(spread_table())))
        expected += ch == '\n' ? "\r\n" : std::string(1, ch);
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 21);
    EXPECT_EQ(saved.substr(0, 88), "   g1    10.123    11.123    12.123    13.123    14.123    15.123    16.123    "
                                   "17.123 \r\n");
    // Saving the saved file again changes nothing.
    start_screen("F10");
    model::edit_models();
    EXPECT_EQ(test_support::read_file("vmodels.val"), saved);
}

TEST(ModelEditor, EditedValueSavedWithFiveDigits) {
    test_support::inside_temp_folder work;
    test_support::write_file("vmodels.val", spread_table());
    start_screen("\"1e-10\" Down Right \"123456\" F10");
    model::edit_models();
    const std::string saved = test_support::read_file("vmodels.val");
    EXPECT_EQ(saved.substr(0, 17), "   g1 1.0000e-10 ");
    const model::gate_records r = parse(saved);
    EXPECT_EQ(r[0].values[0], 1e-10f);
    EXPECT_EQ(r[1].values[1], 123460.0f);
    EXPECT_EQ(r[1].name, "g2");
    EXPECT_EQ(r[2].values[1], 31.123f);
}

#ifdef SHIPPED_VMODELS
TEST(ModelEditor, ShippedTableSurvivesF10ByteForByte) {
    const std::string shipped = test_support::read_file(SHIPPED_VMODELS);
    if (shipped.empty()) GTEST_SKIP() << "no shipped gate table yet";
    test_support::inside_temp_folder work;
    test_support::write_file("vmodels.val", shipped);
    start_screen("F10");
    model::edit_models();
    EXPECT_EQ(test_support::read_file("vmodels.val"), shipped);
}
#endif

// The ways out through leave: the message on its own line and status 1, and
// the file on disk as it was.
TEST(ModelEditor, FailuresEndTheProgramAndKeepTheFile) {
    struct failure_case {
        const char* what;
        bool file_present;
        bool read_only_directory;  // the new file cannot be created
        bool full_disk;            // writing the new file fails
        const char* message;
    };
    const failure_case cases[] = {
        {"no file", false, false, false, "Model parameter file not found"},
        {"directory not writable", true, true, false, "Can't open vmodels.VAL!"},
        {"disk full while saving", true, false, true, "Can't write vmodels.val: the old file is kept"},
    };
    for (const failure_case& c : cases) {
        if (c.read_only_directory && geteuid() == 0) continue;  // root writes anyway
        test_support::inside_temp_folder work;
        const std::string original = spread_table();
        if (c.file_present) test_support::write_file("vmodels.val", original);
        if (c.read_only_directory) fs::permissions(work.path(), fs::perms::owner_read | fs::perms::owner_exec);
        const auto r = test_support::run_to_exit([&] {
            if (c.full_disk) {
                // Files may not grow: every write fails with EFBIG instead of a signal.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit none{0, 0};
                setrlimit(RLIMIT_FSIZE, &none);
            }
            start_screen("\"5\" F10");
            model::edit_models();
        });
        if (c.read_only_directory) fs::permissions(work.path(), fs::perms::owner_all);
        EXPECT_TRUE(r.exited) << c.what;
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.output.find(std::string("\n") + c.message + "\n"), std::string::npos) << c.what << ": " << r.output;
        if (c.file_present) {
            EXPECT_EQ(test_support::read_file("vmodels.val"), original) << c.what;
        }
        std::size_t left = 0;
        for (const auto& e : fs::directory_iterator(work.path())) left += e.path().filename() != "vmodels.val";
        EXPECT_EQ(left, 0u) << c.what << ": a temporary file was left behind";
    }
}

#include "model/gate_table.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "table_fixture.h"
#include "tests/support/exit_capture.h"
#include "tests/support/temp_folder.h"
#include "tui/format.h"

namespace {

namespace fs = std::filesystem;

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Every token of the shipped file, in order.
std::vector<std::string> tokens_of(const std::string& text) {
    std::vector<std::string> t;
    std::string cur;
    for (char c : text + " ") {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            if (!cur.empty()) t.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return t;
}

// A temporary working directory, removed afterwards.
class TableFiles : public ::testing::Test {
protected:
    test_support::temp_folder folder{"gate_table_test"};
    fs::path dir = folder.path();
    std::string path = (dir / "vmodels.val").string();
};

TEST(GateTable, ShippedFileIsInTheEditorsExactLayout) {
    const std::string bytes = test_support::read_file(test_support::shipped_table_path());
    const model::gate_records r = test_support::shipped_records();
    EXPECT_EQ(with_crlf(model::format_gate_table(r)), bytes);
    const char* names[] = {"mNa", "hNa", "mK", "mK2", "mK2B", "hK2", "hK2B", "mA",  "mA2", "hA",  "hA2",
                           "mT",  "hT",  "mC", "mL",  "mH",   "mM",  "mNap", "mTs", "hTs", "mAHP"};
    for (int i = 0; i < model::gate_count; ++i) EXPECT_EQ(r[static_cast<std::size_t>(i)].name, names[i]);
    // 21 lines of 86 characters and CR LF.
    std::size_t start = 0;
    int lines = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2, ++lines)
        EXPECT_EQ(end - start, 86u) << "line " << lines + 1;
    EXPECT_EQ(lines, 21);
    EXPECT_EQ(start, bytes.size());
}

TEST(GateTable, ReflowedTextLoadsIdentically) {
    const std::string bytes = test_support::read_file(test_support::shipped_table_path());
    const model::gate_records expected = test_support::shipped_records();
    const std::vector<std::string> tokens = tokens_of(bytes);
    ASSERT_EQ(tokens.size(), 189u);
    std::string one_line, tall, mixed;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        one_line += tokens[i] + (i % 2 ? "\t" : "   ");
        tall += tokens[i] + "\n";
        mixed += (i % 3 == 0 ? "\r\n  " : " ") + tokens[i];
    }
    for (const std::string& text : {one_line, tall, with_crlf(tall), mixed, bytes + "trailing words 1 2 3\n"}) {
        model::gate_records r;
        std::string error;
        ASSERT_TRUE(model::parse_gate_table(text, "vmodels.val", r, error)) << error;
        for (int i = 0; i < model::gate_count; ++i) {
            EXPECT_EQ(r[static_cast<std::size_t>(i)].name, expected[static_cast<std::size_t>(i)].name);
            EXPECT_EQ(r[static_cast<std::size_t>(i)].values, expected[static_cast<std::size_t>(i)].values)
                << "record " << i + 1;
        }
    }
}

TEST(GateTable, MalformedTablesAreRefusedWithTheRecordAndTheFault) {
    const std::vector<std::string> tokens = tokens_of(test_support::read_file(test_support::shipped_table_path()));
    auto join = [](const std::vector<std::string>& t) {
        std::string s;
        for (const std::string& x : t) s += x + " ";
        return s;
    };
    auto replaced = [&](std::size_t index, const std::string& token) {
        std::vector<std::string> t = tokens;
        t[index] = token;
        return join(t);
    };
    // Token index of record r (1-based), column c (0 = name, 1..8 = A..H).
    auto at = [](int r, int c) { return static_cast<std::size_t>((r - 1) * 9 + c); };
    struct bad_case {
        std::string text;
        std::string message;
    };
    const bad_case cases[] = {
        {"", "vmodels.val: record 1: missing (the file holds 0 of 21 records)"},
        {join({tokens.begin(), tokens.begin() + 180}),
         "vmodels.val: record 21: missing (the file holds 20 of 21 records)"},
        {join({tokens.begin(), tokens.begin() + 186}),
         "vmodels.val: record 21 (mAHP), column F: missing (the file ends early)"},
        {replaced(at(5, 3), "abc"), "vmodels.val: record 5 (mK2B), column C: \"abc\" is not a number"},
        {replaced(at(1, 1), "1.2.3"), "vmodels.val: record 1 (mNa), column A: \"1.2.3\" is not a number"},
        {replaced(at(2, 8), "nan"), "vmodels.val: record 2 (hNa), column H: \"nan\" is not a number"},
        {replaced(at(2, 8), "inf"), "vmodels.val: record 2 (hNa), column H: \"inf\" is not a number"},
        {replaced(at(3, 2), "0x10"), "vmodels.val: record 3 (mK), column B: \"0x10\" is not a number"},
        {replaced(at(3, 2), "1e"), "vmodels.val: record 3 (mK), column B: \"1e\" is not a number"},
        {replaced(at(3, 2), "-."), "vmodels.val: record 3 (mK), column B: \"-.\" is not a number"},
        {replaced(at(4, 4), "1e50"), "vmodels.val: record 4 (mK2), column D: \"1e50\" is out of range"},
        {replaced(at(6, 0), "hK2ab"), "vmodels.val: record 6: the name \"hK2ab\" is longer than 4 characters"},
    };
    for (const bad_case& c : cases) {
        model::gate_records r;
        std::string error;
        EXPECT_FALSE(model::parse_gate_table(c.text, "vmodels.val", r, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
    // Numbers in every decimal spelling are accepted.
    model::gate_records r;
    std::string error;
    ASSERT_TRUE(model::parse_gate_table(replaced(at(1, 1), "+.5E+1"), "x", r, error)) << error;
    EXPECT_EQ(r[0].values[0], 5.0f);
    ASSERT_TRUE(model::parse_gate_table(replaced(at(1, 1), "-3."), "x", r, error)) << error;
    EXPECT_EQ(r[0].values[0], -3.0f);
}

TEST_F(TableFiles, SimulationLoadFillsRowsOneToTwentyOne) {
    fs::copy_file(test_support::shipped_table_path(), path);
    model::gate_table t;
    for (auto& row : t) row.fill(-1.0f);
    model::read_vmodels(t, path);
    const model::gate_records r = test_support::shipped_records();
    for (int i = 0; i < model::gate_count; ++i)
        EXPECT_EQ(t[static_cast<std::size_t>(i) + 1], r[static_cast<std::size_t>(i)].values);
    for (std::size_t unused : {0u, 22u, 23u}) EXPECT_EQ(t[unused][0], -1.0f);
    EXPECT_EQ(model::gate_name(1, path), "mNa");
    EXPECT_EQ(model::gate_name(21, path), "mAHP");
    EXPECT_EQ(model::gate_name(22, path), "mAHP");
}

TEST_F(TableFiles, RenamingAGateChangesOnlyTheName) {
    std::string text = test_support::read_file(test_support::shipped_table_path());
    text.replace(text.find(" hNa "), 5, " inNa");
    write_bytes(path, text);
    model::gate_table renamed{}, original{};
    model::read_vmodels(renamed, path);
    model::read_vmodels(original, test_support::shipped_table_path());
    EXPECT_EQ(renamed, original);
    EXPECT_EQ(model::gate_name(2, path), "inNa");
}

TEST_F(TableFiles, MissingOrBrokenFilesEndTheProgramWithTheirMessages) {
    const std::string missing = (dir / "absent.val").string();
    struct fatal_case {
        std::function<void()> body;
        std::string output;
    };
    write_bytes(path, "mNa 1 2 3");
    const fatal_case cases[] = {
        {[&] { model::read_vmodels(model::vmodels, missing); }, "\nParameter file not found!\n"},
        {[&] { model::gate_name(3, missing); }, "\nParameter file not found!\n"},
        {[&] {
             model::gate_records r;
             model::read_vmodels_for_editing(r, missing);
         },
         "\nModel parameter file not found\n"},
        {[&] { model::read_vmodels(model::vmodels, path); },
         "\n" + path + ": record 1 (mNa), column D: missing (the file ends early)\n"},
        {[&] { model::write_vmodels(test_support::shipped_records(), (dir / "no" / "such" / "vmodels.val").string()); },
         "\nCan't open vmodels.VAL!\n"},
    };
    for (const fatal_case& c : cases) {
        const auto r = test_support::run_to_exit(c.body);
        EXPECT_TRUE(r.exited) << c.output;
        EXPECT_EQ(r.status, 1) << c.output;
        EXPECT_EQ(r.output, c.output);
    }
}

TEST_F(TableFiles, SaveWritesTheLayoutAndRoundsToFiveDigits) {
    model::gate_records r = test_support::shipped_records();
    r[0].values[0] = 3.14159265f;
    r[1].values[1] = 1e-10f;      // exponent form, wider than its field
    r[2].values[2] = -123456.7f;  // 7 characters
    model::write_vmodels(r, path);
    const std::string bytes = test_support::read_file(path);
    EXPECT_EQ(bytes, with_crlf(model::format_gate_table(r)));
    EXPECT_NE(bytes.find("   3.1416 "), std::string::npos);
    EXPECT_NE(bytes.find(" 1.0000e-10 "), std::string::npos);
    EXPECT_NE(bytes.find("  -123460 "), std::string::npos);

    model::gate_records back;
    model::read_vmodels_for_editing(back, path);
    EXPECT_EQ(back[0].values[0], 3.1416f);
    EXPECT_EQ(back[1].values[1], 1e-10f);
    EXPECT_EQ(back[2].values[2], -123460.0f);
    // A second save of what was read changes nothing.
    model::write_vmodels(back, path);
    EXPECT_EQ(test_support::read_file(path), bytes);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace

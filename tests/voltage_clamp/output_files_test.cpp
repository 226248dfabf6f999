#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "voltage_clamp/output_files.h"

namespace vc = voltage_clamp;
namespace fs = std::filesystem;

namespace {

// Runs each test in a fresh folder.
struct InTempDir : ::testing::Test {
    test_support::inside_temp_folder work{"zeltro_out"};
    fs::path dir = work.path();
};

}  // namespace

TEST(SerialName, AdvancesTheLastThreeDigits) {
    struct Case {
        const char* token;
        const char* next;
    } cases[] = {{"run001", "run002"}, {"run009", "run010"}, {"run999", "run000"},
                 {"abc", "001"},       {"x12", "001"},       {"ab", "ab001"},
                 {"", "run001"},       {"run1a3", "run002"}, {"longname123", "longname124"}};
    for (const Case& c : cases) EXPECT_EQ(vc::next_serial_name(c.token), c.next) << '"' << c.token << '"';
}

TEST(TraceFileName, OneLetterPerSweepThenTwo) {
    EXPECT_EQ(vc::trace_file_name("run002.prn", 0), "run002A.prn");
    EXPECT_EQ(vc::trace_file_name("run002.prn", 2), "run002C.prn");
    EXPECT_EQ(vc::trace_file_name("run002.prn", 25), "run002Z.prn");
    EXPECT_EQ(vc::trace_file_name("run002.prn", 26), "run002AA.prn");
    EXPECT_EQ(vc::trace_file_name("run002.prn", 59), "run002BH.prn");
    EXPECT_EQ(vc::trace_file_name("vcout.prn", 1), "vcoutB.prn");
}

TEST_F(InTempDir, SerialFileAdvancesInPlaceAndIsCreatedWhenMissing) {
    { std::ofstream("zeltro.ser", std::ios::binary) << "run009\r\nkept"; }
    std::string note;
    EXPECT_EQ(vc::advance_serial_file(note), "run010.prn");
    EXPECT_EQ(note, "");
    EXPECT_EQ(test_support::read_file("zeltro.ser"), "run010\r\nkept");
    EXPECT_EQ(vc::advance_serial_file(note), "run011.prn");

    fs::remove("zeltro.ser");
    EXPECT_EQ(vc::advance_serial_file(note), "run001.prn");
    EXPECT_NE(note.find("Created"), std::string::npos);
    EXPECT_EQ(test_support::read_file("zeltro.ser"), "run001");
    EXPECT_EQ(vc::advance_serial_file(note), "run002.prn");
}

// The run name names files in the current folder only: a token that is not
// a plain name (a path, a dot, more than 8 characters) gives the default
// output name and is left in the serial file for the user to see.
TEST_F(InTempDir, SerialTokenThatIsNotAPlainNameGivesTheDefaultName) {
    struct token_case {
        const char* token;
        const char* output;
    } cases[] = {
        {"run009", "run010.prn"},     {"RUN99", "RU001.prn"},         {"../outside000", "vcout.prn"},
        {"/tmp/abs001", "vcout.prn"}, {"a.b001", "vcout.prn"},        {"longname123", "vcout.prn"},
        {"sub\\run001", "vcout.prn"}, {"r\xc3\xa9s001", "vcout.prn"},
    };
    for (const token_case& c : cases) {
        SCOPED_TRACE(c.token);
        { std::ofstream("zeltro.ser", std::ios::binary) << c.token; }
        std::string note;
        EXPECT_EQ(vc::advance_serial_file(note), c.output);
        const bool refused = std::string(c.output) == "vcout.prn";
        EXPECT_EQ(note.find("not a plain name") != std::string::npos, refused) << note;
        if (refused) {
            EXPECT_EQ(test_support::read_file("zeltro.ser"), c.token);
        }
    }
}

// A serial file that is not a regular file (a FIFO would block the run, a
// device never ends its token) is not read: the default name is used.
TEST_F(InTempDir, SerialFileThatIsNotAFileGivesTheDefaultName) {
    ASSERT_EQ(mkfifo("zeltro.ser", 0600), 0);
    std::string note;
    EXPECT_EQ(vc::advance_serial_file(note), "vcout.prn");
    EXPECT_EQ(note, "zeltro.ser: is a FIFO, not a file; output goes to vcout.prn");
    fs::remove("zeltro.ser");
    fs::create_symlink("/dev/zero", "zeltro.ser");
    EXPECT_EQ(vc::advance_serial_file(note), "vcout.prn");
    EXPECT_EQ(note, "zeltro.ser: is a device, not a file; output goes to vcout.prn");
}

TEST_F(InTempDir, MeasurementTableLayout) {
    std::FILE* fp = std::fopen("t.prn", "wb");
    vc::write_table_header(fp, "run010.prn", "a comment");
    vc::write_table_sweep(fp, 1);
    vc::write_table_values(fp, 5.0f, -40.0f, -1.2345f);
    vc::write_table_sweep(fp, 12);
    std::fclose(fp);
    EXPECT_EQ(test_support::read_file("t.prn"),
              "\"run010.prn\"\n\"simulation data\"\n\"a comment\"\n\n\n\n\"swp\" \"ms\" \"mV\" \"pA\""
              "\n   1    5.00  -40.0  -1230 "
              "\n  12 ");
}

TEST_F(InTempDir, TraceFileHoldsTheComputedSamplesInTextMode) {
    std::vector<float> V = {-80, -80, -40, -40, 0};
    std::vector<float> I = {0.001f, 0.5f, -1.0f, 2.0f, 9.0f};
    std::string fault;
    ASSERT_TRUE(vc::write_trace_file("run003A.prn", 0.5f, V, I, 4, fault)) << fault;
    EXPECT_EQ(test_support::read_file("run003A.prn"),
              "\"run003A.prn\"\r\n\r\n\"TIME(ms)\" \"CURRENT(pA)\" \"POTENTIAL(mV)\"\r\n"
              "0.000000 1.000000 -80.000000\r\n"
              "0.500000 500.000000 -80.000000\r\n"
              "1.000000 -1000.000000 -40.000000\r\n"
              "1.500000 2000.000000 -40.000000\r\n");

    // A trace file on a full disk is reported, never taken for written.
    std::filesystem::create_symlink("/dev/full", "run003B.prn");
    EXPECT_FALSE(vc::write_trace_file("run003B.prn", 0.5f, V, I, 4, fault));
    EXPECT_EQ(fault, "run003B.prn could not be written: No space left on device");
    EXPECT_FALSE(vc::write_trace_file("no/such/dir/run003C.prn", 0.5f, V, I, 4, fault));
    EXPECT_EQ(fault, "no/such/dir/run003C.prn could not be written: No such file or directory");
}

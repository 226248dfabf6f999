// Output folders written all or nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "research/output_folder.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using namespace research;
namespace fs = std::filesystem;

namespace {

struct OutputFolder : ::testing::Test {
    test_support::inside_temp_folder work{"research_out"};
    fs::path dir = work.path();
    void SetUp() override { std::ofstream("vmodels.val") << "gate table"; }
    static std::string read(const fs::path& p) { return test_support::read_file(p); }
    static std::size_t entries(const fs::path& p) {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(p), fs::directory_iterator()));
    }
};

TEST_F(OutputFolder, PublishMovesTheNewAndChangedFilesOnly) {
    fs::create_directories("out");
    std::ofstream("out/zeltro.ser") << "run004";
    output_folder out;
    std::string error;
    ASSERT_TRUE(out.open("out", {"vmodels.val", "zeltro.ser"}, {"zeltro.ser"}, error)) << error;
    EXPECT_EQ(read("vmodels.val"), "gate table");  // the inputs are there to read
    EXPECT_EQ(read("zeltro.ser"), "run004");
    std::ofstream("zeltro.ser") << "run005";
    std::ofstream("run005.prn") << "table";
    std::vector<std::string> written;
    ASSERT_TRUE(out.publish(written, error)) << error;
    EXPECT_EQ(written, (std::vector<std::string>{"run005.prn", "zeltro.ser"}));
    EXPECT_EQ(fs::current_path(), dir);
    EXPECT_EQ(read("out/zeltro.ser"), "run005");
    EXPECT_EQ(read("out/run005.prn"), "table");
    EXPECT_FALSE(fs::exists("out/vmodels.val"));
    EXPECT_EQ(entries("out"), 2u);  // no staging folder left
}

TEST_F(OutputFolder, ADiscardedRunLeavesTheFolderAsItWas) {
    output_folder out;
    std::string error;
    ASSERT_TRUE(out.open("deep/out", {"vmodels.val"}, {}, error)) << error;
    std::ofstream("ccresult.arr") << "half";
    out.discard();
    EXPECT_EQ(fs::current_path(), dir);
    EXPECT_TRUE(fs::is_directory("deep/out"));
    EXPECT_EQ(entries("deep/out"), 0u);
}

TEST_F(OutputFolder, AFolderThatCannotBeMadeIsAFault) {
    std::ofstream("plain-file") << "x";
    output_folder out;
    std::string error;
    EXPECT_FALSE(out.open("plain-file/out", {}, {}, error));
    EXPECT_NE(error.find("plain-file/out"), std::string::npos) << error;
    EXPECT_EQ(fs::current_path(), dir);
}

}  // namespace

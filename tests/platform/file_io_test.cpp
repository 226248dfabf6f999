// Whole-file reading and atomic replacement of files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_io.h"
#include "tests/support/temp_folder.h"

using namespace platform;

namespace {

class FileIo : public ::testing::Test {
protected:
    static std::size_t files_here() {
        std::size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(".")) n += e.is_regular_file();
        return n;
    }
    test_support::inside_temp_folder work_{"platform_file_io_test"};
    std::filesystem::path dir_ = work_.path();
};

TEST_F(FileIo, ReadFileGivesEveryByteOrTheReason) {
    const std::string bytes("line\r\nnul\0byte\n\xff", 16);
    std::ofstream("data.bin", std::ios::binary) << bytes;
    std::filesystem::create_directory("folder");
    struct case_t {
        const char* path;
        bool ok, missing;
        std::string text;
    } cases[] = {
        {"data.bin", true, false, bytes},
        {"absent.val", false, true, ""},
        {"no-such-dir/absent.val", false, true, ""},
        {"data.bin/inside", false, true, ""},  // a file where a folder should be
        {"folder", false, false, ""},          // opens, but cannot be read as a file
    };
    for (const auto& c : cases) {
        const file_contents f = read_file(c.path);
        EXPECT_EQ(f.ok(), c.ok) << c.path << ": " << f.reason;
        EXPECT_EQ(f.missing, c.missing) << c.path;
        EXPECT_EQ(f.text, c.text) << c.path;
        EXPECT_EQ(f.reason.empty(), c.ok) << c.path;
    }
}

TEST_F(FileIo, AtomicWriteReplacesKeepsPermissionsAndLeavesNoTemporaryFile) {
    std::ofstream("work.val") << "old";
    chmod("work.val", 0640);
    ASSERT_TRUE(write_file_atomically("work.val", "new\n").ok());
    EXPECT_EQ(read_file("work.val").text, "new\r\n") << "text mode by default";
    struct stat st{};
    stat("work.val", &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replacement keeps the permissions";
    ASSERT_TRUE(write_file_atomically("raw.bin", "a\nb", write_mode::binary).ok());
    EXPECT_EQ(read_file("raw.bin").text, "a\nb");
    ASSERT_TRUE(write_file_atomically((dir_ / "full.val").string(), "").ok()) << "an absolute path";
    EXPECT_EQ(read_file("full.val").text, "");
    EXPECT_EQ(files_here(), 3u) << "no temporary file left behind";
}

TEST_F(FileIo, AtomicWriteThatCannotStartSaysSo) {
    const write_result r = write_file_atomically("no-such-dir/work.val", "x");
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.not_opened);
    EXPECT_FALSE(r.reason.empty());
}

TEST_F(FileIo, AtomicWriteErrorKeepsTheOldFile) {
    // A disk that fills up: the file-size limit makes the writes fail.
    std::ofstream("keep.val") << "old";
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string work;
    for (int i = 0; i < 1000; ++i) work += "a line of the user's work\n";
    const write_result r = write_file_atomically("keep.val", work);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.not_opened) << "the temporary file was created; the write failed";
    EXPECT_EQ(read_file("keep.val").text, "old");
    EXPECT_EQ(files_here(), 1u) << "the temporary file is removed";
}

TEST(WithCrlf, TurnsEveryLineFeedIntoCrLf) {
    const struct {
        std::string in, out;
    } cases[] = {{"", ""}, {"a", "a"}, {"\n", "\r\n"}, {"a\nb\n\n", "a\r\nb\r\n\r\n"}, {"a\r\n", "a\r\r\n"}};
    for (const auto& c : cases) EXPECT_EQ(with_crlf(c.in), c.out) << c.in;
}

}  // namespace

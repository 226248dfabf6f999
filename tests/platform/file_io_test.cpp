// Whole-file reading and atomic replacement of files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Only what can be a file of the user's is read: a directory, a device, a
// FIFO (which would block) or a file beyond the size limit is refused with
// what it is; a key script may also be a pipe.
TEST_F(FileIo, ReadFileTakesOnlyRegularFilesWithinTheLimit) {
    std::ofstream("small.vc") << "x";
    std::ofstream("big.vc") << std::string((1 << 20) + 1, 'x');
    std::ofstream("limit.vc") << std::string(1 << 20, 'x');
    std::filesystem::create_directory("folder");
    std::filesystem::create_symlink("/dev/zero", "zero.vc");
    ASSERT_EQ(mkfifo("fifo.val", 0600), 0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(write(pipe_ends[1], "Esc", 3), 3);
    close(pipe_ends[1]);
    const std::string pipe_path = "/dev/fd/" + std::to_string(pipe_ends[0]);
    struct kind_case {
        std::string path;
        file_kind kind;
        std::size_t limit;
        std::string reason;
    } cases[] = {
        {"small.vc", file_kind::regular, parameter_file_limit, ""},
        {"limit.vc", file_kind::regular, parameter_file_limit, ""},
        {"big.vc", file_kind::regular, parameter_file_limit, "is larger than 1 MB"},
        {"big.vc", file_kind::regular_or_pipe, key_script_limit, ""},
        {"folder", file_kind::regular, parameter_file_limit, "is a directory"},
        {"folder", file_kind::regular_or_pipe, key_script_limit, "is a directory"},
        {"zero.vc", file_kind::regular, parameter_file_limit, "is a device, not a file"},
        {"zero.vc", file_kind::regular_or_pipe, key_script_limit, "is a device, not a file"},
        {"fifo.val", file_kind::regular, parameter_file_limit, "is a FIFO, not a file"},
        {pipe_path, file_kind::regular_or_pipe, key_script_limit, ""},
        {"/dev/null", file_kind::regular_or_pipe, key_script_limit, ""},
        {"/dev/null", file_kind::regular, parameter_file_limit, "is a device, not a file"},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.path);
        const file_contents f = read_file(c.path, c.limit, c.kind);
        EXPECT_EQ(f.reason, c.reason);
        if (!c.reason.empty()) {
            EXPECT_EQ(f.text, "");
        }
    }
    std::string reason;
    EXPECT_EQ(open_regular_file("fifo.val", reason), nullptr);
    EXPECT_EQ(reason, "is a FIFO, not a file");
    std::FILE* f = open_regular_file("small.vc", reason);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(reason, "");
    std::fclose(f);
}

// The temporary file of a save killed before its rename is removed at the
// next start; files of running saves and every other name stay.
TEST_F(FileIo, AbandonedSavesAreRemovedAndNothingElse) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);  // a process that no longer runs
    const std::string dead = std::to_string(child), mine = std::to_string(getpid());
    struct name_case {
        std::string name;
        bool removed;
    } cases[] = {
        {"param.vc.saving-" + dead + "-Ab12Cd", true},
        {"vmodels.val.saving-" + dead + "-000000", true},
        {"param.vc.saving-" + mine + "-Ab12Cd", false},  // this process's own save
        {"param.vc.saving-1-Ab12Cd", false},             // a process that runs
        {"param.vc.Ab12Cd", false},                      // no marker: could be the user's
        {"param.vc.saving-" + dead + "-Ab12C", false},   // not six characters
        {"param.vc.saving-" + dead + "-Ab_2Cd", false},
        {"param.vc.saving--Ab12Cd", false},
        {".saving-" + dead + "-Ab12Cd", false},
    };
    for (const name_case& c : cases) std::ofstream(c.name) << "half a save";
    std::filesystem::create_directory("dir.saving-" + dead + "-Ab12Cd");
    EXPECT_EQ(remove_abandoned_saves("."), 2);
    for (const name_case& c : cases) EXPECT_EQ(std::filesystem::exists(c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory("dir.saving-" + dead + "-Ab12Cd"));
    EXPECT_EQ(save_temp_template("data/param.vc"), "data/param.vc.saving-" + mine + "-XXXXXX");
}

TEST_F(FileIo, AtomicWriteReplacesKeepsPermissionsAndLeavesNoTemporaryFile) {
    std::ofstream("work.val") << "old";
    chmod("work.val", 0640);
    ASSERT_TRUE(write_file_atomically("work.val", "new\n").ok());
    EXPECT_EQ(read_file("work.val").text, "new\r\n") << "text mode by default";
    struct stat st {};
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

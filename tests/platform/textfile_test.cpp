// Text-mode output and the printer port.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/textfile.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

using namespace platform;

namespace {

class TextFiles : public ::testing::Test {
protected:
    void TearDown() override { set_printer_command(""); }
    static std::string contents(const std::string& path) { return test_support::read_file(path); }
    test_support::inside_temp_folder work_{"platform_textfile_test"};
};

TEST_F(TextFiles, LineFeedsBecomeCrLf) {
    std::FILE* f = fopen_text("out.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "a\nbc\n\n%d", 7);
    std::fputc('\n', f);
    std::fputs("no end", f);
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(contents("out.txt"), "a\r\nbc\r\n\r\n7\r\nno end");
    f = fopen_text("out.txt", "a");
    ASSERT_NE(f, nullptr);
    std::fputs("+\n", f);
    std::fclose(f);
    EXPECT_EQ(contents("out.txt"), "a\r\nbc\r\n\r\n7\r\nno end+\r\n");
    EXPECT_EQ(fopen_text("no-such-dir/x.txt", "w"), nullptr);
    // A read mode is refused, not taken for a write that empties the file.
    for (const char* mode : {"r", "rb", "r+", ""}) EXPECT_EQ(fopen_text("out.txt", mode), nullptr) << mode;
    EXPECT_EQ(fopen_text("out.txt", nullptr), nullptr);
    EXPECT_EQ(contents("out.txt"), "a\r\nbc\r\n\r\n7\r\nno end+\r\n");
}

TEST_F(TextFiles, PrinterWithoutSpoolerCollectsInAFile) {
    set_printer_command("");
    for (const char* name : {"LPT1", "lpt1"}) {
        std::FILE* f = fopen_text(name, "w");
        ASSERT_NE(f, nullptr);
        std::fputs("IN;\n", f);
        std::fclose(f);
    }
    EXPECT_EQ(contents("LPT1.prn"), "IN;\r\nIN;\r\n") << "a second job does not overwrite the first";
    EXPECT_NE(printer_destination().find("LPT1.prn"), std::string::npos);
}

TEST_F(TextFiles, PrinterWithSpoolerPipesToIt) {
    set_printer_command("cat > spooled.txt");
    std::FILE* f = fopen_text("LPT1", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("PU0,0;\n", f);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(contents("spooled.txt"), "PU0,0;\r\n");
    EXPECT_FALSE(std::filesystem::exists("LPT1.prn"));
    EXPECT_NE(printer_destination().find("spooler"), std::string::npos);
}

// Every output is closed through close_output, which says whether every
// byte reached the file: a full device (/dev/full) and a file-size limit
// fail it with the system's text; a file that takes everything passes it.
TEST_F(TextFiles, CloseOutputReportsWritesThatDidNotReachTheFile) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct close_case {
        const char* what;
        const char* path;
        bool text_mode;
        rlim_t size_limit;  // 0: none
        std::string expected;
    } cases[] = {
        {"text file", "ok.txt", true, 0, ""},
        {"binary file", "ok.bin", false, 0, ""},
        {"text stream on a full device", "/dev/full", true, 0, std::strerror(ENOSPC)},
        {"binary stream on a full device", "/dev/full", false, 0, std::strerror(ENOSPC)},
        {"text stream beyond the size limit", "big.txt", true, 100, std::strerror(EFBIG)},
    };
    for (const close_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::FILE* f = c.text_mode ? fopen_text(c.path, "w") : std::fopen(c.path, "wb");
        ASSERT_NE(f, nullptr);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        if (c.size_limit) {
            rlimit small = old;
            small.rlim_cur = c.size_limit;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        for (int i = 0; i < 100; ++i) std::fputs("a line of a trace file\n", f);
        std::string why = "not set";
        const bool ok = close_output(f, why);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(ok, c.expected.empty());
        EXPECT_EQ(why, c.expected);
    }
    std::string why;
    EXPECT_TRUE(close_output(nullptr, why));
}

}  // namespace

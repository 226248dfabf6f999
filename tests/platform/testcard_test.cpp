// The test card program run headless: its screens against the reference
// images, and the platform's command-line options and key-script endings.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct image {
    int w = 0, h = 0;
    std::vector<png_byte> rgb;
};

bool load(const std::string& path, image& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    out.w = img.width;
    out.h = img.height;
    out.rgb.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

class Testcard : public ::testing::Test {
protected:
    // Runs the test card in the temporary folder; returns its exit status and
    // what it wrote to standard error.
    int run(const std::string& args, const std::string& stdin_text, std::string& err) {
        work_.write("stdin.txt", stdin_text);
        const int status = test_support::command_status("cd '" + dir_.string() + "' && '" TESTCARD_PATH "' " + args +
                                                        " < stdin.txt > stdout.txt 2> stderr.txt");
        err = work_.read("stderr.txt");
        return status;
    }
    std::string out() { return work_.read("stdout.txt"); }
    test_support::temp_folder work_{"platform_testcard"};
    fs::path dir_ = work_.path();
};

TEST_F(Testcard, ScreensMatchTheReferenceImages) {
    std::ofstream(dir_ / "card.keys")
        << "# both screens\n@shot graphics.png Enter\n@shot text.png @text text.txt Esc\n";
    std::string err;
    ASSERT_EQ(run("--keys=card.keys", "", err), 0) << err;
    for (const char* name : {"graphics", "text"}) {
        image got, want;
        ASSERT_TRUE(load((dir_ / (std::string(name) + ".png")).string(), got)) << name;
        ASSERT_TRUE(load(std::string(REFERENCE_DIR "/testcard_") + name + ".png", want)) << name;
        ASSERT_EQ(got.w, want.w) << name;
        ASSERT_EQ(got.h, want.h) << name;
        std::size_t differing = 0, first = got.rgb.size();
        for (std::size_t i = 0; i < got.rgb.size(); i += 3)
            if (got.rgb[i] != want.rgb[i] || got.rgb[i + 1] != want.rgb[i + 1] || got.rgb[i + 2] != want.rgb[i + 2]) {
                ++differing;
                first = std::min(first, i / 3);
            }
        EXPECT_EQ(differing, 0u) << name << ": first difference at x " << first % got.w << ", y " << first / got.w;
    }
    const std::string text = work_.read("text.txt");
    const std::string top = text.substr(0, text.find('\n'));
    EXPECT_NE(top.find("TEXT SCREEN CARD"), std::string::npos) << top;
}

TEST_F(Testcard, ScriptFromStandardInputAndItsEnd) {
    std::string err;
    EXPECT_EQ(run("", "Enter", err), 3) << "the second key is missing";
    EXPECT_NE(err.find("key script ended"), std::string::npos) << err;
    EXPECT_EQ(run("--ui=headless", "Enter Enter", err), 0) << err;
    EXPECT_EQ(run("", "", err), 3);
}

TEST_F(Testcard, PlatformOptions) {
    struct {
        const char* args;
        int status;
        const char* text;  // in standard output for status 0, else in standard error
    } cases[] = {
        {"--version", 0, "testcard 1.0"},
        {"--help", 0, "--keys=FILE"},
        {"--bogus", 2, "unknown option \"--bogus\""},
        {"--ui=paper", 2, "unknown user interface \"paper\""},
        {"--graphics=ascii", 2, "unknown graphics mode \"ascii\""},
        {"--keys=missing.keys", 2, "missing.keys"},
        {"--keys=", 2, "--keys needs a file name"},
    };
    for (auto c : cases) {
        std::string err;
        EXPECT_EQ(run(c.args, "", err), c.status) << c.args;
        const std::string where = c.status == 0 ? out() : err;
        EXPECT_NE(where.find(c.text), std::string::npos) << c.args << ": " << where;
    }
    std::ofstream(dir_ / "bad.keys") << "Enter\n  Entr\n";
    std::string err;
    EXPECT_EQ(run("--keys=bad.keys", "", err), 2);
    EXPECT_NE(err.find("bad.keys, line 2: unknown key \"Entr\""), std::string::npos) << err;
}

}  // namespace

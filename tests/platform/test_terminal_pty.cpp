// The terminal front-end on a pseudo-terminal, read byte by byte: the
// graphics screen as a sixel or a kitty image, and the image taken away
// again when the program ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/graphics.h"
#include "platform/terminal_frontend.h"
#include "platform/video.h"

namespace {

// A pseudo-terminal of 80 x 25 cells of 10 x 20 pixels; a thread collects
// what is written to it.
class pseudo_terminal {
public:
    pseudo_terminal() {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        size.ws_xpixel = 800;
        size.ws_ypixel = 500;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        in_ = fdopen(dup(slave_), "r");
        out_ = fdopen(dup(slave_), "w");
        reader_ = std::thread([this] {
            char buf[65536];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                const ssize_t n = read(master_, buf, sizeof buf);
                if (n <= 0) break;
                std::lock_guard<std::mutex> lock(mutex_);
                written_.append(buf, static_cast<std::size_t>(n));
            }
        });
    }
    ~pseudo_terminal() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (in_) std::fclose(in_);
        if (out_) std::fclose(out_);
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return in_ && out_; }
    std::FILE* in() const { return in_; }
    std::FILE* out() const { return out_; }

    // What was written since the last call, once the writing has paused.
    std::string take() {
        std::size_t seen = static_cast<std::size_t>(-1);
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            std::lock_guard<std::mutex> lock(mutex_);
            if (written_.size() == seen) break;
            seen = written_.size();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        out.swap(written_);
        return out;
    }

private:
    int master_ = -1, slave_ = -1;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string written_;
};

TEST(TerminalImages, GraphicsScreenAsSixelOrKittyImage) {
    setenv("TERM", "xterm-256color", 1);
    const struct {
        const char* mode;
        const char* begin;  // how the image starts
        const char* end;
        const char* removal;  // written at the end, or ""
    } cases[] = {
        {"sixel", "\x1bP", "\x1b\\", ""},
        {"kitty", "\x1b_G", "\x1b\\", "\x1b_Ga=d\x1b\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        pseudo_terminal pty;
        if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal";
        std::string why;
        auto fe = platform::make_terminal_frontend_on(pty.in(), pty.out(), c.mode, why);
        ASSERT_NE(fe, nullptr) << why;
        int driver = platform::DETECT, mode = 0;
        platform::initgraph(driver, mode, "");
        platform::setfillstyle(platform::SOLID_FILL, 4);
        platform::bar(0, 0, 319, 349);
        pty.take();
        fe->present();
        const std::string image = pty.take();
        const std::size_t begin = image.find(c.begin);
        ASSERT_NE(begin, std::string::npos);
        EXPECT_NE(image.find(c.end, begin), std::string::npos);
        EXPECT_GT(image.size(), 1000u);
        // Nothing changed: nothing drawn again.
        fe->present();
        EXPECT_EQ(pty.take().find(c.begin), std::string::npos);
        fe->shutdown();
        const std::string end = pty.take();
        if (*c.removal) {
            EXPECT_NE(end.find(c.removal), std::string::npos);
        }
        platform::closegraph();
        platform::set_video_mode(platform::mode_colour_text);
    }
}

}  // namespace

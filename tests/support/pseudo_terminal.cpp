#include "tests/support/pseudo_terminal.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>

namespace test_support {

pseudo_terminal::pseudo_terminal(std::string answer, int columns, int rows) : answer_(std::move(answer)) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(columns * 10);
    size.ws_ypixel = static_cast<unsigned short>(rows * 20);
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
            all_.append(buf, static_cast<std::size_t>(n));
            if (!answer_.empty() && all_.find("\x1b[c", asked_from_) != std::string::npos) {
                asked_from_ = all_.size();
                if (write(master_, answer_.data(), answer_.size()) < 0) break;
            }
        }
    });
}

pseudo_terminal::~pseudo_terminal() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

std::string pseudo_terminal::take() {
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

std::string pseudo_terminal::all() {
    std::lock_guard<std::mutex> lock(mutex_);
    return all_;
}

}  // namespace test_support

// A pseudo-terminal of cells of 10 x 20 pixels (80 x 25 unless told) for the
// terminal front-end; a thread collects what is written to it.
#pragma once
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace test_support {

class pseudo_terminal {
public:
    // answer: what the terminal says when asked for its primary device
    // attributes ("" says nothing); columns x rows cells.
    explicit pseudo_terminal(std::string answer = "", int columns = 80, int rows = 25);
    ~pseudo_terminal();
    pseudo_terminal(const pseudo_terminal&) = delete;
    pseudo_terminal& operator=(const pseudo_terminal&) = delete;

    bool ok() const { return in_ && out_; }
    // The terminal side, as a program's standard input and output.
    std::FILE* in() const { return in_; }
    std::FILE* out() const { return out_; }

    // What was written since the last call, once the writing has paused.
    std::string take();
    // Everything written so far.
    std::string all();

private:
    std::string answer_;
    std::string all_;
    std::size_t asked_from_ = 0;
    int master_ = -1, slave_ = -1;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string written_;
};

}  // namespace test_support

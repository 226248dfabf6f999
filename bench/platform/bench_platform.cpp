// Drawing speed with each front-end attached: a run draws a short line per
// simulation step and tests the keyboard between steps, as the programs'
// runs do. Presentation is paced, so an attached window or terminal must
// cost little against the headless front-end, which shows nothing.
//
// The window opens on the display when there is one, else under SDL's dummy
// video driver; the terminal runs on a pseudo-terminal (80 x 25, and a large
// one) whose output a thread reads and throws away.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/frontend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "platform/terminal_frontend.h"

using namespace platform;

namespace {

constexpr int lines_per_run = 100000;

void open_graphics() {
    int d = DETECT, m = 0;
    initgraph(d, m, "");
}

// Traces of short segments across the screen, like a live plot: each sweep
// across in the next colour and a little lower, so that every frame shows
// something new.
void draw_trace(bool test_keys) {
    int x0 = 0, y0 = 175;
    for (int i = 0; i < lines_per_run; ++i) {
        const int sweep = i / 92;  // 92 segments of 7 pixels cross the screen
        const int x1 = (i * 7) % 640, y1 = 120 + sweep % 100 + ((i * 13) % 101) - 50;
        if (x1 < x0) setcolor(1 + sweep % 15);
        line(x0, y0, x1, y1);
        x0 = x1;
        y0 = y1;
        if (test_keys) benchmark::DoNotOptimize(key_waiting());
    }
}

// A pseudo-terminal of 80 x 25 with a reader that drains what the terminal
// front-end writes.
class pseudo_terminal {
public:
    bool open(int columns = 80, int rows = 25) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
        in_ = fdopen(dup(slave_), "r");
        out_ = fdopen(dup(slave_), "w");
        reader_ = std::thread([this] {
            char buf[65536];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (poll(&p, 1, 50) > 0 && read(master_, buf, sizeof buf) <= 0) break;
            }
        });
        return in_ && out_;
    }
    ~pseudo_terminal() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (in_) std::fclose(in_);
        if (out_) std::fclose(out_);
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    std::FILE* in() const { return in_; }
    std::FILE* out() const { return out_; }

private:
    int master_ = -1, slave_ = -1;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::thread reader_;
    std::atomic<bool> stop_{false};
};

// Passes every call on and counts the frames presented.
class counting_frontend final : public frontend {
public:
    explicit counting_frontend(std::unique_ptr<frontend> inner) : inner_(std::move(inner)) {}
    void present() override {
        ++frames;
        inner_->present();
    }
    void pump(bool wait) override { inner_->pump(wait); }
    void tone(unsigned freq_hz) override { inner_->tone(freq_hz); }
    void suspend() override { inner_->suspend(); }
    void resume() override { inner_->resume(); }
    void shutdown() override { inner_->shutdown(); }
    static inline long frames = 0;

private:
    std::unique_ptr<frontend> inner_;
};

// The front-end (none for nullptr) attached while the trace is drawn, with
// or without a key test after each line.
void run(benchmark::State& state, std::unique_ptr<frontend> fe) {
    const bool test_keys = state.range(0) != 0;
    end_display();
    if (fe) set_frontend(std::make_unique<counting_frontend>(std::move(fe)));
    open_graphics();
    counting_frontend::frames = 0;
    for (auto _ : state) draw_trace(test_keys);
    state.SetItemsProcessed(state.iterations() * lines_per_run);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(counting_frontend::frames),
                                                  benchmark::Counter::kIsRate);
    end_display();
}

void BM_short_lines_no_frontend(benchmark::State& state) { run(state, nullptr); }
BENCHMARK(BM_short_lines_no_frontend)->Arg(0)->Arg(1)->ArgName("key_tests")->Unit(benchmark::kMillisecond);

void BM_short_lines_headless(benchmark::State& state) { run(state, make_headless_frontend("")); }
BENCHMARK(BM_short_lines_headless)->Arg(0)->Arg(1)->ArgName("key_tests")->Unit(benchmark::kMillisecond);

void BM_short_lines_window(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string why;
    auto fe = make_window_frontend(why);
    if (!fe) {
        state.SkipWithError(("no window: " + why).c_str());
        return;
    }
    run(state, std::move(fe));
}
BENCHMARK(BM_short_lines_window)->Arg(0)->Arg(1)->ArgName("key_tests")->Unit(benchmark::kMillisecond);

void BM_short_lines_terminal(benchmark::State& state) {
    pseudo_terminal pty;
    if (!pty.open(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)))) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    if (!std::getenv("TERM")) setenv("TERM", "xterm-256color", 1);
    std::string why;
    auto fe = make_terminal_frontend_on(pty.in(), pty.out(), "symbols", why);
    if (!fe) {
        state.SkipWithError(("no terminal: " + why).c_str());
        return;
    }
    run(state, std::move(fe));
}
BENCHMARK(BM_short_lines_terminal)
    ->Args({0, 80, 25})
    ->Args({1, 80, 25})
    ->Args({1, 240, 75})
    ->ArgNames({"key_tests", "columns", "rows"})
    ->Unit(benchmark::kMillisecond);

// What one frame of a changing graphics screen costs each front-end: the
// pacing keeps presentation under a fifth of a run's time whatever this is.
std::unique_ptr<frontend> window_or_skip(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string why;
    auto fe = make_window_frontend(why);
    if (!fe) state.SkipWithError(("no window: " + why).c_str());
    return fe;
}

void present_frames(benchmark::State& state, frontend& fe) {
    open_graphics();
    int i = 0;
    for (auto _ : state) {
        setcolor(i % 15 + 1);
        line(0, i % 350, 639, 349 - i % 350);
        ++i;
        fe.present();
    }
    closegraph();
}

void BM_frame_window(benchmark::State& state) {
    end_display();
    if (auto fe = window_or_skip(state)) {
        present_frames(state, *fe);
        fe->shutdown();
    }
}
BENCHMARK(BM_frame_window)->Unit(benchmark::kMillisecond);

void BM_frame_terminal(benchmark::State& state) {
    end_display();
    pseudo_terminal pty;
    if (!pty.open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    if (!std::getenv("TERM")) setenv("TERM", "xterm-256color", 1);
    std::string why;
    auto fe = make_terminal_frontend_on(pty.in(), pty.out(), "symbols", why);
    if (!fe) {
        state.SkipWithError(("no terminal: " + why).c_str());
        return;
    }
    present_frames(state, *fe);
    fe->shutdown();
}
BENCHMARK(BM_frame_terminal)
    ->Args({80, 25})
    ->Args({160, 50})
    ->Args({240, 75})
    ->ArgNames({"columns", "rows"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Drawing speed with and without a front-end: a run draws a short line per
// simulation step and tests the keyboard between steps, and an attached
// front-end must not slow that down.
#include <benchmark/benchmark.h>

#include "platform/frontend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/system.h"

using namespace platform;

namespace {

constexpr int lines_per_run = 100000;

void open_graphics() {
    int d = DETECT, m = 0;
    initgraph(d, m, "");
}

// A trace of short segments across the screen, like a live plot.
void draw_trace(bool test_keys) {
    int x0 = 0, y0 = 175;
    for (int i = 0; i < lines_per_run; ++i) {
        const int x1 = (i * 7) % 640, y1 = 175 + ((i * 13) % 101) - 50;
        line(x0, y0, x1, y1);
        x0 = x1;
        y0 = y1;
        if (test_keys) benchmark::DoNotOptimize(key_waiting());
    }
}

void BM_short_lines_no_frontend(benchmark::State& state) {
    end_display();
    open_graphics();
    for (auto _ : state) draw_trace(false);
    state.SetItemsProcessed(state.iterations() * lines_per_run);
}
BENCHMARK(BM_short_lines_no_frontend)->Unit(benchmark::kMillisecond);

void BM_short_lines_headless(benchmark::State& state) {
    set_frontend(make_headless_frontend(""));
    open_graphics();
    for (auto _ : state) draw_trace(false);
    state.SetItemsProcessed(state.iterations() * lines_per_run);
    end_display();
}
BENCHMARK(BM_short_lines_headless)->Unit(benchmark::kMillisecond);

void BM_short_lines_and_key_tests_no_frontend(benchmark::State& state) {
    end_display();
    open_graphics();
    for (auto _ : state) draw_trace(true);
    state.SetItemsProcessed(state.iterations() * lines_per_run);
}
BENCHMARK(BM_short_lines_and_key_tests_no_frontend)->Unit(benchmark::kMillisecond);

void BM_short_lines_and_key_tests_headless(benchmark::State& state) {
    set_frontend(make_headless_frontend(""));
    open_graphics();
    for (auto _ : state) draw_trace(true);
    state.SetItemsProcessed(state.iterations() * lines_per_run);
    end_display();
}
BENCHMARK(BM_short_lines_and_key_tests_headless)->Unit(benchmark::kMillisecond);

}  // namespace

// The keyboard BIOS: the queue of key codes and the calls that pump the
// front-end.
#include "platform/keyboard.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/core.h"
#include "platform/system.h"

namespace platform {

namespace {

// Queued keys in the order they came; pasted ones are flagged. A paste is
// typing the user did not do key by key: its characters wait for blocking
// reads, one each, and are neither seen by key tests nor dropped as
// type-ahead.
struct queued_key {
    int code;
    bool pasted;
};
std::deque<queued_key> g_keys;
std::size_t g_typed = 0;  // the queued keys that are not pasted
std::chrono::nanoseconds g_last_pump{};
// A front-end collects its input events at most this often from key tests.
constexpr std::chrono::milliseconds pump_interval{4};

// A run tests for a key after every step, tens of millions of times, so the
// clock is read only every clock_stride calls. The stride adapts to how far
// apart the calls are in wall time: it doubles (up to max_clock_stride)
// while the reads come well within the pump interval, and drops to 1 as soon
// as one read finds that more than two intervals went by, so slow steps
// still pump every few milliseconds.
constexpr unsigned max_clock_stride = 32;
unsigned clock_stride = 1;
unsigned calls_to_next_read = 0;
std::chrono::nanoseconds g_last_read{};

// Key tests come after every step of a run, so the clock they read must be
// cheap: a coarse one (it advances by the kernel's tick, a few
// milliseconds) costs a quarter of the precise one.
std::chrono::nanoseconds pump_clock() {
    if (core::clock_function clock = core::pacing_clock()) return clock();
#ifdef CLOCK_MONOTONIC_COARSE
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
#else
    return std::chrono::steady_clock::now().time_since_epoch();
#endif
}

}  // namespace

namespace core {

void restart_key_test_pacing() {
    quiet_key_tests = 0;
    clock_stride = 1;
    calls_to_next_read = 0;
    g_last_read = {};
    g_last_pump = {};
}

void hand_back_quiet_key_tests() {
    calls_to_next_read += quiet_key_tests;
    quiet_key_tests = 0;
}

namespace {

// A service's count and clock read: true when the front-end is due to be
// pumped (it then counts as pumped).
bool pump_due() {
    hand_back_quiet_key_tests();
    if (!active_frontend()) return false;
    if (calls_to_next_read > 0) {
        --calls_to_next_read;
        return false;
    }
    const auto now = pump_clock();
    const auto since_read = now - g_last_read;
    g_last_read = now;
    if (since_read > 2 * pump_interval)
        clock_stride = 1;
    else if (since_read < pump_interval / 2 && clock_stride < max_clock_stride)
        clock_stride *= 2;
    calls_to_next_read = clock_stride - 1;
    if (now - g_last_pump < pump_interval) return false;
    g_last_pump = now;
    return true;
}

void pump_frontend() {
    active_frontend()->pump(false);
    present_if_due();
}

void (*g_held_back_drawing)() = nullptr;

}  // namespace

void service_frontend() {
    if (pump_due()) pump_frontend();
}

}  // namespace core

namespace core {

bool key_waiting_in_full() {
    frontend* fe = active_frontend();
    if (g_keys.empty() && fe) fe->key_tested();
    if (pump_due()) {
        // The front-end may show the screen: drawing held back is done first.
        if (g_held_back_drawing) g_held_back_drawing();
        pump_frontend();
    }
    // The tests up to the next clock read do nothing but count down to it
    // while no typed key waits and the front-end does not count tests: they
    // are answered inline (key_waiting) until something changes that.
    if (fe && g_typed == 0 && !(g_keys.empty() && fe->counts_key_tests())) {
        quiet_key_tests = calls_to_next_read;
        calls_to_next_read = 0;
    }
    return g_typed > 0;
}

}  // namespace core

void hold_back_drawing(void (*draw)()) { core::g_held_back_drawing = draw; }

int read_key() {
    core::hand_back_quiet_key_tests();
    if (g_keys.empty()) {
        frontend* fe = core::active_frontend();
        if (fe == nullptr) {
            // No keyboard at all: nothing could ever arrive.
            end_display();
            std::fprintf(stderr, "key script ended\n");
            std::exit(exit_key_script_ended);
        }
        core::present_now();
        while (g_keys.empty()) fe->pump(true);
    } else {
        present_if_due();
    }
    const queued_key k = g_keys.front();
    g_keys.pop_front();
    if (!k.pasted) --g_typed;
    return k.code;
}

void flush_keys() {
    core::hand_back_quiet_key_tests();
    // Collect what the front-end holds first, so that type-ahead is dropped too.
    if (frontend* fe = core::active_frontend()) fe->pump(false);
    std::erase_if(g_keys, [](const queued_key& k) { return !k.pasted; });
    g_typed = 0;
}

void push_key(int code) {
    core::hand_back_quiet_key_tests();
    if (core::take_figure_key(code)) return;
    g_keys.push_back({code, false});
    ++g_typed;
}

void push_pasted_key(int code) {
    core::hand_back_quiet_key_tests();
    g_keys.push_back({code, true});
}

}  // namespace platform

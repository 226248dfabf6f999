// The keyboard BIOS: the queue of key codes and the calls that pump the
// front-end.
#include "platform/keyboard.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/core.h"
#include "platform/headless.h"
#include "platform/system.h"

namespace platform {

namespace {

std::deque<int> g_keys;
std::chrono::nanoseconds g_last_pump{};
// A front-end collects its input events at most this often from key tests.
constexpr std::chrono::milliseconds pump_interval{4};

// Key tests come after every step of a run, so the clock they read must be
// cheap: a coarse one (it advances by the kernel's tick, a few
// milliseconds) costs a quarter of the precise one.
std::chrono::nanoseconds pump_clock() {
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

void service_frontend() {
    frontend* fe = active_frontend();
    if (!fe) return;
    const auto now = pump_clock();
    if (now - g_last_pump < pump_interval) return;
    g_last_pump = now;
    fe->pump(false);
    present_if_due();
}

}  // namespace core

bool key_waiting() {
    if (core::headless_frontend* h = core::active_headless()) {
        if (g_keys.empty()) h->key_tested();
    }
    core::service_frontend();
    return !g_keys.empty();
}

int read_key() {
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
    const int k = g_keys.front();
    g_keys.pop_front();
    return k;
}

void flush_keys() {
    // Collect what the front-end holds first, so that type-ahead is dropped too.
    if (frontend* fe = core::active_frontend()) fe->pump(false);
    g_keys.clear();
}

void push_key(int code) { g_keys.push_back(code); }

}  // namespace platform

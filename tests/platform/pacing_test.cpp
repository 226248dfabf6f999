// Presentation pacing: a program that draws without testing for keys is
// still shown, and a front-end whose frames are slow is asked for fewer of
// them, so that presenting takes a small share of a run.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/frontend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/system.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A front-end whose frames take a given time; it counts them and the time
// they took.
class slow_frontend final : public platform::frontend {
public:
    slow_frontend(std::chrono::milliseconds cost, int& frames, clock_type::duration& spent)
        : cost_(cost), frames_(frames), spent_(spent) {}
    void present() override {
        const auto start = clock_type::now();
        std::this_thread::sleep_for(cost_);
        ++frames_;
        spent_ += clock_type::now() - start;
    }
    void pump(bool) override {}
    void tone(unsigned) override {}
    void suspend() override {}
    void resume() override {}
    void shutdown() override {}

private:
    std::chrono::milliseconds cost_;
    int& frames_;
    clock_type::duration& spent_;
};

// Draws short lines (and tests for keys after each, or not) for a while of
// wall time.
clock_type::duration draw_for(std::chrono::milliseconds how_long, bool test_keys) {
    int driver = platform::DETECT, mode = 0;
    platform::initgraph(driver, mode, "");
    const auto start = clock_type::now();
    for (int i = 0; clock_type::now() - start < how_long; ++i) {
        platform::line(i % 640, 100, (i * 7) % 640, 200);
        if (test_keys) platform::key_waiting();
    }
    const auto took = clock_type::now() - start;
    platform::closegraph();
    return took;
}

TEST(Pacing, DrawingIsShownAndSlowFramesAreAskedForLessOften) {
    const struct {
        int cost_ms;
        bool test_keys;
    } cases[] = {{0, false}, {0, true}, {10, false}, {10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cost_ms) + " ms a frame, key tests " + (c.test_keys ? "yes" : "no"));
        int frames = 0;
        clock_type::duration spent{};
        platform::set_frontend(std::make_unique<slow_frontend>(std::chrono::milliseconds(c.cost_ms), frames, spent));
        const clock_type::duration took = draw_for(std::chrono::milliseconds(300), c.test_keys);
        platform::end_display();
        // Shown while drawing, and never more often than 60 times a second.
        EXPECT_GE(frames, 2);
        EXPECT_LE(frames, 60 * std::chrono::duration<double>(took).count() + 2);
        // Slow frames: after each a pause of several times its cost.
        if (c.cost_ms > 0) {
            EXPECT_LT(std::chrono::duration<double>(spent).count(), 0.2 * std::chrono::duration<double>(took).count() + 0.011)
                << frames << " frames";
        }
    }
}

// A front-end that counts how often it is asked for its input events.
class counting_frontend final : public platform::frontend {
public:
    explicit counting_frontend(int& pumps) : pumps_(pumps) {}
    void present() override {}
    void pump(bool) override { ++pumps_; }
    void tone(unsigned) override {}
    void suspend() override {}
    void resume() override {}
    void shutdown() override {}

private:
    int& pumps_;
};

// Key tests come fast during a run, so the clock is not read at each; when
// they come slowly (a long step), the front-end is still asked for its
// events at nearly every test. Only lower bounds of wall time matter here:
// every slow test follows a sleep longer than two pump intervals.
TEST(Pacing, SlowKeyTestsStillPumpAfterFastOnes) {
    int pumps = 0;
    platform::set_frontend(std::make_unique<counting_frontend>(pumps));
    for (int i = 0; i < 100000; ++i) platform::key_waiting();
    const int before = pumps;
    constexpr int slow_tests = 60;
    for (int i = 0; i < slow_tests; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(9));
        platform::key_waiting();
    }
    platform::end_display();
    // At most a few dozen tests go by before the first clock read notices.
    EXPECT_GE(pumps - before, slow_tests - 32);
}

}  // namespace

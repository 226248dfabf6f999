// Presentation pacing: a program that draws without testing for keys is
// still shown, and a front-end whose frames are slow is asked for fewer of
// them, so that presenting takes a small share of a run. Time is a fake
// clock that the drawing and the frames advance, so the outcome does not
// depend on how loaded the machine is.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/core.h"
#include "platform/frontend.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/system.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

nanoseconds fake_now{std::chrono::hours(1)};
nanoseconds fake_clock() { return fake_now; }

// The fake clock is the platform's while a test runs.
class Pacing : public ::testing::Test {
protected:
    void SetUp() override { platform::core::set_pacing_clock(fake_clock); }
    void TearDown() override {
        platform::end_display();
        platform::core::set_pacing_clock(nullptr);
    }
};

// A front-end whose frames take a given time; it counts them and the time
// they took.
class slow_frontend final : public platform::frontend {
public:
    slow_frontend(nanoseconds cost, int& frames, nanoseconds& spent) : cost_(cost), frames_(frames), spent_(spent) {}
    void present() override {
        fake_now += cost_;
        ++frames_;
        spent_ += cost_;
    }
    void pump(bool) override {}
    void tone(unsigned) override {}
    void suspend() override {}
    void resume() override {}
    void shutdown() override {}

private:
    nanoseconds cost_;
    int& frames_;
    nanoseconds& spent_;
};

// Draws short lines, each taking step of time (and tests for keys after
// each, or not), for how_long of time; returns the time it took, frames
// included.
nanoseconds draw_for(nanoseconds how_long, nanoseconds step, bool test_keys) {
    int driver = platform::DETECT, mode = 0;
    platform::initgraph(driver, mode, "");
    const nanoseconds start = fake_now;
    for (int i = 0; fake_now - start < how_long; ++i) {
        fake_now += step;
        platform::line(i % 640, 100, (i * 7) % 640, 200);
        if (test_keys) platform::key_waiting();
    }
    const nanoseconds took = fake_now - start;
    platform::closegraph();
    return took;
}

double seconds(nanoseconds d) { return std::chrono::duration<double>(d).count(); }

TEST_F(Pacing, DrawingIsShownAndSlowFramesAreAskedForLessOften) {
    const struct {
        int cost_ms;
        bool test_keys;
        nanoseconds step;
    } cases[] = {{0, false, microseconds(20)}, {0, true, microseconds(20)}, {10, false, microseconds(20)},
                 {10, true, microseconds(20)}, {10, true, milliseconds(3)}, {40, true, microseconds(200)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cost_ms) + " ms a frame, key tests " + (c.test_keys ? "yes" : "no") +
                     ", steps of " + std::to_string(c.step.count()) + " ns");
        int frames = 0;
        nanoseconds spent{};
        platform::set_frontend(std::make_unique<slow_frontend>(milliseconds(c.cost_ms), frames, spent));
        const nanoseconds took = draw_for(milliseconds(2000), c.step, c.test_keys);
        platform::end_display();
        // Shown while drawing: a frame every sixtieth of a second, or after a
        // pause of eight times its cost; never more often than 60 times a
        // second.
        const double period = std::max(1.0 / 60, 9 * c.cost_ms / 1000.0);
        EXPECT_GE(frames, 0.8 * seconds(took) / period);
        EXPECT_LE(frames, 60 * seconds(took) + 2);
        // Slow frames: after each a pause of several times its cost, so
        // that presenting takes at most about a ninth of the time.
        if (c.cost_ms > 0) {
            EXPECT_LT(seconds(spent), seconds(took) / 8) << frames << " frames";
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
// events at nearly every test.
TEST_F(Pacing, SlowKeyTestsStillPumpAfterFastOnes) {
    int pumps = 0;
    platform::set_frontend(std::make_unique<counting_frontend>(pumps));
    for (int i = 0; i < 100000; ++i) {
        fake_now += nanoseconds(20);
        platform::key_waiting();
    }
    const int fast = pumps;
    EXPECT_LT(fast, 1000) << "fast tests pump at most every few milliseconds";
    constexpr int slow_tests = 60;
    for (int i = 0; i < slow_tests; ++i) {
        fake_now += milliseconds(9);
        platform::key_waiting();
    }
    // At most a few dozen tests go by before the first clock read notices.
    EXPECT_GE(pumps - fast, slow_tests - 32);
}

}  // namespace

namespace {

// A front-end that queues a key at its next pump once armed.
class key_at_pump_frontend final : public platform::frontend {
public:
    explicit key_at_pump_frontend(bool& armed) : armed_(armed) {}
    void present() override {}
    void pump(bool) override {
        if (armed_) platform::push_key('k'), armed_ = false;
    }
    void tone(unsigned) override {}
    void suspend() override {}
    void resume() override {}
    void shutdown() override {}

private:
    bool& armed_;
};

}  // namespace

// Most key tests of a run are answered inline, only counted towards the
// front-end's next pump. Whatever could change their answer is seen all
// the same: the tests after it find the key at the test they always did.
TEST_F(Pacing, KeyTestsAnsweredAheadSeeEveryChangeAtTheSameTest) {
    bool armed = false;
    const struct {
        const char* name;
        std::function<void()> start;   // the front-end, then fast tests
        std::function<void()> change;  // after them
        int quiet_tests_at_most;       // tests that find nothing before one finds the key
        bool exactly;
    } cases[] = {
        {"a key pushed", [&] { platform::set_frontend(std::make_unique<key_at_pump_frontend>(armed)); },
         [] { platform::push_key('k'); }, 0, true},
        {"a new key script counting tests", [] { platform::start_headless("x"); },
         [] { platform::start_headless("@poll 2 k"); }, 2, true},
        {"a key read, a @poll next", [] { platform::start_headless("a @poll 3 k"); },
         [] { EXPECT_EQ(platform::read_key(), 'a'); }, 3, true},
        {"a pasted key read before a @poll",  // tests count only with the queue empty
         [] {
             platform::start_headless("@poll 3 k");
             platform::push_pasted_key('p');
         },
         [] { EXPECT_EQ(platform::read_key(), 'p'); }, 3, true},
        {"a key queued by the front-end at a pump",
         [&] { platform::set_frontend(std::make_unique<key_at_pump_frontend>(armed)); }, [&] { armed = true; }, 32,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        // Fast tests until the coming ones are answered ahead.
        for (int i = 0; i < 1000 || platform::core::quiet_key_tests < 8; ++i) {
            fake_now += nanoseconds(20);
            ASSERT_FALSE(platform::key_waiting());
            ASSERT_LT(i, 2000);
        }
        c.change();
        int quiet = 0;
        for (;;) {
            fake_now += milliseconds(1);
            if (platform::key_waiting()) break;
            ASSERT_LE(++quiet, c.quiet_tests_at_most);
        }
        if (c.exactly) {
            EXPECT_EQ(quiet, c.quiet_tests_at_most);
        }
        EXPECT_TRUE(platform::key_waiting()) << "a waiting key stays until read";
        EXPECT_EQ(platform::read_key(), 'k');
        platform::end_display();
    }
}

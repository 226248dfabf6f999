#include <gtest/gtest.h>

#include <cctype>

#include "headless_screen.h"
#include "platform/speaker.h"
#include "tui/timing.h"

using namespace tui;

TEST(Timing, IntervalsAcrossMidnight) {
    struct {
        std::int32_t start, now, elapsed;
    } cases[] = {
        {0, 0, 0},
        {1000, 1250, 250},
        {ms_per_day - 20, 30, 50},  // a delay started just before midnight
        {ms_per_day - 10, ms_per_day - 10, 0},
        {500, 400, ms_per_day - 100},  // a clock that went back reads as almost a day
    };
    for (const auto& c : cases) EXPECT_EQ(ms_between(c.start, c.now), c.elapsed) << c.start << " -> " << c.now;
}

TEST(Timing, DelayWaitsAndAlertRestoresSpeaker) {
    tui_test::start_screen("");
    const std::int32_t t0 = sys_time();
    msdelay(30);
    EXPECT_GT(ms_between(t0, sys_time()), 30);
    const long before = alert_count();
    alert();
    EXPECT_EQ(alert_count(), before + 1);
    EXPECT_FALSE(platform::speaker_sounding());
    platform::speaker_on(100);
    sound1(1526, 1);
    EXPECT_TRUE(platform::speaker_sounding());
    platform::speaker_off();
}

TEST(Timing, DateTexts) {
    const std::string day = DayOfWeek();
    EXPECT_NE(std::string("SunMonTueWedThuFriSat").find(day), std::string::npos);
    EXPECT_EQ(day.size(), 3u);
    const std::string t = TimeOfDay();
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[2], ':');
    EXPECT_TRUE(t[0] == ' ' || t[0] == '1' || t[0] == '2');
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(t[3])));
    const std::string d = Date();
    ASSERT_EQ(d.size(), 8u);
    EXPECT_EQ(d[2], '/');
    EXPECT_EQ(d[5], '/');
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(d[3])));
}

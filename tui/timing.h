// Millisecond clock, busy-wait delay, the speaker tone and date texts.
#pragma once
#include <cstdint>
#include <string>

namespace tui {

constexpr std::int32_t ms_per_day = 24 * 3600000;

// Kept by start_ms_timer for ms_elapsed_time.
extern std::int32_t time_of_start;

// Milliseconds since midnight from the time of day (hundredths resolution).
std::int32_t sys_time();
// Milliseconds from start to now, measured modulo one day, so an interval
// that spans midnight is not negative.
std::int32_t ms_between(std::int32_t start, std::int32_t now);
// Wait until more than msec milliseconds have passed (also across midnight).
void msdelay(std::int16_t msec);
void start_ms_timer();
std::int32_t ms_elapsed_time();

// The speaker at frequency Hz for duration ms (divisor 1192576 / frequency),
// then silent again.
void sound1(std::int16_t frequency, std::int16_t duration);
// The error tone of refused keys: two short beeps of 1526 Hz.
void alert();
// Number of alert() calls since the program started (demos and tests).
long alert_count();

// "Sun" .. "Sat" of today.
std::string DayOfWeek();
// "hh:mm", 24-hour clock, hours below 10 with a leading blank.
std::string TimeOfDay();
// "mm/dd/yy", months below 10 with a leading blank.
std::string Date();

}  // namespace tui

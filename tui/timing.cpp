#include "tui/timing.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/clock.h"
#include "platform/speaker.h"

namespace tui {

std::int32_t time_of_start = 0;

namespace {

long alerts = 0;

// The PC's timer clock as this system has always used it (not 1193180).
constexpr std::int32_t timer_clock = 1192576;

}  // namespace

std::int32_t sys_time() {
    const platform::time_of_day t = platform::get_time_of_day();
    return t.hours * 3600000 + t.minutes * 60000 + t.seconds * 1000 + t.hundredths * 10;
}

std::int32_t ms_between(std::int32_t start, std::int32_t now) {
    std::int32_t d = (now - start) % ms_per_day;
    if (d < 0) d += ms_per_day;
    return d;
}

void msdelay(std::int16_t msec) {
    const std::int32_t start = sys_time();
    // The clock reads in hundredths; sleeping a little between readings keeps
    // the wait from burning a processor without changing when it ends.
    while (ms_between(start, sys_time()) <= msec) std::this_thread::sleep_for(std::chrono::microseconds(500));
}

void start_ms_timer() { time_of_start = sys_time(); }

std::int32_t ms_elapsed_time() { return sys_time() - time_of_start; }

void sound1(std::int16_t frequency, std::int16_t duration) {
    if (frequency <= 0) {  // no divisor exists: a silent wait of the same length
        msdelay(duration);
        return;
    }
    const unsigned divisor = static_cast<unsigned>(timer_clock / frequency) & 0xFFFFu;
    const bool was_sounding = platform::speaker_sounding();
    platform::speaker_on(divisor);
    msdelay(duration);
    if (!was_sounding) platform::speaker_off();
}

void alert() {
    ++alerts;
    sound1(1526, 3);
    msdelay(3);
    sound1(1526, 3);
}

long alert_count() { return alerts; }

std::string DayOfWeek() {
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const std::tm t = platform::local_time();
    return names[(t.tm_wday % 7 + 7) % 7];
}

std::string TimeOfDay() {
    const std::tm t = platform::local_time();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d:%02d", t.tm_hour % 100, t.tm_min % 100);
    return buf;
}

std::string Date() {
    const std::tm t = platform::local_time();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d/%02d/%02d", (t.tm_mon + 1) % 100, t.tm_mday % 100,
                  (t.tm_year % 100 + 100) % 100);
    return buf;
}

}  // namespace tui

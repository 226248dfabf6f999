// Clock and calendar.
#pragma once
#include <cstdint>
#include <ctime>

namespace platform {

// Time of day as the DOS clock gives it: hours, minutes, seconds and
// hundredths of the local time. Hundredths advance with the system clock.
struct time_of_day {
    int hours, minutes, seconds, hundredths;
};
time_of_day get_time_of_day();

// Local calendar time now.
std::tm local_time();

}  // namespace platform

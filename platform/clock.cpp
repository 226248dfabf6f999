// Clock and calendar from the host's real-time clock.
#include "platform/clock.h"

#include <time.h>

namespace platform {

time_of_day get_time_of_day() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm t{};
    const time_t secs = ts.tv_sec;
    localtime_r(&secs, &t);
    return {t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ts.tv_nsec / 10000000)};
}

std::tm local_time() {
    const time_t now = time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

}  // namespace platform

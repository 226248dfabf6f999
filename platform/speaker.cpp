// The PC speaker: its state here, the sound through the front-end.
#include "platform/speaker.h"

#include "platform/core.h"

namespace platform {

namespace {
bool g_sounding = false;
constexpr unsigned timer_clock = 1192576;  // Hz, the programs' timer constant
}  // namespace

void speaker_on(unsigned divisor) {
    // The timer counts 16 bits; a divisor of 0 counts 65536.
    const unsigned d = divisor & 0xFFFF ? divisor & 0xFFFF : 65536;
    g_sounding = true;
    if (frontend* fe = core::active_frontend()) fe->tone(timer_clock / d);
}

void speaker_off() {
    if (g_sounding)
        if (frontend* fe = core::active_frontend()) fe->tone(0);
    g_sounding = false;
}

bool speaker_sounding() { return g_sounding; }

}  // namespace platform

// The PC speaker: a square wave of a frequency until switched off.
#pragma once

namespace platform {

// Start the tone from the timer divisor (1192576 / divisor Hz).
void speaker_on(unsigned divisor);
void speaker_off();
bool speaker_sounding();

}  // namespace platform

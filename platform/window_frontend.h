// The window front-end (SDL2): the text screen with the 8 x 16 font, the
// graphics screen scaled to 4:3, keys from key and text events, the speaker
// as a square wave.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/frontend.h"

namespace platform {

// The window's picture as last presented, read back from the renderer:
// ARGB8888 pixels, width x height of the window's drawable area. false
// when fe is no window front-end.
bool read_window_picture(frontend& fe, std::vector<std::uint32_t>& argb, int& width, int& height);

}  // namespace platform

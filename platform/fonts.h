// CP437 bitmap fonts, generated at build time: one byte per scan line, bit 7
// is the leftmost pixel.
#pragma once
#include <cstdint>

namespace platform {

extern const std::uint8_t font_8x8[256][8];    // the graphics text font
extern const std::uint8_t font_8x14[256][14];  // character cells of mode 16
extern const std::uint8_t font_8x16[256][16];  // the window's text screen

}  // namespace platform

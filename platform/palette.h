// The 16 colours of the PC palette as RGB, and how a text attribute byte
// splits into colours. Shared by the core and every front-end.
#pragma once
#include <cstdint>

namespace platform {

struct rgb {
    std::uint8_t r, g, b;
};

inline constexpr rgb pc_colours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Text attribute: foreground in bits 0..3, background in bits 4..6, bit 7 is
// the blink bit (blinking is shown as steady text; the background keeps its
// three bits, as on a PC with blinking enabled).
constexpr int attribute_foreground(std::uint8_t attr) { return attr & 15; }
constexpr int attribute_background(std::uint8_t attr) { return (attr >> 4) & 7; }
constexpr bool attribute_blinks(std::uint8_t attr) { return (attr & 0x80) != 0; }

}  // namespace platform

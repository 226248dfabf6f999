// Decoding the window's key and text events into PC key codes.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// What one key-down event gives: the PC code (0 when the key gives none by
// itself, because its character comes with the text-input event that
// follows, or because it has no PC meaning), and whether the text-input
// event that may follow must be dropped (Alt and Ctrl combinations: their
// code is the key's, not the character's).
struct window_key {
    int code = 0;
    bool drop_text = false;
};

// sym is the SDL key code (layout-dependent), mod the SDL modifier state.
window_key decode_window_key(std::int32_t sym, std::uint16_t mod);

// The CP437 codes of the characters of a text-input event (UTF-8);
// characters without a CP437 code and control characters are left out.
std::vector<int> decode_text_input(std::string_view utf8);

}  // namespace platform

// What a front-end last showed of the video state, so that it draws only what
// changed since: the text screen cell by cell, the graphics screen as a whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/video.h"

namespace platform {

class text_shadow {
public:
    // The whole text memory is as last remembered.
    bool same_screen(const std::uint8_t* text) const { return std::memcmp(text, cells_, text_memory_size) == 0; }
    // The cell at byte offset i (character and attribute) is as remembered.
    bool same_cell(const std::uint8_t* text, int i) const {
        return text[i] == cells_[i] && text[i + 1] == cells_[i + 1];
    }
    void remember(const std::uint8_t* text) { std::memcpy(cells_, text, text_memory_size); }

private:
    std::uint8_t cells_[text_memory_size] = {};
};

class graphics_shadow {
public:
    // The count pixels and the 16 palette entries are as last remembered
    // (never, before the first remember).
    bool same(const std::uint8_t* pixels, std::size_t count, const std::uint8_t palette[16]) const {
        return pixels_.size() == count && std::memcmp(pixels, pixels_.data(), count) == 0 &&
               std::memcmp(palette, palette_, sizeof palette_) == 0;
    }
    void remember(const std::uint8_t* pixels, std::size_t count, const std::uint8_t palette[16]) {
        pixels_.assign(pixels, pixels + count);
        std::memcpy(palette_, palette, sizeof palette_);
    }

private:
    std::vector<std::uint8_t> pixels_;
    std::uint8_t palette_[16] = {};
};

}  // namespace platform

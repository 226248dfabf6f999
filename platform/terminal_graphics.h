// The graphics screen for a terminal as a sixel or kitty image, through
// chafa, and the choice between images and cells of symbols.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/palette.h"

namespace platform {

enum class graphics_output { symbols, sixel, kitty };

// The output for the --graphics option. "" or "auto" detects what the
// terminal on in_fd and out_fd shows: kitty or sixel images where chafa
// knows the terminal from the environment, else sixel where the terminal
// says so in its primary device attributes (asked with a short time-out),
// else symbols. Inside tmux and screen images are not tried by detection:
// they would need passthrough. false with a message in why for a value we
// do not know.
bool choose_graphics_output(const std::string& requested, int in_fd, int out_fd, graphics_output& out,
                            std::string& why);

// Whether an answer to the primary device attributes query (ESC [ ? class ;
// features c) lists feature 4, sixel graphics.
bool attributes_show_sixel(std::string_view answer);

// One character cell: the symbol and its PC colours (0..15).
struct symbol_cell {
    char32_t symbol;
    int fg, bg;
    bool operator==(const symbol_cell&) const = default;
};

// ANSI colour index (0 black, 1 red, 2 green, 3 yellow, 4 blue ...) of a PC
// colour (0 black, 1 blue, 2 green, 3 cyan, 4 red ...).
constexpr int ansi_of_pc_colour(int pc) {
    constexpr int table[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return table[pc & 15];
}

// Renders a screen of palette indices into an image.
class graphics_renderer {
public:
    graphics_renderer();
    ~graphics_renderer();
    graphics_renderer(const graphics_renderer&) = delete;
    graphics_renderer& operator=(const graphics_renderer&) = delete;

    // pixels: width x height palette indices; palette gives the PC colour
    // (0..15) each index shows. The image as a terminal sequence to write at
    // the cursor, covering columns x rows cells of cell_width x cell_height
    // pixels.
    std::string image(graphics_output kind, const std::uint8_t* pixels, int width, int height,
                      const std::uint8_t palette[16], int columns, int rows, int cell_width, int cell_height);

private:
    std::vector<std::uint8_t> rgba_;
    void fill_rgba(const std::uint8_t* pixels, int width, int height, const std::uint8_t palette[16]);
};

}  // namespace platform

#include "platform/terminal_graphics.h"

#include <chafa.h>

#include <cstdlib>
#include <cstring>

namespace platform {

bool choose_graphics_output(const std::string& requested, graphics_output& out, std::string& why) {
    if (requested == "symbols") {
        out = graphics_output::symbols;
        return true;
    }
    if (requested == "sixel") {
        out = graphics_output::sixel;
        return true;
    }
    if (requested == "kitty") {
        out = graphics_output::kitty;
        return true;
    }
    if (!requested.empty() && requested != "auto") {
        why = "unknown graphics output \"" + requested + "\" (use symbols, sixel or kitty)";
        return false;
    }
    out = graphics_output::symbols;
    const char* term = std::getenv("TERM");
    const bool multiplexer = std::getenv("TMUX") != nullptr || std::getenv("STY") != nullptr ||
                             (term && (std::strncmp(term, "screen", 6) == 0 || std::strncmp(term, "tmux", 4) == 0));
    if (multiplexer) return true;
    gchar** envp = g_get_environ();
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), envp);
    g_strfreev(envp);
    if (info) {
        if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
            out = graphics_output::kitty;
        else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
            out = graphics_output::sixel;
        chafa_term_info_unref(info);
    }
    return true;
}

// chafa works in our own thread: a frame's whole cost is then seen by the
// presentation pacing, and no pool of threads competes with the program's
// run for the processor between frames.
graphics_renderer::graphics_renderer() { chafa_set_n_threads(1); }
graphics_renderer::~graphics_renderer() = default;

void graphics_renderer::fill_rgba(const std::uint8_t* pixels, int width, int height,
                                  const std::uint8_t palette[16]) {
    rgba_.resize(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t* p = rgba_.data();
    for (int i = 0; i < width * height; ++i, p += 4) {
        const rgb& c = pc_colours[palette[pixels[i] & 15] & 15];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
    }
}

std::string graphics_renderer::image(graphics_output kind, const std::uint8_t* pixels, int width, int height,
                                     const std::uint8_t palette[16], int columns, int rows, int cell_width,
                                     int cell_height) {
    if (columns <= 0 || rows <= 0) return {};
    fill_rgba(pixels, width, height, palette);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_pixel_mode(
        config, kind == graphics_output::kitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), width, height, width * 4);
    // The fallback entry knows every sequence: the protocol was chosen
    // already, by detection or by the user.
    ChafaTermInfo* info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    GString* text = chafa_canvas_print(canvas, info);
    std::string out(text->str, text->len);
    g_string_free(text, TRUE);
    chafa_term_info_unref(info);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    return out;
}

}  // namespace platform

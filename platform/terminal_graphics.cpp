#include "platform/terminal_graphics.h"

#include <chafa.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// How long a terminal may take to answer the primary device attributes
// query. Terminals answer at once; one that does not answer costs this once
// at start-up.
constexpr int attributes_timeout_ms = 200;

// Asks the terminal for its primary device attributes and returns the
// answer ("" when none came in time). The terminal is put into
// non-canonical mode without echo for the while, so that the answer is
// neither shown nor held back until a line ends.
std::string ask_device_attributes(int in_fd, int out_fd) {
    termios saved{};
    if (tcgetattr(in_fd, &saved) != 0) return {};
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(in_fd, TCSANOW, &raw) != 0) return {};
    std::string answer;
    constexpr char query[] = "\x1b[c";
    if (write(out_fd, query, sizeof query - 1) == static_cast<ssize_t>(sizeof query - 1)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(attributes_timeout_ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{in_fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[64];
            const ssize_t n = read(in_fd, buf, sizeof buf);
            if (n <= 0) break;
            answer.append(buf, static_cast<std::size_t>(n));
            const std::size_t start = answer.find("\x1b[?");
            if (start != std::string::npos && answer.find('c', start) != std::string::npos) break;
        }
    }
    tcsetattr(in_fd, TCSANOW, &saved);
    return answer;
}

}  // namespace

bool attributes_show_sixel(std::string_view answer) {
    const std::size_t start = answer.find("\x1b[?");
    if (start == std::string_view::npos) return false;
    const std::size_t end = answer.find('c', start);
    if (end == std::string_view::npos) return false;
    const std::string_view list = answer.substr(start + 3, end - start - 3);
    // The first number is the terminal's class, the others its features.
    std::size_t at = list.find(';');
    while (at != std::string_view::npos) {
        const std::size_t next = list.find(';', at + 1);
        if (list.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1) == "4")
            return true;
        at = next;
    }
    return false;
}

bool choose_graphics_output(const std::string& requested, int in_fd, int out_fd, graphics_output& out,
                            std::string& why) {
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
    // The environment does not tell whether an xterm was built with sixel
    // support and started as a terminal that shows it: the terminal does.
    if (out == graphics_output::symbols && attributes_show_sixel(ask_device_attributes(in_fd, out_fd)))
        out = graphics_output::sixel;
    return true;
}

// chafa works in our own thread: a frame's whole cost is then seen by the
// presentation pacing, and no pool of threads competes with the program's
// run for the processor between frames.
graphics_renderer::graphics_renderer() { chafa_set_n_threads(1); }
graphics_renderer::~graphics_renderer() = default;

void graphics_renderer::fill_rgba(const std::uint8_t* pixels, int width, int height, const std::uint8_t palette[16]) {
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

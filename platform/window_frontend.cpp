#include "platform/window_frontend.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/change_shadow.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/keydecode_pc.h"
#include "platform/keydecode_window.h"
#include "platform/sdl_library.h"
#include "platform/video.h"
#include "platform/window_render.h"

namespace platform {

namespace {

// SDL, loaded when the first window starts. Every SDL function is called
// through it: a new one goes into PLATFORM_SDL_FUNCTIONS (sdl_library.h).
const sdl_library* sdl = nullptr;

// The PC's cursor blinks at about 3.75 Hz: on and off for 8 frames each of
// the 60 Hz display... in the window 267 ms each way.
constexpr Uint32 cursor_blink_ms = 267;
constexpr int default_width = 960;
constexpr int default_height = 720;
constexpr int audio_rate = 48000;
constexpr Sint16 tone_amplitude = 4000;

// The sound library reports every step of a failed search for a sound device
// on standard error; a machine without one is not an error of ours (the tone
// is then silent), so its reports are dropped. SDL loads the same library.
void ignore_sound_library_report(const char*, int, const char*, int, const char*, ...) {}

class window_frontend final : public frontend {
public:
    bool start(std::string& why);
    ~window_frontend() override { shutdown(); }

    void present() override;
    void pump(bool wait) override;
    void tone(unsigned freq_hz) override;
    void tell(const std::string& message) override {
        if (window_) sdl->SetWindowTitle(window_, message.c_str());
    }
    void suspend() override {}
    void resume() override {
        dirty_ = true;
        present();
    }
    void shutdown() override;

    bool read_picture(std::vector<std::uint32_t>& argb, int& width, int& height);

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* text_texture_ = nullptr;
    SDL_Texture* graphics_texture_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    bool audio_failed_ = false;
    std::atomic<unsigned> freq_{0};
    double phase_ = 0;  // audio thread only

    bool dirty_ = true;
    bool drop_text_ = false;
    bool pushed_ = false;  // a key was queued since the last pump began
    SDL_Texture* shown_ = nullptr;
    int last_mode_ = -1;
    std::vector<std::uint32_t> text_image_ = std::vector<std::uint32_t>(static_cast<std::size_t>(window_text_width) *
                                                                        window_text_height);
    std::vector<std::uint32_t> frame_;
    text_shadow text_shadow_;
    graphics_shadow graphics_shadow_;
    int cursor_shown_x_ = -1, cursor_shown_y_ = -1, cursor_first_ = 0, cursor_last_ = -1;

    void handle(const SDL_Event& e);
    bool present_text(bool mono);
    bool present_graphics();
    void draw_picture();
    void show(SDL_Texture* texture);
    void key(int code) {
        push_key(code);
        pushed_ = true;
    }
    static void audio_callback(void* self, Uint8* stream, int len);
};

bool window_frontend::start(std::string& why) {
    sdl->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour
    sdl->SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the platform handles SIGINT and SIGTERM
    // Only the display the environment names: without this SDL falls back
    // to drivers that show nothing (an off-screen window nobody sees) and
    // reports the failed tries on standard error. SDL_VIDEODRIVER, where set,
    // still chooses.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!chosen || !*chosen)
        sdl->SetHintWithPriority(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11", SDL_HINT_OVERRIDE);
    if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* x = std::getenv("DISPLAY");
        why = std::string("the display ") + (x && *x ? std::string("\"") + x + "\"" : std::string("\"\"")) +
              " cannot be opened: " + sdl->GetError();
        return false;
    }
    int w = default_width, h = default_height;
    SDL_Rect usable;
    if (sdl->GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        while ((w > usable.w || h > usable.h) && w > 640) {
            w -= 160;
            h -= 120;
        }
    }
    const char* title = program_invocation_short_name;
    window_ = sdl->CreateWindow(title && *title ? title : "window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        why = sdl->GetError();
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    sdl->SetWindowMinimumSize(window_, 320, 240);
    renderer_ = sdl->CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = sdl->CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) {
        text_texture_ = sdl->CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           window_text_width, window_text_height);
        graphics_texture_ = sdl->CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                               graphics_width, graphics_height);
    }
    if (!renderer_ || !text_texture_ || !graphics_texture_) {
        why = sdl->GetError();
        shutdown();
        return false;
    }
    sdl->StartTextInput();
    return true;
}

void window_frontend::shutdown() {
    if (audio_) {
        sdl->CloseAudioDevice(audio_);
        audio_ = 0;
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (text_texture_) sdl->DestroyTexture(text_texture_);
    if (graphics_texture_) sdl->DestroyTexture(graphics_texture_);
    if (renderer_) sdl->DestroyRenderer(renderer_);
    if (window_) {
        sdl->DestroyWindow(window_);
        sdl->QuitSubSystem(SDL_INIT_VIDEO);
    }
    text_texture_ = graphics_texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void window_frontend::draw_picture() {
    int w = 0, h = 0;
    sdl->GetRendererOutputSize(renderer_, &w, &h);
    const window_rect r = picture_rect(w, h);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    sdl->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl->RenderClear(renderer_);
    if (shown_) sdl->RenderCopy(renderer_, shown_, nullptr, &dst);
}

void window_frontend::show(SDL_Texture* texture) {
    shown_ = texture;
    draw_picture();
    sdl->RenderPresent(renderer_);
}

// Draws the cells that changed and the cursor in its blink phase; true when
// the picture differs from the one shown.
bool window_frontend::present_text(bool mono) {
    const std::uint8_t* text = text_memory();
    bool changed = dirty_;
    // The cell under the cursor shown last time is drawn again in any case,
    // which takes the cursor away.
    const int old_cell = cursor_shown_x_ >= 0 ? (cursor_shown_y_ * text_columns + cursor_shown_x_) * 2 : -1;
    for (int i = 0; i < text_memory_size; i += 2) {
        if (!dirty_ && i != old_cell && text_shadow_.same_cell(text, i)) continue;
        draw_text_cell(text_image_.data(), (i / 2) % text_columns, (i / 2) / text_columns, text[i], text[i + 1], mono);
        changed = true;
    }
    text_shadow_.remember(text);

    int first = 0, last = -1;
    const int cx = cursor_x(), cy = cursor_y();
    const bool on_screen = cx < text_columns && cy < text_rows;
    const bool blink_on = (sdl->GetTicks() / cursor_blink_ms) % 2 == 0;
    const bool visible = on_screen && blink_on &&
                         cursor_scan_lines(cursor_shape_start(), cursor_shape_end(), first, last);
    if (visible) {
        draw_text_cursor(text_image_.data(), cx, cy, text[(cy * text_columns + cx) * 2 + 1], mono, first, last);
        if (cx != cursor_shown_x_ || cy != cursor_shown_y_ || first != cursor_first_ || last != cursor_last_)
            changed = true;
        cursor_shown_x_ = cx;
        cursor_shown_y_ = cy;
        cursor_first_ = first;
        cursor_last_ = last;
    } else {
        if (cursor_shown_x_ >= 0) changed = true;
        cursor_shown_x_ = cursor_shown_y_ = -1;
    }
    if (changed) sdl->UpdateTexture(text_texture_, nullptr, text_image_.data(), window_text_width * 4);
    return changed;
}

bool window_frontend::present_graphics() {
    const std::uint8_t* pixels = graphics_pixels();
    constexpr std::size_t count = static_cast<std::size_t>(graphics_width) * graphics_height;
    std::uint8_t palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = static_cast<std::uint8_t>(palette_colour(i) & 15);
    if (!dirty_ && graphics_shadow_.same(pixels, count, palette)) return false;
    graphics_shadow_.remember(pixels, count, palette);
    frame_.resize(count);
    draw_graphics(frame_.data(), pixels, palette);
    sdl->UpdateTexture(graphics_texture_, nullptr, frame_.data(), graphics_width * 4);
    return true;
}

void window_frontend::present() {
    if (!renderer_) return;
    const int mode = video_mode();
    if (mode != last_mode_) dirty_ = true;
    last_mode_ = mode;
    if (mode == mode_ega_graphics) {
        if (present_graphics()) show(graphics_texture_);
    } else {
        if (present_text(mode == mode_mono_text)) show(text_texture_);
    }
    dirty_ = false;
}

void window_frontend::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        // A window manager that keeps Alt+F4 for itself asks to close
        // the window instead, and the F4 key never reaches us: a close
        // request with Alt held is that key, which the programs use,
        // not a request to end.
        if (sdl->GetModState() & KMOD_ALT) {
            key(pc_key_code(pc_key::f4, mod_alt));
            break;
        }
        end_program_from_frontend();
    case SDL_KEYDOWN: {
        const window_key k = decode_window_key(e.key.keysym.sym, e.key.keysym.mod);
        drop_text_ = k.drop_text;
        if (k.code > 0) key(k.code);
        break;
    }
    case SDL_TEXTINPUT:
        if (drop_text_) {
            drop_text_ = false;
            break;
        }
        for (int code : decode_text_input(e.text.text)) key(code);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_RESTORED) {
            dirty_ = true;
            present();
        }
        break;
    default:
        break;
    }
}

void window_frontend::pump(bool wait) {
    if (!renderer_) return;
    pushed_ = false;
    SDL_Event e;
    while (sdl->PollEvent(&e)) handle(e);
    // Waiting: wake for the cursor's blink too.
    while (wait && !pushed_) {
        present();
        sdl->WaitEventTimeout(nullptr, static_cast<int>(cursor_blink_ms / 4));
        while (sdl->PollEvent(&e)) handle(e);
    }
}

void window_frontend::audio_callback(void* self_ptr, Uint8* stream, int len) {
    auto* self = static_cast<window_frontend*>(self_ptr);
    auto* out = reinterpret_cast<Sint16*>(stream);
    const int samples = len / static_cast<int>(sizeof(Sint16));
    const unsigned freq = self->freq_.load(std::memory_order_relaxed);
    if (freq == 0) {
        std::memset(stream, 0, static_cast<std::size_t>(len));
        self->phase_ = 0;
        return;
    }
    const double step = static_cast<double>(freq) / audio_rate;
    for (int i = 0; i < samples; ++i) {
        out[i] = self->phase_ < 0.5 ? tone_amplitude : static_cast<Sint16>(-tone_amplitude);
        self->phase_ += step;
        if (self->phase_ >= 1.0) self->phase_ -= 1.0;
    }
}

void window_frontend::tone(unsigned freq_hz) {
    // Above half the sample rate a square wave cannot be played.
    if (freq_hz >= audio_rate / 2) freq_hz = 0;
    freq_.store(freq_hz, std::memory_order_relaxed);
    if (freq_hz == 0 || audio_ || audio_failed_) return;
    // The audio device opens with the first tone.
    if (sdl->snd_lib_error_set_handler) sdl->snd_lib_error_set_handler(ignore_sound_library_report);
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audio_failed_ = true;
        return;
    }
    SDL_AudioSpec want{};
    want.freq = audio_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = audio_callback;
    want.userdata = this;
    audio_ = sdl->OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio_ == 0) {
        audio_failed_ = true;
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    sdl->PauseAudioDevice(audio_, 0);
}

bool window_frontend::read_picture(std::vector<std::uint32_t>& argb, int& width, int& height) {
    if (!renderer_) return false;
    draw_picture();
    sdl->GetRendererOutputSize(renderer_, &width, &height);
    argb.resize(static_cast<std::size_t>(width) * height);
    return sdl->RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4) == 0;
}

}  // namespace

bool read_window_picture(frontend& fe, std::vector<std::uint32_t>& argb, int& width, int& height) {
    auto* w = dynamic_cast<window_frontend*>(&fe);
    return w && w->read_picture(argb, width, height);
}

std::unique_ptr<frontend> make_window_frontend(std::string& why) {
    sdl = load_sdl_library(why);
    if (!sdl) return nullptr;
    auto fe = std::make_unique<window_frontend>();
    if (!fe->start(why)) return nullptr;
    return fe;
}

}  // namespace platform

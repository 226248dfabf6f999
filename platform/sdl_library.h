// SDL2, loaded when the window front-end starts rather than with the
// program: the library and what it pulls in (sound servers, X11, Wayland)
// cost several milliseconds of every start, headless ones included.
#pragma once
#include <SDL.h>

#include <string>

namespace platform {

// Every SDL function the window front-end calls.
// The list is laid out by hand: the formatter does not lay it out the same way twice.
// clang-format off
#define PLATFORM_SDL_FUNCTIONS(X)                                                                           \
    X(CloseAudioDevice) X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(DestroyRenderer)              \
    X(DestroyTexture) X(DestroyWindow) X(GetDisplayUsableBounds) X(GetError) X(GetModState)                \
    X(GetRendererOutputSize) X(GetTicks) X(InitSubSystem) X(OpenAudioDevice) X(PauseAudioDevice)           \
    X(PollEvent) X(QuitSubSystem) X(RenderClear) X(RenderCopy) X(RenderPresent) X(RenderReadPixels)        \
    X(SetHint) X(SetHintWithPriority) X(SetRenderDrawColor) X(SetWindowMinimumSize) X(SetWindowTitle)      \
    X(StartTextInput) X(UpdateTexture) X(WaitEventTimeout)
// clang-format on

struct sdl_library {
#define PLATFORM_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    PLATFORM_SDL_FUNCTIONS(PLATFORM_SDL_MEMBER)
#undef PLATFORM_SDL_MEMBER
    // The sound library's error handler, when it is installed (SDL plays
    // through it); nullptr otherwise.
    int (*snd_lib_error_set_handler)(void (*)(const char*, int, const char*, int, const char*, ...)) = nullptr;
};

// SDL, loaded on the first call and kept; nullptr with the reason in `why`
// when the library or one of its functions cannot be found.
const sdl_library* load_sdl_library(std::string& why);

}  // namespace platform

// SDL2 through dlopen: the functions of sdl_library looked up by name.
#include "platform/sdl_library.h"

#include <dlfcn.h>

namespace platform {

const sdl_library* load_sdl_library(std::string& why) {
    static sdl_library library;
    static bool loaded = false;
    static std::string failure;
    if (loaded) return &library;
    if (!failure.empty()) {
        why = failure;
        return nullptr;
    }
    // The soname of SDL 2 on every distribution; RTLD_LOCAL keeps its
    // symbols out of the program's own namespace.
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        why = failure = std::string("cannot load SDL2: ") + (e ? e : "libSDL2-2.0.so.0 not found");
        return nullptr;
    }
    sdl_library l;
#define PLATFORM_SDL_LOOKUP(name)                                             \
    l.name = reinterpret_cast<decltype(l.name)>(dlsym(handle, "SDL_" #name)); \
    if (!l.name) {                                                            \
        why = failure = "cannot load SDL2: the library has no SDL_" #name;    \
        return nullptr;                                                       \
    }
    PLATFORM_SDL_FUNCTIONS(PLATFORM_SDL_LOOKUP)
#undef PLATFORM_SDL_LOOKUP
    if (void* sound = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL))
        l.snd_lib_error_set_handler = reinterpret_cast<decltype(l.snd_lib_error_set_handler)>(
            dlsym(sound, "snd_lib_error_set_handler"));
    library = l;
    loaded = true;
    return &library;
}

}  // namespace platform

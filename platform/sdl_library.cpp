// SDL2 through dlopen: the functions of sdl_library looked up by name.
#include "platform/sdl_library.h"

#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

const sdl_library* load_sdl_library(std::string& why) {
    return load_once<sdl_library>(why, [](sdl_library& l, std::string& failure) {
        // The soname of SDL 2 on every distribution.
        void* handle = open_shared_library("libSDL2-2.0.so.0", "SDL2", failure);
        if (!handle) return false;
#define PLATFORM_SDL_LOOKUP(name)                                                                       \
    l.name = reinterpret_cast<decltype(l.name)>(library_symbol(handle, "SDL_" #name, "SDL2", failure)); \
    if (!l.name) return false;
        PLATFORM_SDL_FUNCTIONS(PLATFORM_SDL_LOOKUP)
#undef PLATFORM_SDL_LOOKUP
        if (void* sound = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL))
            l.snd_lib_error_set_handler = reinterpret_cast<decltype(l.snd_lib_error_set_handler)>(
                dlsym(sound, "snd_lib_error_set_handler"));
        return true;
    });
}

}  // namespace platform

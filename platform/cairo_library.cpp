// cairo through dlopen: the functions of cairo_library looked up by name.
#include "platform/cairo_library.h"

#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

const cairo_library* load_cairo_library(std::string& why) {
    static cairo_library library;
    static bool loaded = false;
    static std::string failure;
    if (loaded) return &library;
    if (!failure.empty()) {
        why = failure;
        return nullptr;
    }
    void* handle = open_shared_library("libcairo.so.2", "cairo", failure);
    if (!handle) {
        why = failure;
        return nullptr;
    }
    cairo_library l;
#define PLATFORM_CAIRO_LOOKUP(name)                                                                        \
    l.name = reinterpret_cast<decltype(l.name)>(library_symbol(handle, "cairo_" #name, "cairo", failure)); \
    if (!l.name) {                                                                                         \
        why = failure;                                                                                     \
        return nullptr;                                                                                    \
    }
    PLATFORM_CAIRO_FUNCTIONS(PLATFORM_CAIRO_LOOKUP)
#undef PLATFORM_CAIRO_LOOKUP
    if (void* fonts = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL))
        l.FcFini = reinterpret_cast<void (*)()>(dlsym(fonts, "FcFini"));
    library = l;
    loaded = true;
    return &library;
}

}  // namespace platform

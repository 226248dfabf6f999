// cairo through dlopen: the functions of cairo_library looked up by name.
#include "platform/cairo_library.h"

#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

const cairo_library* load_cairo_library(std::string& why) {
    return load_once<cairo_library>(why, [](cairo_library& l, std::string& failure) {
        void* handle = open_shared_library("libcairo.so.2", "cairo", failure);
        if (!handle) return false;
#define PLATFORM_CAIRO_LOOKUP(name)                                                                        \
    l.name = reinterpret_cast<decltype(l.name)>(library_symbol(handle, "cairo_" #name, "cairo", failure)); \
    if (!l.name) return false;
        PLATFORM_CAIRO_FUNCTIONS(PLATFORM_CAIRO_LOOKUP)
#undef PLATFORM_CAIRO_LOOKUP
        if (void* fonts = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL))
            l.FcFini = reinterpret_cast<void (*)()>(dlsym(fonts, "FcFini"));
        return true;
    });
}

}  // namespace platform

#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

void* open_shared_library(const char* soname, const char* what, std::string& why) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        why = std::string("cannot load ") + what + ": " + (e ? e : std::string(soname) + " not found");
    }
    return handle;
}

void* library_symbol(void* handle, const char* symbol, const char* what, std::string& why) {
    void* address = dlsym(handle, symbol);
    if (!address) why = std::string("cannot load ") + what + ": the library has no " + symbol;
    return address;
}

}  // namespace platform

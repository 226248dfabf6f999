// Opening a shared library at run time, for the parts of the platform that
// only some runs need (the window, figures), so that a headless start loads
// none of them.
#pragma once
#include <string>

namespace platform {

// dlopen(soname) with RTLD_LOCAL, which keeps the library's symbols out of the
// program's own namespace. On failure: nullptr, and `why` says
// "cannot load WHAT: " and the loader's reason.
void* open_shared_library(const char* soname, const char* what, std::string& why);

// The address of `symbol` in `handle`. On failure: nullptr, and `why` says
// "cannot load WHAT: the library has no SYMBOL".
void* library_symbol(void* handle, const char* symbol, const char* what, std::string& why);

// A table of a library's functions, filled once: `fill(table, failure)` opens
// the library and looks its functions up, returning false (with `failure`
// said) when it cannot. Later calls give the same table, or the same failure
// in `why`, without trying again.
template <class Library, class Fill>
const Library* load_once(std::string& why, Fill fill) {
    static Library library;
    static bool loaded = false;
    static std::string failure;
    if (!loaded && failure.empty()) {
        Library table{};
        if (fill(table, failure)) {
            library = table;
            loaded = true;
        } else if (failure.empty()) {
            failure = "cannot load the library";
        }
    }
    if (loaded) return &library;
    why = failure;
    return nullptr;
}

}  // namespace platform

/*
 * Opens a shared library on the first symbol lookup and ends the process with a message on stderr
 * when the library or the symbol is missing, so a caller of the lookup never gets a null address.
 * A separate check tells whether a library is already mapped into the process, without loading it.
 */
#include "fnd/LazyLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fnd {

namespace {

[[noreturn]] void fail(const char* what, const char* why) {
    std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, what, why ? why : "unknown error");
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void* LazyLibrary::symbol(const char* name) {
    std::call_once(once_, [this] {
        // Local: its names are found through this handle only, never in place
        // of our definitions of them.
        handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) fail(soname_, dlerror());
        // Stored after handle_ with release order, so a thread that sees true through an acquire
        // load also sees the handle.
        open_.store(true, std::memory_order_release);
    });
    // Clears any older error, so the message read below belongs to this lookup.
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) {
        const char* why = dlerror();
        fail(name, why ? why : "no such function");
    }
    return address;
}

bool libraryIsLoaded(const char* fileName) {
    struct Search {
        const char* name;
        bool found;
    } search{fileName, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            const char* path = info->dlpi_name;
            if (!path) return 0;
            const char* base = std::strrchr(path, '/');
            base = base ? base + 1 : path;
            const std::size_t n = std::strlen(s->name);
            // "libassimp.so" matches "libassimp.so.5.2.4" but not "libassimp.so2".
            if (std::strncmp(base, s->name, n) == 0 && (base[n] == '\0' || base[n] == '.')) s->found = true;
            return s->found ? 1 : 0;
        },
        &search);
    return search.found;
}

}  // namespace fnd

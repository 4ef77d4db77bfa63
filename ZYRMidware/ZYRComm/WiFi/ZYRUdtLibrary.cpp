/*
 * Opens the UDT shared library at run time and fills a table of function pointers and constants
 * from it. shared() runs load() once and hands out the same table afterwards; load() fills the
 * table through bind() and readConstant(), and one missing symbol makes the whole result null.
 */
#include "ZYRMidware/ZYRComm/WiFi/ZYRUdtLibrary.h"

#include <dlfcn.h>

#include "fnd/Console.h"

namespace {
// The library's C++ symbols are looked up by their mangled names (its ABI).
template <typename T>
bool bind(void* handle, const char* name, T& out) {
    // dlsym knows only the name and returns an untyped address, so the type of out has to match
    // the symbol.
    void* p = dlsym(handle, name);
    if (!p) {
        fnd::consoleLog("udt: missing symbol %s", name);
        return false;
    }
    out = reinterpret_cast<T>(p);
    return true;
}

template <typename T>
bool readConstant(void* handle, const char* name, T& out) {
    // For a data symbol the address found points at the constant, so its value is copied out.
    const T* p = nullptr;
    if (!bind(handle, name, p)) return false;
    out = *p;
    return true;
}

const ZYRUdtLibrary* load() {
    void* handle = dlopen("libudt.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        fnd::consoleLog("udt: cannot load the library: %s", dlerror());
        return nullptr;
    }
    static ZYRUdtLibrary lib{};
    // The chain stops at the first missing symbol; the partly filled table is then not handed out.
    const bool ok = bind(handle, "_ZN3UDT7startupEv", lib.startup) && bind(handle, "_ZN3UDT7cleanupEv", lib.cleanup) &&
                    bind(handle, "_ZN3UDT6socketEiii", lib.socket) &&
                    bind(handle, "_ZN3UDT4bindEiPK8sockaddri", lib.bind) &&
                    bind(handle, "_ZN3UDT6listenEii", lib.listen) &&
                    bind(handle, "_ZN3UDT6acceptEiP8sockaddrPi", lib.accept) &&
                    bind(handle, "_ZN3UDT7connectEiPK8sockaddri", lib.connect) &&
                    bind(handle, "_ZN3UDT5closeEi", lib.close) &&
                    bind(handle, "_ZN3UDT11getsocknameEiP8sockaddrPi", lib.getsockname) &&
                    bind(handle, "_ZN3UDT10setsockoptEii6UDTOptPKvi", lib.setsockopt) &&
                    bind(handle, "_ZN3UDT4sendEiPKcii", lib.send) && bind(handle, "_ZN3UDT4recvEiPcii", lib.recv) &&
                    bind(handle, "_ZN3UDT17getlasterror_codeEv", lib.getlasterror_code) &&
                    readConstant(handle, "_ZN3UDT5ERRORE", lib.error) &&
                    readConstant(handle, "_ZN3UDT12INVALID_SOCKE", lib.invalidSocket) &&
                    readConstant(handle, "_ZN13CUDTException8ETIMEOUTE", lib.timeoutCode);
    // The handle stays open for the process's life: sockets may outlive any owner.
    return ok ? &lib : nullptr;
}
}  // namespace

const ZYRUdtLibrary* ZYRUdtLibrary::shared() {
    // The static initialiser runs once even with several threads calling. A failed load is
    // remembered too, so later calls get nullptr without another try.
    static const ZYRUdtLibrary* lib = load();
    return lib;
}

#pragma once
// A shared library opened when one of its functions is first called instead
// of at start-up: the libraries only some screens need (movie files, 3D
// models, PDF) take no memory in a run that never opens those screens.
//
// The library is not linked. Its functions keep their names: a source of the
// layer that owns the library defines each one with ZYR_LAZY_FUNCTION, which
// opens the library on the first call and jumps to the real function, so
// callers include the library's headers and call it as before. A C++
// library stays behind an interface of our own in a module, opened the same
// way by its path (docs/ARCHITECTURE.md).

#include <atomic>
#include <mutex>

namespace fnd {

class LazyLibrary {
public:
    // `soname`: the name the loader finds it by ("libavformat.so.59"), or a
    // module's path.
    explicit constexpr LazyLibrary(const char* soname) noexcept : soname_(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The address of `name`, the library opened on the first call (from any
    // thread). A library or function that cannot be found ends the process
    // with both names, as a missing library at start-up would have.
    void* symbol(const char* name);
    template <typename Function>
    Function function(const char* name) {
        return reinterpret_cast<Function>(symbol(name));
    }

    const char* soname() const { return soname_; }
    // Whether a call has opened it (tests, the console's account of a run).
    bool isOpen() const { return open_.load(std::memory_order_acquire); }

private:
    const char* soname_;
    std::once_flag once_;
    void* handle_ = nullptr;
    std::atomic<bool> open_{false};
};

// Whether the process has a library of this file name (without its version,
// "libassimp.so") mapped, opened by anyone.
bool libraryIsLoaded(const char* fileName);

}  // namespace fnd

// Defines `name` (declared by the library's header, which the compiler checks
// the definition against) as the lazy library's own.
//   ZYR_LAZY_FUNCTION(formatLibrary, int, av_read_frame, (AVFormatContext* s, AVPacket* p), (s, p))
#define ZYR_LAZY_FUNCTION(library, result, name, parameters, arguments)                                \
    extern "C" result name parameters {                                                               \
        static const auto real = (library).function<decltype(&name)>(#name);                         \
        return real arguments;                                                                        \
    }

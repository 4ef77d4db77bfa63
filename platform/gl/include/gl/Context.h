#pragma once
// OpenGL ES 2 contexts, headless: EGL's surfaceless platform, no window or
// pbuffer surface; drawing goes into framebuffer objects. A context is
// current on at most one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

namespace gl {

// How much lower than normal drawing in software runs (the software
// rasteriser's worker threads, render threads that ask for it).
constexpr int kSoftwareDrawingNiceness = 10;

class Context {
public:
    // Null when the machine has no usable GLES 2 (the reason is in lastError()).
    static std::shared_ptr<Context> create(const std::shared_ptr<Context>& shareWith = nullptr);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool makeCurrent();
    // Releases this context from the calling thread when it is current there.
    void doneCurrent();
    bool isCurrent() const;
    // Releases whatever context is current on the calling thread.
    static void clearCurrent();
    // Whether any context is current on the calling thread.
    static bool anyCurrent();
    // A number of this context's own, never given to another context of the
    // process, and that of the context current on the calling thread (0: none
    // of ours). Per-context caches key on it.
    std::uint64_t identifier() const;
    static std::uint64_t currentIdentifier();
    // Whether the context of that identifier still exists.
    static bool isLive(std::uint64_t identifier);
    static std::string lastError();
    // Renderer and version strings (for logs).
    std::string rendererDescription();
    // An extension function of the GLES API by name; null when the
    // implementation has none of that name.
    static void* procAddress(const char* name);

private:
    Context();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

using ContextPtr = std::shared_ptr<Context>;

// Makes a context current for a scope and restores the previous one.
class ScopedCurrent {
public:
    explicit ScopedCurrent(Context& context);
    ~ScopedCurrent();
    bool ok() const { return ok_; }

private:
    Context& context_;
    bool ok_;
};

}  // namespace gl

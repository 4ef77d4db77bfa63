/*
 * Creates windowless OpenGL ES 2 contexts on one process-wide EGL display and keeps track of which
 * exist and which is current on the calling thread. display() opens the display on first use and
 * keeps it; Context::create() makes a context there, optionally sharing objects with another, and
 * enters it in a map from EGL handle to identifier, which the destructor clears again.
 * ScopedCurrent brackets a piece of work with makeCurrent() and doneCurrent(). One mutex covers
 * opening the display, another the map.
 */
#include "gl/Context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "gl/GL.h"

namespace gl {

namespace {

std::mutex gDisplayMutex;
EGLDisplay gDisplay = EGL_NO_DISPLAY;
std::string gLastError;

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// A software rasteriser (Mesa's) starts its worker threads with the first
// context, and they inherit that thread's priority. Drawing in software is
// CPU work that must not slow the decoders and the UI (a late picture is
// overtaken by the next; a late access unit delays every picture after it),
// so that first context is made on a thread of lowered priority.
void startRasterThreadsBelowNormal(EGLDisplay d) {
    using DriverName = const char* (*)(EGLDisplay);
    // An extension function, so it is looked up at run time; without it, or when the name lacks
    // "swrast", no extra thread is started.
    auto driverName = reinterpret_cast<DriverName>(eglGetProcAddress("eglGetDisplayDriverName"));
    const char* name = driverName ? driverName(d) : nullptr;
    if (!name || !std::strstr(name, "swrast")) return;
    std::thread([d] {
        // Linux keeps niceness per thread, so using the kernel's thread id leaves the caller's own
        // priority as it was.
        const auto tid = id_t(syscall(SYS_gettid));
        setpriority(PRIO_PROCESS, tid, getpriority(PRIO_PROCESS, tid) + kSoftwareDrawingNiceness);
        // EGL keeps the bound API per thread, so this new thread has to bind OpenGL ES itself.
        if (!eglBindAPI(EGL_OPENGL_ES_API)) return;
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (c != EGL_NO_CONTEXT) eglDestroyContext(d, c);
    }).join();
}

EGLDisplay display() {
    std::lock_guard<std::mutex> lock(gDisplayMutex);
    if (gDisplay != EGL_NO_DISPLAY) return gDisplay;
    EGLDisplay d = EGL_NO_DISPLAY;
    // Asked without a display, EGL lists its client extensions, or returns null where it does not
    // support that query.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const std::string ext = extensions ? extensions : "";
    if (ext.find("EGL_MESA_platform_surfaceless") != std::string::npos) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (d == EGL_NO_DISPLAY) {
        gLastError = "no surfaceless EGL display";
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) {
        gLastError = "eglInitialize failed";
        return EGL_NO_DISPLAY;
    }
    startRasterThreadsBelowNormal(d);
    // Stored only once initialisation has succeeded, so after a failure the next call tries again
    // from the start.
    gDisplay = d;
    return gDisplay;
}

// Our contexts by EGL handle, for the identifier of the current one.
std::mutex gContextsMutex;
std::map<EGLContext, std::uint64_t> gContexts;
// Starts at 1 because currentIdentifier() answers 0 for "none". Counting on means that a handle
// value EGL uses again still gets a new identifier.
std::atomic<std::uint64_t> gNextIdentifier{1};

}  // namespace

struct Context::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::uint64_t identifier = 0;
};

Context::Context() : impl_(std::make_unique<Impl>()) {}

Context::~Context() {
    if (impl_->context != EGL_NO_CONTEXT) {
        {
            // Erased before the handle is destroyed: EGL may then give the same value to a new
            // context, whose entry a later erase would remove.
            std::lock_guard<std::mutex> lock(gContextsMutex);
            gContexts.erase(impl_->context);
        }
        // EGL puts off destroying a context while it is current, so it is released on this thread
        // first.
        if (eglGetCurrentContext() == impl_->context)
            eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(impl_->display, impl_->context);
    }
}

std::shared_ptr<Context> Context::create(const std::shared_ptr<Context>& shareWith) {
    EGLDisplay d = display();
    if (d == EGL_NO_DISPLAY) return nullptr;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        gLastError = "eglBindAPI failed";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext share = shareWith ? shareWith->impl_->context : EGL_NO_CONTEXT;
    EGLContext c = eglCreateContext(d, EGL_NO_CONFIG_KHR, share, attributes);
    if (c == EGL_NO_CONTEXT) {
        gLastError = "eglCreateContext failed";
        return nullptr;
    }
    std::shared_ptr<Context> context(new Context());
    context->impl_->display = d;
    context->impl_->context = c;
    context->impl_->identifier = gNextIdentifier++;
    {
        std::lock_guard<std::mutex> lock(gContextsMutex);
        gContexts[c] = context->impl_->identifier;
    }
    return context;
}

bool Context::makeCurrent() {
    // Skips a needless switch. No surface is bound, so drawing has to go to frame buffer objects.
    if (eglGetCurrentContext() == impl_->context) return true;
    if (!eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->context)) {
        gLastError = "eglMakeCurrent failed";
        return false;
    }
    return true;
}

void Context::doneCurrent() {
    // Another context that has become current meanwhile is left alone.
    if (eglGetCurrentContext() == impl_->context)
        eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool Context::isCurrent() const { return eglGetCurrentContext() == impl_->context; }

void Context::clearCurrent() {
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}
bool Context::anyCurrent() { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

std::uint64_t Context::identifier() const { return impl_->identifier; }

std::uint64_t Context::currentIdentifier() {
    EGLContext c = eglGetCurrentContext();
    if (c == EGL_NO_CONTEXT) return 0;
    std::lock_guard<std::mutex> lock(gContextsMutex);
    auto it = gContexts.find(c);
    // A current context that create() did not make is not in the map and also gives 0.
    return it == gContexts.end() ? 0 : it->second;
}

bool Context::isLive(std::uint64_t identifier) {
    std::lock_guard<std::mutex> lock(gContextsMutex);
    // The map is keyed by handle, so finding an identifier means walking through it.
    for (const auto& [handle, id] : gContexts)
        if (id == identifier) return true;
    return false;
}

std::string Context::lastError() {
    std::lock_guard<std::mutex> lock(gDisplayMutex);
    return gLastError;
}

std::string Context::rendererDescription() {
    ScopedCurrent current(*this);
    if (!current.ok()) return {};
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(r ? r : "?") + " | " + (v ? v : "?");
}

void* Context::procAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

ScopedCurrent::ScopedCurrent(Context& context) : context_(context), ok_(false) {
    ok_ = context_.makeCurrent();
}

// Leaves no context current, even when this one was already current before the scope began; code
// that goes on drawing afterwards must make it current again.
ScopedCurrent::~ScopedCurrent() {
    if (ok_) context_.doneCurrent();
}

}  // namespace gl

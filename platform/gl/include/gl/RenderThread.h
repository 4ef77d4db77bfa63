#pragma once
// A thread with a GLES context of its own, current there for the thread's
// whole life: work posted to it runs there, in order. It stands in for the
// phone's GPU, which draws while the thread that asked for the drawing goes
// on: on a machine that draws in software the drawing is CPU work, and a
// decoder that waited for it would fall behind the stream.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "gl/Context.h"

namespace gl {

class RenderThread {
public:
    // BelowNormal: the thread runs kSoftwareDrawingNiceness lower, for CPU
    // work of drawing that must not slow the decoders and the UI.
    enum class Priority { Normal, BelowNormal };
    // AtStart: the context is made and current before create() returns.
    // WhenFirstNeeded: work runs without one until it calls ensureContext(),
    // so a thread that may never draw costs no GL driver.
    enum class ContextStart { AtStart, WhenFirstNeeded };
    // Null when the context is made at start and none can be (the reason is
    // in Context::lastError()).
    static std::unique_ptr<RenderThread> create(const std::string& name, Priority priority = Priority::Normal,
                                                ContextStart start = ContextStart::AtStart);
    // Runs what was posted, then ends the thread. The owner deletes its GL
    // objects before, with sync().
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    void post(std::function<void()> work);
    // Runs the work there after everything posted before, and waits for it.
    // On the render thread itself it runs at once.
    void sync(const std::function<void()>& work);
    bool isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    // On the thread: makes the context current, made the first time; false
    // when none can be made (tried once).
    bool ensureContext();
    // On the thread: the context is made and current.
    bool hasContext() const { return context_ != nullptr; }

private:
    RenderThread() = default;
    void run(ContextStart start);

    ContextPtr context_;
    bool contextFailed_ = false;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    bool current_ = false;  // set once the thread has made the context current
    std::thread thread_;
};

}  // namespace gl

/*
 * Runs queued work in order on one thread that can own a GL context. create() waits until the
 * start has succeeded or failed; post() queues and returns, while sync() also waits for its work
 * to finish. The queue and the state flags are guarded by mutex_, but the context belongs to the
 * thread alone. Destruction lets queued work finish before joining, so it must not happen on the
 * thread itself.
 */
#include "gl/RenderThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace gl {

std::unique_ptr<RenderThread> RenderThread::create(const std::string& name, Priority priority, ContextStart start) {
    std::unique_ptr<RenderThread> thread(new RenderThread());
    RenderThread* self = thread.get();
    thread->thread_ = std::thread([self, name, priority, start] {
        // Linux takes at most 15 characters here and rejects a longer name outright.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        if (priority == Priority::BelowNormal) {
            const auto tid = id_t(syscall(SYS_gettid));
            // On Linux niceness belongs to the thread, so passing the thread id slows down this
            // thread alone.
            setpriority(PRIO_PROCESS, tid, getpriority(PRIO_PROCESS, tid) + kSoftwareDrawingNiceness);
        }
        self->run(start);
    });
    std::unique_lock<std::mutex> lock(thread->mutex_);
    thread->cv_.wait(lock, [&] { return thread->current_ || thread->stopping_; });
    if (!thread->current_) {
        lock.unlock();
        return nullptr;  // the destructor joins the thread
    }
    return thread;
}

RenderThread::~RenderThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool RenderThread::ensureContext() {
    if (context_) return true;
    // A failure is remembered, so later calls don't try again.
    if (contextFailed_) return false;
    auto made = Context::create();
    if (made && made->makeCurrent()) {
        context_ = std::move(made);
        return true;
    }
    contextFailed_ = true;
    return false;
}

void RenderThread::run(ContextStart start) {
    const bool ok = start == ContextStart::WhenFirstNeeded || ensureContext();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = ok;
        if (!ok) stopping_ = true;
    }
    cv_.notify_all();
    if (!ok) return;
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [&] { return stopping_ || !work_.empty(); });
            if (work_.empty()) break;  // stopping, and everything posted has run
            work = std::move(work_.front());
            work_.pop_front();
        }
        work();
    }
    if (context_) context_->doneCurrent();
    context_.reset();
}

void RenderThread::post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        work_.push_back(std::move(work));
    }
    cv_.notify_all();
}

void RenderThread::sync(const std::function<void()>& work) {
    // Waiting for its own queue would deadlock, so the work runs at once, ahead of anything
    // queued.
    if (isCurrentThread()) {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        work_.push_back([&] {
            work();
            // Notifying under the lock keeps the waiter from returning and destroying doneCv
            // during the call.
            std::lock_guard<std::mutex> l(doneMutex);
            done = true;
            doneCv.notify_all();
        });
    }
    cv_.notify_all();
    std::unique_lock<std::mutex> l(doneMutex);
    doneCv.wait(l, [&] { return done; });
}

}  // namespace gl

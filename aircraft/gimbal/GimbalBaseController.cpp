/*
 * Runs one camera-attitude watch at a time for the whole process and hands gimbal acknowledgements
 * to a replaceable handler. The watch's queue, running flag and pacer live in one shared object,
 * not in a controller, so a start on one controller is refused while another's loop runs. Each
 * pass reads through the getPitch hook, which here fails and leaves the records alone, and passes
 * the angles to the caller's block.
 */
#include "aircraft/gimbal/GimbalBaseController.h"

#include "aircraft/gimbal/GimbalLoopPacer.h"
#include "dispatch/Dispatch.h"
#include "fnd/Singleton.h"

namespace {

constexpr double kGimbalWatchInterval = 0.1;

struct GimbalWatch {
    std::mutex mutex;
    dispatch::QueuePtr queue;  // created at the first watch; dropped with the singletons
    std::atomic<bool> running{false};
    GimbalLoopPacer pacer;
};

GimbalWatch& gimbalWatch() {
    static GimbalWatch& w = *new GimbalWatch;  // never destroyed: a watch may outlive statics
    return w;
}

dispatch::QueuePtr gimbalWatchQueue() {
    GimbalWatch& w = gimbalWatch();
    std::lock_guard lock(w.mutex);
    if (!w.queue) {
        // Guarded by the watch's mutex. The queue may be made many times, after each reset, but
        // the hook is added once.
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            // A reset stops every queue's thread: the next watch makes its queue again.
            fnd::SingletonRegistry::instance().addResetHook([] {
                GimbalWatch& g = gimbalWatch();
                std::lock_guard l(g.mutex);
                g.queue.reset();
                g.running.store(false);
            });
        }
        w.queue = dispatch::createSerialQueue("asyncWatchCameraAttitudeQueue");
    }
    return w.queue;
}

}  // namespace

bool GimbalBaseController::setPitch(GimbalControlParameter, GimbalControlParameter) { return false; }
bool GimbalBaseController::getPitch(GimbalControlParameter*, GimbalControlParameter*) { return false; }
bool GimbalBaseController::getPitch(GimbalControlParameter*, GimbalControlParameter*, GimbalControlParameter*) {
    return false;
}

void GimbalBaseController::setAckHandler(AckHandler handler) {
    std::lock_guard lock(ackMutex_);
    attiACKHandler_ = std::move(handler);
}

void GimbalBaseController::handleAck(const GimbalAck& ack) const {
    AckHandler handler;
    {
        // The handler is copied under the lock and called after it, so it may itself call
        // setAckHandler without deadlock.
        std::lock_guard lock(ackMutex_);
        handler = attiACKHandler_;
    }
    if (handler) handler(ack);
}

bool GimbalBaseController::isWatchingCameraAttitude() { return gimbalWatch().running.load(); }
GimbalLoopPacer& GimbalBaseController::watchPacer() { return gimbalWatch().pacer; }

void GimbalBaseController::startWatchCameraAttitudeUsingBlock(AttitudeWatch block) {
    GimbalWatch& w = gimbalWatch();
    auto self = weak_from_this().lock();
    if (!self) return;  // no shared_ptr owns it: no loop can hold it
    bool idle = false;
    // One atomic step tests and claims the flag, so of two simultaneous starts one wins; the
    // other's block is dropped, not queued.
    if (!w.running.compare_exchange_strong(idle, true)) return;
    w.pacer.loopBegan();
    gimbalWatchQueue()->async([self, block = std::move(block), &w]() mutable {
        // Nothing clears this flag: it satisfies the pacer's sleep, and the loop ends through stop
        // alone.
        std::atomic<bool> going{true};
        while (going.load()) {
            // Fresh zeroed records each pass: the read's result is ignored, so a failed read that
            // writes nothing reports 0, 0, 0 and not the last angles.
            GimbalControlParameter pitch{}, yaw{};
            self->getPitch(&pitch, &yaw);
            bool stop = false;
            if (block) block(pitch.ptzAngle, 0, yaw.ptzAngle, &stop);
            else stop = true;
            if (stop) break;  // no sleep once the block has ended the watch
            w.pacer.sleep(kGimbalWatchInterval, going);
        }
        w.running.store(false);
        w.pacer.loopEnded();
        gimbalReleaseOnMain(self);
    });
}

#pragma once
// The abstract gimbal attitude controller: sets and reads pitch and yaw
// through a pair of control records, and watches the camera's attitude in
// one loop for the whole class (queue "asyncWatchCameraAttitudeQueue").
// The set and read operations are hooks: here they answer NO and touch
// nothing; a subclass that talks to a gimbal overrides them. They are called
// from the loops' threads, never under a lock of the controller.
//
// Held by shared_ptr: a running loop holds its controller until it ends.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "aircraft/gimbal/GimbalAck.h"
#include "aircraft/gimbal/GimbalControlParameter.h"

class GimbalLoopPacer;

class GimbalBaseController : public std::enable_shared_from_this<GimbalBaseController> {
public:
    using AckHandler = std::function<void(const GimbalAck&)>;
    // (pitch angle, roll angle, yaw angle, stop flag): set the flag to end the watch.
    using AttitudeWatch = std::function<void(std::int32_t, std::int32_t, std::int32_t, bool*)>;

    GimbalBaseController() = default;
    virtual ~GimbalBaseController() = default;
    GimbalBaseController(const GimbalBaseController&) = delete;
    GimbalBaseController& operator=(const GimbalBaseController&) = delete;

    // Hooks: NO here.
    virtual bool setPitch(GimbalControlParameter pitch, GimbalControlParameter yaw);
    virtual bool getPitch(GimbalControlParameter* pitch, GimbalControlParameter* yaw);
    virtual bool getPitch(GimbalControlParameter* pitch, GimbalControlParameter* roll, GimbalControlParameter* yaw);

    void setAckHandler(AckHandler handler);
    // Hands an acknowledgement to the handler (none: nothing).
    void handleAck(const GimbalAck& ack) const;

    // Starts the class's one watch loop on this controller (nothing while
    // one runs): each pass reads pitch and yaw, calls the block (none: the
    // watch ends), then sleeps 100 ms, until the block sets its stop flag.
    void startWatchCameraAttitudeUsingBlock(AttitudeWatch block);
    static bool isWatchingCameraAttitude();
    static GimbalLoopPacer& watchPacer();  // tests step the watch by it

private:
    mutable std::mutex ackMutex_;
    AckHandler attiACKHandler_;
};

#pragma once
// The gimbal logic: speed steering from a normalised offset, the attitude copy.
// While steering runs a repeating 0.1 s timer sends one speed command (Gimbal
// 12) per tick from the offset at that tick; stopping sends one last command
// with the enable bit cleared. Main thread only.

#include <memory>
#include <optional>

#include "fnd/Observation.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/product/ZYRLogic.h"
#include "ui/Geometry.h"

namespace fnd {
class SingletonRegistry;
class Timer;
}

class ZYRGimbalLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRGimbalLogic> sharedInstance();
    ~ZYRGimbalLogic() override;

    // The last gimbal attitude push (Gimbal 5), or null before the first.
    const GimbalData* currentGimbalState() const { return currentGimbalState_ ? &*currentGimbalState_ : nullptr; }

    // x to the right, y downwards; each axis clamped to [-1, 1] (NaN as 0).
    void setControlOffsetPoint(ui::Point offset);
    ui::Point controlOffsetPoint() const { return controlOffsetPoint_; }

    // Starts the 0.1 s timer (nothing when it runs); the first command goes
    // out at the first tick.
    void startControlGimbal();
    // Stops the timer and sends the stop command; nothing when not steering.
    void stopControlGimbal();
    // The timer's action: one speed command with the enable bit set.
    void controlGimbalAction();
    bool isControllingGimbal() const { return gimbalTimer_ != nullptr; }

    // The speed command body for an offset: x × 540 and -y × 540, each
    // computed in double precision and truncated toward zero.
    static GimbalSpeedCommand speedCommandFor(ui::Point offset, bool enable);

private:
    friend class fnd::SingletonRegistry;
    ZYRGimbalLogic();
    void sendSpeed(bool enable);

    std::optional<GimbalData> currentGimbalState_;
    ui::Point controlOffsetPoint_{0, 0};
    std::shared_ptr<fnd::Timer> gimbalTimer_;
    fnd::Observation attitudeObservation_;
};

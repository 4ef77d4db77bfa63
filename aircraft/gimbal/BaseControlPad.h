#pragma once
// The base of the gimbal control pads: a plain view built in code with the
// handler that checks the gimbal's attitude acknowledgement.

#include <functional>

#include "aircraft/gimbal/GimbalAck.h"
#include "ui/View.h"

class BaseControlPad : public ui::View {
public:
    static constexpr std::int32_t kAttitudeAckCommand = 36;
    static constexpr std::int32_t kAttitudeAckLength = 6;
    // True when the acknowledgement was taken (command 36, code 0, 6 bytes of data).
    using AckHandler = std::function<bool(const GimbalAck&)>;

    explicit BaseControlPad(const ui::Rect& frame);
    std::string className() const override { return "BaseControlPad"; }
    const AckHandler& attitudeDetectionHandler() const { return attitudeDetectionHandler_; }

private:
    AckHandler attitudeDetectionHandler_;
};

#pragma once
// The camera bar on the right of the live view, least: what the flight
// screen calls of it. It keeps the last camera status it was given (none
// once the camera is gone) and counts the refreshes; the real buttons come
// with the camera screens.

#include <optional>
#include <string>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRView.h"
#include "protocol/commands/ZYRCameraRecords.h"

class ZYRCameraControllView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRCameraControllView"; }

    // Null: the camera is gone (the buttons disable themselves).
    void updateCameraControllButtonStatus(const ZYRCameraPushStatusInfoStruct* status);
    const std::optional<ZYRCameraPushStatusInfoStruct>& lastStatus() const { return lastStatus_; }
    unsigned statusUpdateCount() const { return statusUpdateCount_; }
    bool buttonsEnabled() const { return lastStatus_.has_value(); }

    using ui::View::setHidden;
    void setHidden(bool hidden, ZYRPopTransitionType type) { ::setHidden(*this, hidden, type); }

private:
    std::optional<ZYRCameraPushStatusInfoStruct> lastStatus_;
    unsigned statusUpdateCount_ = 0;
};

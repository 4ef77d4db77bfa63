#pragma once
// The camera bar on the right of the live view, least: what the flight
// screen calls of it. It keeps the last camera status it was given (none
// once the camera is gone), counts the refreshes and shows the running
// recording's time; the real buttons come with the camera screens.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRView.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "ui/Label.h"

class ZYRCameraControllView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRCameraControllView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;

    // Hidden while nothing records; else the recording's time.
    std::shared_ptr<ui::Label> timeLabel() const { return timeLabel_.lock(); }
    // "hh:mm:ss", or "mm:ss" below an hour.
    static std::string recordTimeText(std::uint16_t seconds);

    // Null: the camera is gone (the buttons disable themselves).
    void updateCameraControllButtonStatus(const ZYRCameraPushStatusInfoStruct* status);
    const std::optional<ZYRCameraPushStatusInfoStruct>& lastStatus() const { return lastStatus_; }
    unsigned statusUpdateCount() const { return statusUpdateCount_; }
    bool buttonsEnabled() const { return lastStatus_.has_value(); }

    // The camera's work mode: 0 photo, 1 video, 2 playback; -1 before the first report.
    int workMode() const { return workMode_; }
    void setWorkMode(int mode) { workMode_ = mode; }
    int exposureMode() const { return exposureMode_; }
    void setExposureMode(int mode) { exposureMode_ = mode; }
    bool isAELock() const { return isAELock_; }
    void setIsAELock(bool locked) { isAELock_ = locked; }

    using ui::View::setHidden;
    void setHidden(bool hidden, ZYRPopTransitionType type) { ::setHidden(*this, hidden, type); }

private:
    std::weak_ptr<ui::Label> timeLabel_;
    std::optional<ZYRCameraPushStatusInfoStruct> lastStatus_;
    unsigned statusUpdateCount_ = 0;
    int exposureMode_ = 0;
    int workMode_ = -1;
    bool isAELock_ = false;
};

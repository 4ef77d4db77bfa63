#include "camera/bar/ZYRCameraControllView.h"

#include <cstdio>

#include "fnd/ThreadCheck.h"
#include "ui/LayoutResource.h"

void ZYRCameraControllView::registerOutlets(ui::OutletRegistry& outlets) { outlets.outlet("timeLabel", timeLabel_); }

std::string ZYRCameraControllView::recordTimeText(std::uint16_t seconds) {
    const unsigned h = seconds / 3600, m = (seconds / 60) % 60, s = seconds % 60;
    char text[16];
    if (h > 0) std::snprintf(text, sizeof text, "%02u:%02u:%02u", h, m, s);
    else std::snprintf(text, sizeof text, "%02u:%02u", m, s);
    return text;
}

void ZYRCameraControllView::updateCameraControllButtonStatus(const ZYRCameraPushStatusInfoStruct* status) {
    ZYR_ASSERT_MAIN_THREAD();
    ++statusUpdateCount_;
    if (status) lastStatus_ = *status;
    else lastStatus_.reset();
    if (auto label = timeLabel()) {
        const bool recording = status && status->isVideoRecording() != 0;
        label->setHidden(!recording);
        if (recording) label->setText(recordTimeText(status->recordTime));
    }
}

/*
 * Keeps a copy of the latest camera status, or none on null, main thread only.
 */
#include "camera/ZYRCameraControllView.h"

#include "fnd/ThreadCheck.h"

void ZYRCameraControllView::updateCameraControllButtonStatus(const ZYRCameraPushStatusInfoStruct* status) {
    ZYR_ASSERT_MAIN_THREAD();
    ++statusUpdateCount_;
    if (status) lastStatus_ = *status;
    else lastStatus_.reset();
}

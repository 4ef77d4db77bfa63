#include "media/ZYRPlaybackLogic.h"

#include "fnd/Singleton.h"
#include "protocol/commands/ZYRCameraRecords.h"

// Placeholder bodies: the playback logic is being written.

std::shared_ptr<ZYRPlaybackLogic> ZYRPlaybackLogic::sharedInstance() { return fnd::singleton<ZYRPlaybackLogic>(); }

ZYRPlaybackLogic::ZYRPlaybackLogic() = default;

ZYRPlaybackLogic::~ZYRPlaybackLogic() = default;

namespace {
std::shared_ptr<ZYRPlaybackCameraControl>& controlSlot() {
    static std::shared_ptr<ZYRPlaybackCameraControl> control;
    return control;
}
}  // namespace

void ZYRPlaybackLogic::setCameraControl(std::shared_ptr<ZYRPlaybackCameraControl> control) { controlSlot() = std::move(control); }
std::shared_ptr<ZYRPlaybackCameraControl> ZYRPlaybackLogic::cameraControl() { return controlSlot(); }
void ZYRPlaybackLogic::startListening() { listening_ = true; }
void ZYRPlaybackLogic::doVirtualPress(unsigned) {}
void ZYRPlaybackLogic::doDeleteAction(unsigned, unsigned) {}
void ZYRPlaybackLogic::doVideoControll(unsigned, unsigned) {}
void ZYRPlaybackLogic::toViewSinglePhotoAtIndex(unsigned) {}
void ZYRPlaybackLogic::scalePlaybackPhotoSize(float, bool) {}
void ZYRPlaybackLogic::moveViewToPoint(std::uint32_t, std::uint32_t) {}
void ZYRPlaybackLogic::commitChange(CommitCompletion completion) { commitCallbackBlock_ = std::move(completion); }
void ZYRPlaybackLogic::cancelCommit() {}
void ZYRPlaybackLogic::resetTargetByCurrent() {}
void ZYRPlaybackLogic::handlePlaybackParam(const PlaybackParamInfo&) {}
void ZYRPlaybackLogic::handleCameraStatus(const ZYRCameraPushStatusInfoStruct&) {}
fnd::Observation ZYRPlaybackLogic::observePlayback(PlaybackObserver observer) { return playbackObservers_.add(std::move(observer)); }
fnd::Observation ZYRPlaybackLogic::observeCameraStatus(StatusObserver observer) { return statusObservers_.add(std::move(observer)); }

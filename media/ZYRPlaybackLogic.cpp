/*
 * Turns playback actions into command words for the camera and keeps a zoomed view in step with
 * it. scalePlaybackPhotoSize and moveViewToPoint change only the target scale and centre;
 * commitChange rounds and sends them, scale first. The camera's playback pushes update the current
 * values, and handlePlaybackParam compares the two to settle the pending completion, which a
 * timeout, a cancel or a later commit can settle instead. startListening must have run for those
 * pushes to arrive, and command words are dropped while no camera control is set.
 */
#include "media/ZYRPlaybackLogic.h"

#include <cmath>

#include "dispatch/Dispatch.h"
#include "fnd/Singleton.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCameraPlaybackCommands.h"
#include "protocol/commands/ZYRCameraRecords.h"

namespace {

std::shared_ptr<ZYRPlaybackCameraControl>& controlSlot() {
    static std::shared_ptr<ZYRPlaybackCameraControl> control;
    return control;
}

constexpr std::uint32_t bit(unsigned n) { return 1u << n; }

void sendWord(std::uint32_t word) {
    if (auto control = ZYRPlaybackLogic::cameraControl()) control->setupCameraControl(word);
}

void sendWord(std::uint32_t word, std::uint16_t data) {
    if (auto control = ZYRPlaybackLogic::cameraControl()) control->setupCameraControl(word, data);
}

void sendVirtualButton(std::uint32_t code) {
    ZYRPackManager::sharedInstance()->sendPack(ZYRCameraVirtualButtonPack::packWithType(code));
}

constexpr double kCommitPointDelay = 0.4;
constexpr double kCommitTimeout = 2.0;
constexpr int kConfirmingPushes = 3;
constexpr std::uint16_t kMaxScale = 300;
constexpr std::uint16_t kNoZoom = 100;

}  // namespace

std::shared_ptr<ZYRPlaybackLogic> ZYRPlaybackLogic::sharedInstance() { return fnd::singleton<ZYRPlaybackLogic>(); }

ZYRPlaybackLogic::ZYRPlaybackLogic() = default;

ZYRPlaybackLogic::~ZYRPlaybackLogic() {
    if (!listening_) return;
    if (auto pm = ZYRPackManager::existingInstance()) pm->removeListenerForTarget(this);
}

void ZYRPlaybackLogic::setCameraControl(std::shared_ptr<ZYRPlaybackCameraControl> control) { controlSlot() = std::move(control); }
std::shared_ptr<ZYRPlaybackCameraControl> ZYRPlaybackLogic::cameraControl() { return controlSlot(); }

// Needs an object owned by a shared_ptr, as shared_from_this throws otherwise. The flag keeps a
// second call from registering the listeners twice.
void ZYRPlaybackLogic::startListening() {
    if (listening_) return;
    listening_ = true;
    auto pm = ZYRPackManager::sharedInstance();
    std::weak_ptr<ZYRPlaybackLogic> weak = weak_from_this();
    const std::shared_ptr<void> target = shared_from_this();
    pm->addListenPackClass<ZYRCameraPushPlaybackParamPack>(
        target, [weak](const std::shared_ptr<ZYRCameraPushPlaybackParamPack>& pack) {
            if (auto self = weak.lock()) self->handlePlaybackParam(pack->bodyRecord<PlaybackParamInfo>());
        });
    pm->addListenPackClass<ZYRCameraPushStatusInfoPack>(
        target, [weak](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& pack) {
            if (auto self = weak.lock()) self->handleCameraStatus(pack->bodyRecord<ZYRCameraPushStatusInfoStruct>());
        });
}

void ZYRPlaybackLogic::doVirtualPress(unsigned code) {
    switch (code) {
        case 4: sendWord(bit(18)); break;
        case 6: sendWord(bit(24)); break;
        case 7: sendWord(bit(23)); break;
        case 8: sendWord(bit(22)); break;
        case 9: sendWord(bit(21)); break;
        case 10: sendWord(bit(17)); break;
        case 12: sendWord(bit(26)); break;
        case 13: sendWord(bit(25)); break;
        case 14: sendWord(bit(27)); break;
        case 15: sendWord(bit(20)); break;
        case 16: sendWord(bit(19)); break;
        case 17:
        case 18: sendVirtualButton(code); break;
        default: break;  // 5, 11 and the rest send nothing
    }
}

// Types 4 to 8 share bit 29 and differ in the data alone. The values 252 to 255 are taken by types
// 7, 5, 8 and 6, so an index for type 4 must stay below 252.
void ZYRPlaybackLogic::doDeleteAction(unsigned type, unsigned index) {
    switch (type) {
        case 0:
        case 2: sendWord(bit(18)); break;
        case 1: sendWord(bit(17)); break;
        case 3: sendWord(bit(16)); break;
        case 4: sendWord(bit(29), static_cast<std::uint16_t>(index & 0xFF)); break;
        case 5: sendWord(bit(29), 253); break;
        case 6: sendWord(bit(29), 255); break;
        case 7: sendWord(bit(29), 252); break;
        case 8: sendWord(bit(29), 254); break;
        default: break;
    }
}

void ZYRPlaybackLogic::doVideoControll(unsigned type, unsigned value) {
    switch (type) {
        case 0: sendWord(bit(9)); break;
        case 1: sendWord(bit(8)); break;
        case 2: sendWord(bit(11)); break;
        case 3: sendWord(bit(12)); break;
        case 4: sendWord(bit(13), static_cast<std::uint16_t>(value & 0xFF)); break;
        default: break;
    }
}

void ZYRPlaybackLogic::toViewSinglePhotoAtIndex(unsigned index) {
    sendWord(bit(28), static_cast<std::uint16_t>(index & 0xFF));
}

// Factor 3.5 gives 350 and is capped at 300. Factor 0.8 gives 80, which sets 100, or leaves the
// target scale unchanged when isEnableSingle is true. The old centre is then clamped again,
// because a smaller zoom shows more of the photo and leaves the centre less room.
void ZYRPlaybackLogic::scalePlaybackPhotoSize(float factor, bool isEnableSingle) {
    // In float, as the factor comes: 1.237 × 100 truncates to 123.
    const float x = factor * 100.0f;
    if (x > kMaxScale) {
        targetScale_ = kMaxScale;
    } else if (x >= kNoZoom) {
        targetScale_ = static_cast<std::uint16_t>(x);
    } else if (!isEnableSingle) {
        targetScale_ = kNoZoom;
    }
    moveViewToPoint(targetPosition_.x, targetPosition_.y);
}

// Clamps the centre so that the visible part stays within the photo. For 4000 × 3000 at scale 200,
// s is 2 and halfH 750, so y stays between 750 and 2250; aspect is 0.75 and halfW about 1333, so x
// stays between 1333 and 2666.
void ZYRPlaybackLogic::moveViewToPoint(std::uint32_t x, std::uint32_t y) {
    // A scale of 0 would divide by zero below.
    if (targetScale_ == 0) return;
    const float w = static_cast<float>(currentSize_.width);
    const float h = static_cast<float>(currentSize_.height);
    const float s = static_cast<float>(targetScale_) * 0.01f;
    const float halfH = (h / s) * 0.5f;
    float minY = halfH, maxY = h - halfH;
    float minX, maxX;
    const float aspect = (w / h) * 0.5625f;  // the screen's 16:9 against the photo
    // At this zoom the photo's whole width fits on the screen, so x is pinned to the middle.
    if (1.0f / aspect >= s) {
        minX = maxX = w * 0.5f;
    } else {
        const float halfW = ((w / s) * 0.5f) / aspect;
        minX = halfW;
        maxX = w - halfW;
    }
    auto clamp = [](float v, float lo, float hi) {
        if (v < lo) v = lo;
        if (v > hi) v = hi;
        // A photo of no size gives NaN bounds: nothing to clamp to.
        if (!(v >= 0)) return std::uint32_t{0};
        return static_cast<std::uint32_t>(v);
    };
    targetPosition_.x = clamp(static_cast<float>(x), minX, maxX);
    targetPosition_.y = clamp(static_cast<float>(y), minY, maxY);
}

void ZYRPlaybackLogic::commitChange(CommitCompletion completion) {
    // An unfinished commit is told first that it was replaced, as there is room for one pending
    // completion.
    if (commitCallbackBlock_) commitCallbackBlock_(CommitReplaced);
    auto replaced = std::move(completion);
    const std::uint32_t n = ++commitCounter_;
    // Rounds to the nearest multiple of 20, the unit in which the point is sent: 1333 becomes 1340
    // and 750 becomes 760. An odd scale goes down by one, 123 to 122. handlePlaybackParam later
    // compares with these rounded values.
    targetPosition_.x = (targetPosition_.x + 10) / 20 * 20;
    targetPosition_.y = (targetPosition_.y + 10) / 20 * 20;
    if (targetScale_ % 2 == 1) targetScale_ = static_cast<std::uint16_t>(targetScale_ - 1);
    sendWord(bit(30), targetScale_);
    std::weak_ptr<ZYRPlaybackLogic> weak = weak_from_this();
    dispatch::afterMain(kCommitPointDelay, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Read when the delay ends, so a move made in between is included. Each coordinate gets
        // one byte: 1340 and 760 become 67 and 38, packed as 67 + 38 × 256 = 9795.
        const std::uint32_t x = self->targetPosition_.x / 20, y = self->targetPosition_.y / 20;
        sendWord(bit(31), static_cast<std::uint16_t>((x & 0xFF) | ((y & 0xFF) << 8)));
    });
    dispatch::afterMain(kCommitTimeout, [weak, n] {
        auto self = weak.lock();
        // The number check keeps the timer of an earlier commit from ending a later one.
        if (!self || self->currentCommitIndex_ != n || !self->commitCallbackBlock_) return;
        auto pending = std::move(self->commitCallbackBlock_);
        self->commitCallbackBlock_ = nullptr;
        pending(CommitNotConfirmed);
    });
    commitCallbackBlock_ = std::move(replaced);
    currentCommitIndex_ = n;
}

// Withdraws only the completion; the scale is already sent, and a delayed point still goes out.
void ZYRPlaybackLogic::cancelCommit() {
    if (!commitCallbackBlock_) return;
    auto pending = std::move(commitCallbackBlock_);
    commitCallbackBlock_ = nullptr;
    pending(CommitReplaced);
}

void ZYRPlaybackLogic::resetTargetByCurrent() {
    targetPosition_ = currentPosition_;
    targetScale_ = currentScale_;
}

void ZYRPlaybackLogic::handlePlaybackParam(const PlaybackParamInfo& info) {
    currentScale_ = info.zoomRatio;
    currentPosition_ = {info.currentPositionX, info.currentPositionY};
    currentSize_ = {info.currentSizeWidth, info.currentSizeHeight};
    fileSelectedCount_ = info.selectedNum;
    videoDuration_ = info.totalLifeTime;
    if (commitCallbackBlock_) {
        const float ts = targetScale_, cs = currentScale_;
        const float dx = std::fabs(static_cast<float>(targetPosition_.x) - static_cast<float>(currentPosition_.x));
        const float dy = std::fabs(static_cast<float>(targetPosition_.y) - static_cast<float>(currentPosition_.y));
        // The scale may differ by less than 4 and each coordinate by at most 20, one step of the
        // sent grid. A target of 200 at (1340, 760) is confirmed by 198 at (1330, 770). When both
        // scales are exactly 100 the position is not compared.
        const bool confirms = (std::fabs(ts - cs) < 4 && dx < 21 && dy < 21) || (ts == cs && ts == 100);
        if (confirms) {
            if (++matchCounter_ >= kConfirmingPushes) {
                // Cleared before the call, so the completion can start a new commit without being
                // reported as replaced.
                auto pending = std::move(commitCallbackBlock_);
                commitCallbackBlock_ = nullptr;
                matchCounter_ = 0;
                pending(CommitReached);
            }
        } else {
            // One mismatch starts the count over: the three confirming pushes must be consecutive.
            matchCounter_ = 0;
        }
    }
    playbackObservers_.notifyOnMain(info);
}

// Takes over two fields of the push and notifies the observers each time, changed or not.
void ZYRPlaybackLogic::handleCameraStatus(const ZYRCameraPushStatusInfoStruct& status) {
    cameraStatus_.workMode = status.workMode;
    cameraStatus_.sdcardState = status.SDCardState();
    statusObservers_.notifyOnMain(cameraStatus_);
}

fnd::Observation ZYRPlaybackLogic::observePlayback(PlaybackObserver observer) { return playbackObservers_.add(std::move(observer)); }
fnd::Observation ZYRPlaybackLogic::observeCameraStatus(StatusObserver observer) { return statusObservers_.add(std::move(observer)); }

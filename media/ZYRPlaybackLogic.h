#pragma once
// The camera's playback steering: turns the playback screen's actions into
// camera command words of the on-screen control channel (or the camera's
// virtual-button packet) and keeps what the camera's playback-state push
// reports (zoom, centre, photo size, selection count, video length).
// Main thread only. One commit of a zoom and pan is pending at most; its
// completion hears 0 (reached: three confirming pushes), 1 (not confirmed
// within 2 s) or 2 (replaced by a newer commit, or cancelled).

#include <cstdint>
#include <functional>
#include <memory>

#include "fnd/Observation.h"
#include "protocol/product/ZYRLogic.h"

struct PlaybackParamInfo;
struct ZYRCameraPushStatusInfoStruct;

namespace fnd {
class SingletonRegistry;
}

// The control channel's camera field, which lives above this layer; the
// application sets it at start-up (ZYRAppDelegate).
class ZYRPlaybackCameraControl {
public:
    virtual ~ZYRPlaybackCameraControl() = default;
    virtual void setupCameraControl(std::uint32_t word) = 0;
    virtual void setupCameraControl(std::uint32_t word, std::uint16_t data) = 0;
};

struct ZYRPlaybackPoint {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    bool operator==(const ZYRPlaybackPoint&) const = default;
};

struct ZYRPlaybackSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ZYRPlaybackSize&) const = default;
};

// What the camera's status push says that playback needs.
struct ZYRPlaybackCameraStatus {
    int workMode = -1;     // byte 4: 2 playback, 6 download
    int sdcardState = 0;   // bits 10-13 of the first word
    bool operator==(const ZYRPlaybackCameraStatus&) const = default;
};

class ZYRPlaybackLogic : public ZYRLogic, public std::enable_shared_from_this<ZYRPlaybackLogic> {
public:
    enum CommitResult : int { CommitReached = 0, CommitNotConfirmed = 1, CommitReplaced = 2 };
    using CommitCompletion = std::function<void(int result)>;

    static std::shared_ptr<ZYRPlaybackLogic> sharedInstance();
    ~ZYRPlaybackLogic() override;

    // Where the command words go (the application's control channel).
    static void setCameraControl(std::shared_ptr<ZYRPlaybackCameraControl> control);
    static std::shared_ptr<ZYRPlaybackCameraControl> cameraControl();

    // Starts listening to the camera's playback-state push; the start-up
    // calls it once the singleton is made (idempotent).
    void startListening();

    // The screens' actions; the code tables are those of the camera.
    void doVirtualPress(unsigned code);
    void doDeleteAction(unsigned type, unsigned index);
    void doVideoControll(unsigned type, unsigned value);
    void toViewSinglePhotoAtIndex(unsigned index);

    // Zoom and pan of a photo: the target, clamped to the photo, then sent.
    void scalePlaybackPhotoSize(float factor, bool isEnableSingle);
    void moveViewToPoint(std::uint32_t x, std::uint32_t y);
    void commitChange(CommitCompletion completion);
    void cancelCommit();
    void resetTargetByCurrent();

    // The camera's playback-state push (the listener's body; tests call it).
    void handlePlaybackParam(const PlaybackParamInfo& info);
    // The camera's status push (the listener's body; tests call it).
    void handleCameraStatus(const ZYRCameraPushStatusInfoStruct& status);

    // The one playback-state model of the screens: each push reaches the
    // observers on the main queue after the logic has taken its values.
    using PlaybackObserver = std::function<void(const PlaybackParamInfo& info)>;
    using StatusObserver = std::function<void(const ZYRPlaybackCameraStatus& status)>;
    [[nodiscard]] fnd::Observation observePlayback(PlaybackObserver observer);
    [[nodiscard]] fnd::Observation observeCameraStatus(StatusObserver observer);
    ZYRPlaybackCameraStatus cameraStatus() const { return cameraStatus_; }

    std::uint16_t targetScale() const { return targetScale_; }
    void setTargetScale(std::uint16_t scale) { targetScale_ = scale; }
    ZYRPlaybackPoint targetPosition() const { return targetPosition_; }
    std::uint16_t currentScale() const { return currentScale_; }
    ZYRPlaybackPoint currentPosition() const { return currentPosition_; }
    ZYRPlaybackSize currentSize() const { return currentSize_; }
    std::uint16_t fileSelectedCount() const { return fileSelectedCount_; }
    std::uint16_t videoDuration() const { return videoDuration_; }
    bool hasPendingCommit() const { return static_cast<bool>(commitCallbackBlock_); }

private:
    friend class fnd::SingletonRegistry;
    ZYRPlaybackLogic();

    std::uint16_t targetScale_ = 100;
    ZYRPlaybackPoint targetPosition_;
    std::uint16_t currentScale_ = 0;
    ZYRPlaybackPoint currentPosition_;
    ZYRPlaybackSize currentSize_;
    std::uint16_t fileSelectedCount_ = 0;
    std::uint16_t videoDuration_ = 0;
    CommitCompletion commitCallbackBlock_;
    std::uint32_t currentCommitIndex_ = 0;
    std::uint32_t commitCounter_ = 0;  // commits made
    int matchCounter_ = 0;             // consecutive pushes confirming the pending commit
    ZYRPlaybackCameraStatus cameraStatus_;
    fnd::ObserverList<const PlaybackParamInfo&> playbackObservers_;
    fnd::ObserverList<const ZYRPlaybackCameraStatus&> statusObservers_;
    bool listening_ = false;
};

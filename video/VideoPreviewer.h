#pragma once
// The application-wide owner of the live camera picture. The service
// manager pushes the H.264 byte stream; the previewer cuts it into access
// units on the caller's thread, queues them, and decodes them on its decode
// thread through the session decoder (or the software decoder once the
// session road is given up), draws them in its MovieGLView, and offers each
// unit to the recent-frames capsule. It reports picture loss and return
// through "video_preview_even_notification" (object: fnd::Value holding the
// unsigned event) and its delegate.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ZYRMidware/ZYRComm/ZYRVideoSink.h"
#include "ZYRMidware/ZYRLinkQueue.h"
#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "gl/Image.h"
#include "video/H264DecoderOutput.h"
#include "video/H264VTDecode.h"
#include "video/MovieGLView.h"
#include "video/MovieGLViewHost.h"
#include "video/VideoFrameExtractor.h"
#include "video/VideoTimeCapsule.h"
#include "video/YUVFrameBuffer.h"

inline constexpr const char* kVideoPreviewEventNotification = "video_preview_even_notification";

// Status bits.
enum VideoPreviewerStatus : std::uint8_t {
    isInit = 0x01,
    isRunning = 0x02,
    isPause = 0x04,
    isFinish = 0x08,
    hasImage = 0x10,
    isGLViewInit = 0x20,
    isBackground = 0x40,
    other = 0x80,
};

enum VideoPreviewerEvent : unsigned {
    VideoPreviewerEventNoImage = 0,
    VideoPreviewerEventHasImage = 1,
    VideoPreviewerEventResumeReady = 2,
};

class VideoPreviewerDelegate {
public:
    virtual ~VideoPreviewerDelegate() = default;
    virtual void previewDidUpdateStatus() {}
    virtual void previewDidReceiveEvent(unsigned event) { (void)event; }
};

class VideoPreviewer : public H264DecoderOutput,
                       public ZYRVideoSink,
                       public std::enable_shared_from_this<VideoPreviewer> {
public:
    using SnapshotBlock = std::function<void(const gl::ImagePtr& image)>;
    static constexpr int kQueueSlots = 100;
    static constexpr int kBacklogLimit = 30;
    static constexpr int kSafeResumeSkipCount = 45;
    static constexpr int kFailLimit = 5;

    static std::shared_ptr<VideoPreviewer> instance();
    // A previewer of its own (the application uses instance()).
    static std::shared_ptr<VideoPreviewer> create();
    ~VideoPreviewer() override;
    VideoPreviewer(const VideoPreviewer&) = delete;
    VideoPreviewer& operator=(const VideoPreviewer&) = delete;

    // Control operations: run in order on the control queue.
    bool start2();
    void reset();
    void pause() override;
    void resume();
    void safeResume() override;
    void close();
    void enterBackground();
    void enterForegournd();
    void setView(const std::shared_ptr<MovieGLViewHost>& view);
    void unSetView();
    void setType(unsigned type);
    unsigned type() const { return type_; }

    // On the caller's thread.
    void push(const std::uint8_t* bytes, int length) override;
    void clearVideoData() override;
    // Both also keep the value asked for (the view may come later).
    void enableOverExposedWarning(float threshold);
    float overExposedThreshold() const { return overExposedThreshold_.load(); }
    void setLuminanceScale(float scale);
    float luminanceScale() const { return luminanceScale_.load(); }
    void snapshotPreview(SnapshotBlock block);
    void snapshotThumnnail(SnapshotBlock block);
    VideoRect frame() const;
    void setEncoderType(int encoderType) override;
    unsigned encoderType() const { return encoderType_; }
    void beginVideoPoolWithThumbnail(gl::ImagePtr thumbnail);
    void clipVideoPoolWithThumbnail(gl::ImagePtr thumbnail);
    void endVideoPool();
    bool enableVideoPool() const { return enableVideoPool_; }
    void setEnableVideoPool(bool enable);

    // The service manager's remaining video-side calls.
    void setShouldVerifyVideoStream(bool verify) override;
    bool dataQueueIsFull() override { return dataQueue_->isFull(); }
    void clearDataQueue() override { dataQueue_->clear(); }
    void pushToDataQueue(fnd::Data block) override;

    // H264DecoderOutput
    void decompressedFrame(const vt::PixelBufferRef& imageBuffer) override;
    void hardwareDecoderUnavailable() override;

    std::uint8_t status() const { return status_.load(); }
    bool isSmooth() const { return isSmooth_; }
    void setIsSmooth(bool smooth) { isSmooth_ = smooth; }
    std::shared_ptr<VideoPreviewerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<VideoPreviewerDelegate> delegate);
    std::shared_ptr<H264VTDecode> hw_decoder() const;
    const std::shared_ptr<VideoTimeCapsule>& videoCache() const { return videoCache_; }
    const std::shared_ptr<VideoFrameExtractor>& videoExtractor() const { return videoExtractor_; }
    const std::shared_ptr<ZYRLinkQueue>& dataQueue() const { return dataQueue_; }
    std::shared_ptr<MovieGLView> glView() const;
    dispatch::QueuePtr controlQueue() const { return controlQueue_; }
    int safeResumeSkipCount() const { return safe_resume_skip_count_.load(); }

    // Camera-mode hints kept for the flight screen.
    int currentCameraMode() const { return currentCameraMode_; }
    void setCurrentCameraMode(int v) { currentCameraMode_ = v; }
    int expoMode() const { return expoMode_; }
    void setExpoMode(int v) { expoMode_ = v; }
    float shutterSpeedCurrent() const { return shutterSpeedCurrent_; }
    void setShutterSpeedCurrent(float v) { shutterSpeedCurrent_ = v; }
    float shutterSpeedMin() const { return shutterSpeedMin_; }
    void setShutterSpeedMin(float v) { shutterSpeedMin_ = v; }
    float shutterSpeedMax() const { return shutterSpeedMax_; }
    void setShutterSpeedMax(float v) { shutterSpeedMax_ = v; }

    // Units decoded, and pictures handed to the view to draw (for tests and
    // benchmarks; the view counts what it drew).
    std::uint64_t decodedUnitCount() const { return decodedUnits_; }
    std::uint64_t drawnFrameCount() const { return drawnFrames_; }
    // Clips asked for with clipVideoPoolWithThumbnail (cut or not).
    std::uint64_t clipRequestCount() const { return clipRequests_; }

private:
    VideoPreviewer();
    void setUp();
    void startDecodeThread();  // control queue
    void logFrameRate();       // decode thread
    void decodeRunloop();
    void stopDecodeThread();   // waits for the loop to end
    void postEvent(unsigned event, bool toDelegate);
    void softwareCompletion(bool gotPicture, std::int64_t tick, bool& hasDecodedFrame, std::int64_t& lastDecodeDuration);
    void paceBeforeDecode(int& paceDrift, std::int64_t lastDecodeDuration);
    void sleepMicros(std::int64_t us);
    bool canDraw() const { return (status_.load() & 0x64) == 0x20; }
    void setStatusBits(std::uint8_t bits) { status_.fetch_or(bits); }
    void clearStatusBits(std::uint8_t bits) { status_.fetch_and(std::uint8_t(~bits)); }
    void async(std::function<void(VideoPreviewer&)> work);
    void notifyDrawn();

    std::mutex threadMutex_;
    std::thread decodeThread_;
    bool hasDecodeThread_ = false;
    std::shared_ptr<MovieGLView> glView_;
    mutable std::mutex viewMutex_;
    YUVFrameBuffer* renderYUVFrame_[4] = {nullptr, nullptr, nullptr, nullptr};
    int decodeFrameIndex_ = 0;
    int renderFrameIndex_ = 0;
    std::atomic<bool> free_hw_decoder_{false};
    std::atomic<int> safe_resume_skip_count_{0};
    std::atomic<bool> isSmooth_{false};
    std::atomic<std::uint8_t> status_{0};
    std::atomic<bool> enableVideoPool_{false};
    std::shared_ptr<H264VTDecode> hw_decoder_;
    mutable std::mutex hwMutex_;
    std::shared_ptr<VideoTimeCapsule> videoCache_;
    std::shared_ptr<VideoFrameExtractor> videoExtractor_;
    std::shared_ptr<ZYRLinkQueue> dataQueue_;
    std::weak_ptr<VideoPreviewerDelegate> delegate_;
    mutable std::mutex delegateMutex_;
    std::atomic<unsigned> type_{0};
    unsigned encoderType_ = 1;
    std::atomic<int> currentCameraMode_{0}, expoMode_{0};
    std::atomic<float> shutterSpeedCurrent_{0}, shutterSpeedMin_{0}, shutterSpeedMax_{0};
    std::atomic<float> overExposedThreshold_{0}, luminanceScale_{1.0f};
    dispatch::QueuePtr controlQueue_;
    fnd::Observation backgroundToken_, foregroundToken_;
    std::atomic<std::uint64_t> decodedUnits_{0}, drawnFrames_{0}, clipRequests_{0};
    std::mutex sleepMutex_;
    std::condition_variable sleepCv_;
    // Decode thread only.
    long unitsSinceRateLog_ = 0;
    std::int64_t rateLogStart_ = 0;
};

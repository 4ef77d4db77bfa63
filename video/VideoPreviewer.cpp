/*
 * Turns the raw video stream into pictures on a GL view. The caller's thread splits the bytes into
 * access units and queues them; one decode thread pulls them, paces them, decodes them in hardware
 * or software, hands the pictures to the view and passes each unit on to the video cache. Control
 * calls such as start, pause, reset and view changes run later on the control queue, and view
 * attachment runs on the main thread. These threads meet in the status bits, the data queue and a
 * few members behind their own mutexes. The decode thread must be stopped before anything it uses
 * is freed.
 */
#include "video/VideoPreviewer.h"

#include <chrono>
#include <cstdlib>

#include "ZYRMidware/ZYRDispatch.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Singleton.h"
#include "video/H264Parsing.h"
#include "vt/DecompressionSession.h"

namespace {

// Waiting times in microseconds before a unit is decoded, for one frame rate. paceBeforeDecode
// picks the base by queue length and corrects it.
struct PaceRow {
    int rate;
    int many;      // base with 10 or more waiting
    int few;       // base with fewer than 5 waiting
    float target;  // at 9 waiting
};
const PaceRow kPaceRows[] = {
    {30, 30500, 30832, 30500.0f},
    {25, 33668, 37000, 36668.0f},
    {20, 43668, 47000, 46668.0f},
};
// Used when the stream's frame rate has no row of its own.
const PaceRow kPaceOther = {0, 33000, 33332, 33000.0f};

std::int64_t getTickCount() { return fnd::Clock::monotonicNow(); }

void freeSlot(YUVFrameBuffer* slot) {
    if (!slot) return;
    // The write lock waits for whoever still holds the slot before its planes are freed. It is
    // released again first because a held lock must not be destroyed.
    pthread_rwlock_wrlock(&slot->lock);
    std::free(slot->luma);
    std::free(slot->chromaB);
    std::free(slot->chromaR);
    pthread_rwlock_unlock(&slot->lock);
    pthread_rwlock_destroy(&slot->lock);
    std::free(slot);
}

// Hardware-decode counters of the decode road.
std::atomic<int> hw_decode_fail_count{0};
// Counts misses in a row; a decoded picture sets it back to 0. Both counters belong to the file,
// not to an object, so several previewers would share them.
std::atomic<int> sw_decode_fail_count{0};

}  // namespace

std::shared_ptr<VideoPreviewer> VideoPreviewer::instance() {
    return fnd::SingletonRegistry::instance().getWith<VideoPreviewer>([] { return create(); });
}

// Two steps, because setUp needs weak_from_this and shared_from_this, which work only once a
// shared_ptr owns the object.
std::shared_ptr<VideoPreviewer> VideoPreviewer::create() {
    std::shared_ptr<VideoPreviewer> previewer(new VideoPreviewer());
    previewer->setUp();
    return previewer;
}

VideoPreviewer::VideoPreviewer()
    : dataQueue_(std::make_shared<ZYRLinkQueue>(kQueueSlots)),
      controlQueue_(ZYRDispatch::sharedInstance()->getDispatchQueueWithName(
          ZYRDispatch::queueNameForClass("VideoPreviewer"))) {
    videoExtractor_ = std::make_shared<VideoFrameExtractor>();
    status_ = isInit;
}

void VideoPreviewer::setUp() {
    // The observers hold the previewer weakly, so being registered does not keep it alive.
    std::weak_ptr<VideoPreviewer> weakSelf = weak_from_this();
    auto& center = fnd::NotificationCenter::defaultCenter();
    backgroundToken_ = center.addObserver(fnd::kApplicationDidEnterBackgroundNotification, [weakSelf](const fnd::Notification&) {
        if (auto self = weakSelf.lock()) self->enterBackground();
    });
    foregroundToken_ = center.addObserver(fnd::kApplicationWillEnterForegroundNotification, [weakSelf](const fnd::Notification&) {
        if (auto self = weakSelf.lock()) self->enterForegournd();
    });
    if (vt::systemVersion() >= 8.0) {
        hw_decoder_ = H264VTDecode::create();
        if (hw_decoder_) {
            hw_decoder_->setDelegate(std::static_pointer_cast<H264DecoderOutput>(shared_from_this()));
            hw_decoder_->setEncoderType(1);
        }
    }
    videoCache_ = std::make_shared<VideoTimeCapsule>();
}

// The decode thread uses a plain this pointer, so it has to be joined here while the members still
// exist. The extractor is freed last because the loop decodes with it until it ends.
VideoPreviewer::~VideoPreviewer() {
    videoExtractor_->setDelegate({});
    backgroundToken_.reset();
    foregroundToken_.reset();
    dataQueue_->clear();
    stopDecodeThread();
    videoExtractor_->freeExtractor();
}

// Work still queued when the previewer is gone is dropped; while it runs, the locked pointer keeps
// the object alive.
void VideoPreviewer::async(std::function<void(VideoPreviewer&)> work) {
    std::weak_ptr<VideoPreviewer> weakSelf = weak_from_this();
    controlQueue_->async([weakSelf, work = std::move(work)] {
        if (auto self = weakSelf.lock()) work(*self);
    });
}

std::shared_ptr<MovieGLView> VideoPreviewer::glView() const {
    std::lock_guard<std::mutex> lock(viewMutex_);
    return glView_;
}

// Returns a copy of the pointer, so a caller can go on using the decoder even if the decode loop
// drops the member meanwhile.
std::shared_ptr<H264VTDecode> VideoPreviewer::hw_decoder() const {
    std::lock_guard<std::mutex> lock(hwMutex_);
    return hw_decoder_;
}

std::shared_ptr<VideoPreviewerDelegate> VideoPreviewer::delegate() const {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    return delegate_.lock();
}

void VideoPreviewer::setDelegate(std::weak_ptr<VideoPreviewerDelegate> delegate) {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

void VideoPreviewer::notifyDrawn() { ++drawnFrames_; }

// --- control --------------------------------------------------------------

bool VideoPreviewer::start2() {
    // The start happens later on the control queue, so the returned true means that it was asked
    // for, not that the thread is running.
    async([](VideoPreviewer& self) {
        std::lock_guard<std::mutex> lock(self.threadMutex_);
        if (!self.hasDecodeThread_ && !(self.status_ & isRunning)) {
            self.startDecodeThread();
        }
    });
    return true;
}

// The caller must hold threadMutex_, and an earlier thread must already be joined: assigning to a
// joinable std::thread ends the program.
void VideoPreviewer::startDecodeThread() {
    hasDecodeThread_ = true;
    // The loop marks itself running before the thread is handed back, so
    // input pushed right after start is not dropped, and a safe resume asked
    // for right after start keeps its skip.
    safe_resume_skip_count_ = 0;
    // Cleared before the thread exists. A leftover isFinish would make stopDecodeThread skip its
    // wake-ups and join a loop that is still waiting for a unit.
    clearStatusBits(isFinish);
    setStatusBits(isRunning);
    decodeThread_ = std::thread([this] { decodeRunloop(); });
}

// Must not be called on the decode thread, which cannot join itself. Safe to repeat: without a
// joinable thread it only clears the bit.
void VideoPreviewer::stopDecodeThread() {
    std::lock_guard<std::mutex> lock(threadMutex_);
    clearStatusBits(isRunning);
    if (!decodeThread_.joinable()) return;
    // Wake the reader until the loop notices; a wake-up that comes before
    // it waits would otherwise be lost.
    while (!(status_ & isFinish)) {
        dataQueue_->wakeupReader();
        {
            // Taking the mutex once lets a sleeper that has just tested isRunning reach its wait,
            // so the notify below finds it there.
            std::lock_guard<std::mutex> l(sleepMutex_);
        }
        sleepCv_.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    decodeThread_.join();
}

// Stops the loop, empties what it worked on and starts a new one. It is queued because the decode
// thread itself asks for it after repeated failures, and the stop joins that thread.
void VideoPreviewer::reset() {
    async([](VideoPreviewer& self) {
        {
            // Held only for the test, since stopDecodeThread takes the same mutex.
            std::lock_guard<std::mutex> lock(self.threadMutex_);
            if (!self.hasDecodeThread_ || !(self.status_ & isRunning)) return;
        }
        self.safe_resume_skip_count_ = 0;
        self.stopDecodeThread();
        // No loop runs between the stop and the new start, and push drops its input while
        // isRunning is clear, so old data is not carried into the new run.
        self.videoExtractor_->clearBuffer();
        self.dataQueue_->clear();
        {
            std::lock_guard<std::mutex> lock(self.threadMutex_);
            self.startDecodeThread();
        }
        if (auto hw = self.hw_decoder()) hw->resetLater();
        if (self.videoCache_) self.videoCache_->clear();
    });
}

void VideoPreviewer::pause() {
    async([](VideoPreviewer& self) {
        self.setStatusBits(isPause);
        fnd::consoleLog("暂停解码");
        if (self.videoCache_) self.videoCache_->clear();
        // Wakes a loop waiting for input, so that it passes through its branch for an empty pull.
        self.dataQueue_->wakeupReader();
    });
}

void VideoPreviewer::resume() {
    async([](VideoPreviewer& self) {
        self.clearStatusBits(isPause);
        fnd::consoleLog("恢复图像解码");
    });
}

void VideoPreviewer::safeResume() {
    // Set before the pause is lifted, so the first pictures after the resume already fall under
    // the skip.
    safe_resume_skip_count_ = kSafeResumeSkipCount;
    resume();
}

// Ends the loop without waiting for it. The finished thread is joined later by stopDecodeThread,
// at the latest from the destructor.
void VideoPreviewer::close() {
    async([](VideoPreviewer& self) {
        self.dataQueue_->clear();
        self.clearStatusBits(isRunning);
        self.dataQueue_->wakeupReader();
    });
}

void VideoPreviewer::enterBackground() {
    async([](VideoPreviewer& self) { self.setStatusBits(isBackground); });
}

void VideoPreviewer::enterForegournd() {
    async([](VideoPreviewer& self) { self.clearStatusBits(isBackground); });
}

void VideoPreviewer::setView(const std::shared_ptr<MovieGLViewHost>& host) {
    std::weak_ptr<MovieGLViewHost> weakHost = host;
    // Tells a null host from one destroyed before the work ran: the first still creates the view,
    // without attaching it, and the second does nothing.
    const bool hasHost = bool(host);
    async([weakHost, hasHost](VideoPreviewer& self) {
        auto target = weakHost.lock();
        if (hasHost && !target) return;
        std::shared_ptr<MovieGLView> view = self.glView();
        // The view is created once and kept; later calls only move it to another host.
        if (!view) {
            const VideoSize size = target ? target->hostSize() : VideoSize{};
            view = MovieGLView::initWithFrame({0, 0, size.width, size.height}, target ? target->hostScale() : 1.0);
            std::lock_guard<std::mutex> lock(self.viewMutex_);
            self.glView_ = view;
        }
        if (!view || !target) return;
        std::weak_ptr<VideoPreviewer> weakSelf = self.weak_from_this();
        dispatch::asyncMain([weakSelf, view, weakHost] {
            auto owner = weakSelf.lock();
            auto into = weakHost.lock();
            if (!owner || !into) return;
            view->setSuperview(into);
            // Set only after the view hangs in its host, on the main thread like the attachment
            // itself.
            owner->setStatusBits(isGLViewInit);
        });
    });
}

// Only detaches the view. glView_ keeps it, so a later setView can attach the same one again.
void VideoPreviewer::unSetView() {
    async([](VideoPreviewer& self) {
        auto view = self.glView();
        if (!view || !view->superview()) return;
        std::weak_ptr<VideoPreviewer> weakSelf = self.weak_from_this();
        dispatch::asyncMain([weakSelf, view] {
            view->removeFromSuperview();
            if (auto owner = weakSelf.lock()) owner->clearStatusBits(isGLViewInit);
        });
    });
}

void VideoPreviewer::setType(unsigned type) {
    if (type == type_ || !glView()) return;
    async([type](VideoPreviewer& self) {
        self.type_ = type;
        // A type above 1 is remembered but not passed to the view.
        if (type > 1) return;
        auto view = self.glView();
        if (!view) return;
        view->setType(type);
        YUVFrameBuffer* slot = self.renderYUVFrame_[self.renderFrameIndex_];
        // The slots start zeroed, so a chroma plane means that a software-decoded picture was
        // stored. It is then drawn again to show the new type without waiting for the next one.
        if (slot && slot->chromaB) {
            if (self.canDraw()) {
                view->render(nullptr);
            } else if (self.status_ & isBackground) {
                view->finish();
            }
        }
    });
}

// --- caller's thread -----------------------------------------------------

void VideoPreviewer::push(const std::uint8_t* bytes, int length) {
    // With the loop stopped nothing drains the queue, so input is dropped and units left over from
    // before are not played after a restart.
    if (!(status_ & isRunning)) {
        dataQueue_->clear();
        return;
    }
    videoExtractor_->parseVideo(bytes, length, [this](fnd::Data&& unit) {
        if (unit.empty()) return;
        // A backlog is thrown away whole rather than drawn late.
        if (dataQueue_->count() > kBacklogLimit) dataQueue_->clear();
        dataQueue_->push(std::move(unit));
    });
}

void VideoPreviewer::pushToDataQueue(fnd::Data block) { dataQueue_->push(std::move(block)); }

void VideoPreviewer::clearVideoData() { dataQueue_->clear(); }

void VideoPreviewer::setShouldVerifyVideoStream(bool verify) { videoExtractor_->setShouldVerifyVideoStream(verify); }

void VideoPreviewer::enableOverExposedWarning(float threshold) {
    overExposedThreshold_ = threshold;
    if (auto view = glView()) view->setOverExposedMark(threshold);
}

void VideoPreviewer::setLuminanceScale(float scale) {
    luminanceScale_ = scale;
    if (auto view = glView()) view->setLuminanceScale(scale);
}

void VideoPreviewer::snapshotPreview(SnapshotBlock block) {
    if (auto view = glView()) {
        view->setSnapshoutCallback(std::move(block));
    } else if (block) {
        // Without a view no picture can come, so the block gets null at once, on the caller's
        // thread.
        block(nullptr);
    }
}

void VideoPreviewer::snapshotThumnnail(SnapshotBlock block) {
    if (auto view = glView()) {
        view->setSnapshoutThumbnailCallback(std::move(block));
    } else if (block) {
        block(nullptr);
    }
}

VideoRect VideoPreviewer::frame() const {
    auto view = glView();
    return view ? view->frame() : VideoRect{};
}

void VideoPreviewer::setEncoderType(int encoderType) {
    if (auto hw = hw_decoder()) hw->setEncoderType(encoderType);
}

void VideoPreviewer::beginVideoPoolWithThumbnail(gl::ImagePtr thumbnail) {
    if (!enableVideoPool_ || !videoCache_) return;
    videoCache_->setPlaybackFPS(videoExtractor_->frameRate());
    videoCache_->setVideoSize({double(videoExtractor_->outputWidth()), double(videoExtractor_->outputHeight())});
    videoCache_->beginVideoPoolWithThumbnail(std::move(thumbnail));
}

void VideoPreviewer::clipVideoPoolWithThumbnail(gl::ImagePtr thumbnail) {
    // Counts the requests themselves, including those made while the pool is disabled.
    ++clipRequests_;
    if (!enableVideoPool_ || !videoCache_) return;
    videoCache_->setPlaybackFPS(videoExtractor_->frameRate());
    videoCache_->setVideoSize({double(videoExtractor_->outputWidth()), double(videoExtractor_->outputHeight())});
    videoCache_->clipVideoPoolWithThumbnail(std::move(thumbnail));
}

// Not tied to enableVideoPool_, so a pool that was begun earlier can still be ended once the
// feature is off.
void VideoPreviewer::endVideoPool() {
    if (videoCache_) videoCache_->endVideoPool();
}

void VideoPreviewer::setEnableVideoPool(bool enable) {
    // The exchange lets only the call that really changes the setting go on, so disabling twice
    // ends the pool once.
    if (enableVideoPool_.exchange(enable) == enable) return;
    if (!enable && videoCache_) videoCache_->endVideoPool();
}

// --- decode thread ---------------------------------------------------------

void VideoPreviewer::postEvent(unsigned event, bool toDelegate) {
    fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification, fnd::Value(event));
    if (!toDelegate) return;
    std::weak_ptr<VideoPreviewerDelegate> weak;
    {
        std::lock_guard<std::mutex> lock(delegateMutex_);
        // Copied under the lock and called outside it, so a delegate may call setDelegate from its
        // handler. It can vanish before the main thread gets there, hence the second lock in the
        // block.
        weak = delegate_;
    }
    if (weak.expired()) return;
    dispatch::asyncMain([weak, event] {
        if (auto d = weak.lock()) d->previewDidReceiveEvent(event);
    });
}

// A sleep that stopDecodeThread can cut short. The loop returns to waiting after an early wake-up
// until the deadline passes or isRunning is cleared.
void VideoPreviewer::sleepMicros(std::int64_t us) {
    std::unique_lock<std::mutex> lock(sleepMutex_);
    const fnd::Micros deadline = fnd::Clock::monotonicNow() + us;
    while (fnd::Clock::monotonicNow() < deadline && (status_ & isRunning))
        fnd::Clock::current().waitUntil(lock, sleepCv_, deadline);
}

// Holds the decode thread back so that pictures come evenly, judged by how many units wait. With
// 12 waiting at 30 fps and no drift yet, the drift becomes 1000 and the delay 29500; less a last
// decode of 8000, it sleeps 21500 microseconds. While the backlog lasts, each further unit waits
// 1000 less.
void VideoPreviewer::paceBeforeDecode(int& paceDrift, std::int64_t lastDecodeDuration) {
    const int n = dataQueue_->count();
    const int rate = videoExtractor_->frameRate();
    PaceRow row = kPaceOther;
    for (const auto& r : kPaceRows)
        if (r.rate == rate) row = r;
    std::int64_t delay = 0;
    if (n >= 10) {
        paceDrift += 1000;
        // Pictures taller than 720 lines get no delay while 10 or more units wait.
        delay = videoExtractor_->outputHeight() > 720 ? 0 : row.many - paceDrift;
    } else if (n >= 5) {
        paceDrift = 0;
        // Slides from the base for few towards the target as the queue grows: at 30 fps, 7 waiting
        // give 30832 - 332 * 3 / 5, about 30632, and 9 waiting give 30500.
        delay = std::int64_t(float(row.few) - (float(row.few) - row.target) * float(n - 4) / 5.0f);
    } else {
        // With a short queue the wait grows by 20 for each unit, which lets the queue fill a
        // little.
        paceDrift += 20;
        delay = row.few + paceDrift;
    }
    delay -= lastDecodeDuration;
    if (delay > 0 && delay < 60000) {
        sleepMicros(delay);
    } else {
        // A delay that is used up, or 60 ms and longer, is not slept, and the drift starts again
        // from zero.
        paceDrift = 0;
    }
}

// Runs on the decode thread for the outcome of a software decode. It stores and draws the picture
// or counts the miss, and measures the time that the next pacing step subtracts.
void VideoPreviewer::softwareCompletion(bool gotPicture, std::int64_t tick, bool& hasDecodedFrame,
                                        std::int64_t& lastDecodeDuration) {
    if (gotPicture) {
        hasDecodedFrame = true;
        sw_decode_fail_count = 0;
        // During a safe resume units are still decoded, because later pictures refer to earlier
        // ones; they are just not stored or drawn.
        if (safe_resume_skip_count_ != 0) return;
        YUVFrameBuffer* slot = renderYUVFrame_[decodeFrameIndex_];
        pthread_rwlock_wrlock(&slot->lock);
        videoExtractor_->getYuvFrame(slot);
        slot->reserved = 0;
        pthread_rwlock_unlock(&slot->lock);
        // Moved only after the slot is filled and unlocked, since setType looks here for the
        // picture to draw again.
        renderFrameIndex_ = decodeFrameIndex_;
        if (auto view = glView(); view && canDraw()) {
            view->render(slot);
            notifyDrawn();
        } else if (view && (status_ & isBackground)) {
            view->finish();
        }
        // Four slots take turns, so the next picture does not overwrite the one just handed to the
        // view.
        decodeFrameIndex_ = (decodeFrameIndex_ + 1) % 4;
    } else if (hasDecodedFrame) {
        if (sw_decode_fail_count >= kFailLimit) {
            sw_decode_fail_count = 0;
            reset();
        } else {
            ++sw_decode_fail_count;
        }
    }
    lastDecodeDuration = getTickCount() - tick;
}

// A line every few seconds while units flow, so a pilot (or the run script)
// sees the stream arrive.
void VideoPreviewer::logFrameRate() {
    constexpr std::int64_t kLogEveryMicros = 5 * fnd::kMicrosPerSecond;
    const std::int64_t now = fnd::Clock::monotonicNow();
    ++unitsSinceRateLog_;
    // 0 means that no window has begun; the first unit opens it. 150 units in 5.0 s are logged as
    // 30.0 fps.
    if (rateLogStart_ == 0) rateLogStart_ = now;
    if (now - rateLogStart_ < kLogEveryMicros) return;
    const double seconds = fnd::microsToSeconds(now - rateLogStart_);
    fnd::consoleLog("video: %@ access units in %.1f s (%.1f fps)", unitsSinceRateLog_, seconds,
                    unitsSinceRateLog_ / seconds);
    unitsSinceRateLog_ = 0;
    rateLogStart_ = now;
}

// Body of the decode thread, from allocating the picture slots to freeing them. Each turn pulls a
// unit, reports a picture gained or lost, paces, decodes and passes the unit to the cache.
void VideoPreviewer::decodeRunloop() {
    for (auto& slot : renderYUVFrame_) {
        slot = static_cast<YUVFrameBuffer*>(std::calloc(1, sizeof(YUVFrameBuffer)));
        if (slot) pthread_rwlock_init(&slot->lock, nullptr);
    }
    decodeFrameIndex_ = renderFrameIndex_ = 0;
    // isRunning was set (and isFinish cleared) by the starter, so a stop that
    // comes before this line is not undone here; nor a safe resume, whose
    // skip count the starter cleared.
    bool hasDecodedFrame = false;
    std::int64_t lastDecodeDuration = 0;
    int paceDrift = 0;
    // If a slot could not be allocated the loop is skipped, but the cleanup and isFinish below
    // still happen, so a stop does not wait forever.
    const bool slotsOk = renderYUVFrame_[0] && renderYUVFrame_[1] && renderYUVFrame_[2] && renderYUVFrame_[3];

    while (slotsOk && (status_ & isRunning)) {
        std::optional<fnd::Data> unit = dataQueue_->pull();
        if (!(status_ & isRunning)) break;  // stopped while waiting
        if (!unit) {
            if (videoCache_) videoCache_->clear();
            if (safe_resume_skip_count_ != 0) {
                // During a safe resume the loss is not announced; clearing the bit makes the next
                // unit announce an image again.
                clearStatusBits(hasImage);
                continue;
            }
            // After a gap the decoder may need several units to recover, so software misses do not
            // count again until a picture appears.
            hasDecodedFrame = false;
            auto view = glView();
            if (view && (status_ & 0x60) == 0x20) {
                // The last picture, greyed: the picture is lost.
                view->setGrayScale(true);
                view->render(nullptr);
                view->setGrayScale(false);
            } else if (view && (status_ & isBackground)) {
                view->finish();
            }
            // A pause also empties the pull, but is not reported as a lost image.
            if ((status_ & hasImage) && !(status_ & isPause)) {
                clearStatusBits(hasImage);
                postEvent(VideoPreviewerEventNoImage, true);
            }
            continue;
        }
        ++decodedUnits_;
        logFrameRate();
        if (!(status_ & hasImage)) {
            setStatusBits(hasImage);
            postEvent(VideoPreviewerEventHasImage, true);
        }
        if (isSmooth_ && sps_time_scale_even.load(std::memory_order_relaxed)) paceBeforeDecode(paceDrift, lastDecodeDuration);
        // Taken after the pacing sleep, so the measured time covers decoding alone.
        const std::int64_t tick = getTickCount();
        // The request is carried out here, between two units, and taken back in the same step. The
        // pointer read below is then null, so this very unit already goes to the software decoder.
        if (free_hw_decoder_.exchange(false)) {
            std::lock_guard<std::mutex> lock(hwMutex_);
            hw_decoder_.reset();
        }
        std::shared_ptr<H264VTDecode> hw = hw_decoder();
        if (!hw || hw->hardware_unavailable()) {
            videoExtractor_->decodeVideo(unit->bytes(), int(unit->size()), [&](bool got) {
                softwareCompletion(got, tick, hasDecodedFrame, lastDecodeDuration);
            });
        } else {
            hw->setFps(videoExtractor_->frameRate());
            // In the background the hardware decoder gets no units, but they still reach the cache
            // below.
            if (!(status_ & isBackground)) {
                if (hw->decodeCompleteFrame(unit->bytes(), int(unit->size()))) {
                    hasDecodedFrame = true;
                    hw_decode_fail_count = 0;
                } else if (hw_decode_fail_count >= kFailLimit) {
                    hw_decode_fail_count = 0;
                    hw->resetInDecodeThread();
                    // Only queued, so the loop goes on until the control queue stops it.
                    if (hasDecodedFrame) reset();
                } else {
                    ++hw_decode_fail_count;
                }
            }
            lastDecodeDuration = getTickCount() - tick;
        }
        if (safe_resume_skip_count_ != 0) {
            // Counted once per unit, after its decode. The end of the skip goes out as a
            // notification only, not to the delegate.
            if (--safe_resume_skip_count_ == 0) postEvent(VideoPreviewerEventResumeReady, false);
        }
        if (videoCache_) {
            videoCache_->setPlaybackFPS(videoExtractor_->frameRate());
            videoCache_->pushFrame(*unit);  // on refusal the unit is freed with `unit`
        }
    }
    for (auto& slot : renderYUVFrame_) {
        freeSlot(slot);
        slot = nullptr;
    }
    // Set last: stopDecodeThread takes it as the sign that the loop waits for nothing more and can
    // be joined.
    setStatusBits(isFinish);
}

// Takes pictures from the hardware decoder. They go straight to the view and bypass the four
// slots, under the same skip and drawing conditions as software pictures. Formats other than
// planar 4:2:0 are ignored.
void VideoPreviewer::decompressedFrame(const vt::PixelBufferRef& buffer) {
    if (safe_resume_skip_count_ != 0 || !buffer) return;
    if (buffer->pixelFormat() != vt::kPixelFormat_420YpCbCr8Planar || !canDraw()) return;
    auto view = glView();
    if (!view) return;
    // The view holds the decoder's picture until it is drawn: no copy here.
    view->renderPixelBuffer(buffer);
    notifyDrawn();
}

// Only raises a flag. The decoder reports this itself, so releasing it here could destroy it in
// the middle of its own call.
void VideoPreviewer::hardwareDecoderUnavailable() { free_hw_decoder_ = true; }

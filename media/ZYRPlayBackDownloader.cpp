/*
 * Runs a download of several files, one at a time. startDownloadSession puts the camera into
 * download mode and listens; handleAnnouncement then answers the camera's file announcements and
 * starts a file session for an accepted one. That session's reports come back through the relay to
 * downloadSessionChangeState, which counts files and asks for the next. The session ends once the
 * camera has announced a length of 0 and the needed count is reached, or by a failure, a timeout
 * or a broken link. State changes go through setState, which cleans up before the delegate hears
 * of an end.
 */
#include "media/ZYRPlayBackDownloader.h"

#include <atomic>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "media/ZYRPlayBackDownloadFileSession.h"
#include "media/ZYRPlaybackFileMetaManager.h"
#include "media/ZYRPlaybackLogic.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"

namespace {

constexpr std::uint8_t kDownloaderCameraType = 1;
constexpr std::uint8_t kCameraModePlayback = 2;
constexpr std::uint8_t kCameraModeDownload = 6;
constexpr unsigned kDownloadModeButton = 18;
// Gives late reports time to arrive before the session is closed; whoever waits this long checks
// the state again afterwards.
constexpr double kDownloaderFinishPause = 1.0;

}  // namespace

// The file transfers' reports, moved onto the main queue in the order they
// were made (the transfer may report from its data thread or the library's).
class ZYRPlayBackDownloaderSessionRelay final : public ZYRPlayBackDownloadFileSessionDelegate {
public:
    // Holds the downloader weakly, because the downloader owns the relay and a strong pointer
    // would keep both alive forever.
    explicit ZYRPlayBackDownloaderSessionRelay(std::weak_ptr<ZYRPlayBackDownloader> owner) : owner_(std::move(owner)) {}
    void downloadSessionChangeState(ZYRPlayBackDownloadFileSession& session, std::uint32_t state) override {
        // The state travels by value, as the file session may be further on when the block runs.
        // If either object is gone by then, the report is dropped.
        std::weak_ptr<ZYRPlayBackDownloadFileSession> weakSession = session.weak_from_this();
        dispatch::asyncMain([owner = owner_, weakSession, state] {
            auto self = owner.lock();
            auto s = weakSession.lock();
            if (self && s) self->downloadSessionChangeState(*s, state);
        });
    }

private:
    std::weak_ptr<ZYRPlayBackDownloader> owner_;
};

struct ZYRPlayBackDownloader::Impl {
    // Atomic, because setState also allows for calls away from the main thread.
    std::atomic<std::uint32_t> state{PlayBackDownloaderStateIdle};
    std::atomic<std::uint32_t> preState{PlayBackDownloaderStateIdle};
    std::atomic<int> need{0};
    // Counts files received whole, before they are saved, so it includes those whose save fails
    // later.
    std::atomic<int> has{0};
    std::atomic<int> saveFailed{0};
    // Set by an announcement of length 0; until then, reaching the needed count does not end the
    // session from a save report.
    std::atomic<bool> cameraAllSendFlag{false};
    std::weak_ptr<ZYRPlayBackDownloaderDelegate> delegate;
    // The file session whose reports count. Emptying it makes the relay's queued reports have no
    // effect.
    std::shared_ptr<ZYRPlayBackDownloadFileSession> current;
    std::shared_ptr<ZYRPlayBackDownloaderSessionRelay> relay;
    std::shared_ptr<fnd::Timer> nextFileTimer;
    // Weak, because the timer's block owns the downloader; a strong pointer back would close a
    // cycle.
    std::weak_ptr<fnd::Timer> waitDownloadModeTimer;
    // The listeners' target, so that they can be removed without touching
    // other listeners of this object.
    std::shared_ptr<char> listenTarget;
    fnd::Observation brokenToken;
};

// The relay and the observer need a weak pointer to the downloader, which exists only once a
// shared_ptr owns it, so they are set up here and not in the constructor.
std::shared_ptr<ZYRPlayBackDownloader> ZYRPlayBackDownloader::create() {
    std::shared_ptr<ZYRPlayBackDownloader> downloader(new ZYRPlayBackDownloader());
    std::weak_ptr<ZYRPlayBackDownloader> weak = downloader;
    downloader->impl_->relay = std::make_shared<ZYRPlayBackDownloaderSessionRelay>(weak);
    // The link may break on its own thread: handled on the main queue.
    downloader->impl_->brokenToken = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRServiceNotificationBroken,
        [weak](const fnd::Notification&) {
            if (auto self = weak.lock()) self->handleDisConnected();
        },
        fnd::Delivery::MainQueue);
    return downloader;
}

ZYRPlayBackDownloader::ZYRPlayBackDownloader() : impl_(std::make_unique<Impl>()) {
    impl_->listenTarget = std::make_shared<char>();
}

// The file session has to be stopped explicitly: its data thread keeps it alive, and letting go of
// the pointer would leave the transfer running.
ZYRPlayBackDownloader::~ZYRPlayBackDownloader() {
    impl_->brokenToken.reset();
    if (impl_->current) {
        impl_->current->setDelegate({});
        impl_->current->stopDownload();
    }
    if (impl_->nextFileTimer) impl_->nextFileTimer->invalidate();
}

// Works from Idle only, and no code returns to Idle, so one downloader serves one session. The
// needed count is not reset here and is to be set beforehand.
void ZYRPlayBackDownloader::startDownloadSession() {
    if (impl_->state != PlayBackDownloaderStateIdle) return;
    impl_->has = 0;
    impl_->saveFailed = 0;
    const std::uint8_t mode = kCameraModeDownload;
    // The write has no completion; the camera's status report of the new mode is what confirms it.
    ZYRDataManager::writeByName(kParam_Camera_Mode, &mode, 1, impl_->listenTarget, nullptr);
    setState(PlayBackDownloaderStateWaitingMode);
    impl_->cameraAllSendFlag = false;
    auto pm = ZYRPackManager::sharedInstance();
    std::weak_ptr<ZYRPlayBackDownloader> weak = weak_from_this();
    pm->addListenPackClass<ZYRCommonRequestFileReceivePack>(
        impl_->listenTarget, [weak](const std::shared_ptr<ZYRCommonRequestFileReceivePack>& pack) {
            if (auto self = weak.lock()) self->handleAnnouncement(*pack);
        });
    // The timer holds the downloader until it fires or is cancelled.
    auto timer = fnd::Timer::scheduledOn(fnd::RunLoop::main(), kWaitDownloadModeSeconds, false,
                                         [self = shared_from_this()](fnd::Timer&) { self->waitDownloadModeTimeout(); });
    impl_->waitDownloadModeTimer = timer;
    pm->addListenPackClass<ZYRCameraPushStatusInfoPack>(
        impl_->listenTarget, [weak](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& pack) {
            if (auto self = weak.lock()) self->handleCameraStatus(pack->bodyRecord<ZYRCameraPushStatusInfoStruct>().workMode);
        });
}

// Acts once, on the first report of download mode, since it removes its own listener. The state
// stays WaitingMode until the first packet of a file has been written.
void ZYRPlayBackDownloader::handleCameraStatus(std::uint8_t workMode) {
    if (workMode != kCameraModeDownload || impl_->state != PlayBackDownloaderStateWaitingMode) return;
    ZYRPlaybackLogic::sharedInstance()->doVirtualPress(kDownloadModeButton);
    ZYRPackManager::sharedInstance()->removeListenPackClass(ZYRCameraPushStatusInfoPack::staticPackClass(),
                                                            impl_->listenTarget.get());
    if (auto timer = impl_->waitDownloadModeTimer.lock()) timer->invalidate();
    impl_->waitDownloadModeTimer.reset();
    auto service = ZYRServiceManager::sharedInstance();
    // Switched back in endDownloadSession.
    service->setIsDownload(true);
    if (auto sink = service->videoSink()) sink->clearVideoData();
    // No request for the first file: the camera announces it.
}

// Cleans up by itself, because setState does so only for Failed and Finished. The delegate thus
// hears of the timeout after everything has been released.
void ZYRPlayBackDownloader::waitDownloadModeTimeout() {
    impl_->waitDownloadModeTimer.reset();
    endDownloadSession();
    setState(PlayBackDownloaderStateModeTimeout);
}

// Carries the announcement's sequence number, which ties the reply to the request.
void ZYRPlayBackDownloader::answer(std::uint8_t code, std::uint16_t seqNum) {
    ZYRPackManager::sharedInstance()->sendPack(
        ZYRCommonRequestFileReceivePack::ackPackWithReceiverType(kDownloaderCameraType, code, seqNum));
}

bool ZYRPlayBackDownloader::fileExist(const ZYRPlayBackFileMetaData&) const { return false; }

void ZYRPlayBackDownloader::handleAnnouncement(const ZYRCommonRequestFileReceivePack& pack) {
    if (impl_->state == PlayBackDownloaderStateReceiving) return;  // no answer at all
    const std::uint16_t seqNum = pack.extHeader()->seqNum();
    const std::uint64_t fileLength = pack.fileLength();
    // Length 0 is the camera's sign that it has no more files. It may come before or after the
    // last save reports, so both this branch and the Saved case below can finish the session. With
    // 3 of 3 files received and the third still saving, this one steps back and the save report
    // finishes.
    if (fileLength == 0) {
        answer(ZYRCommonRequestFileReceivePack::kCodeAccept, seqNum);
        if (impl_->has >= impl_->need) {
            std::weak_ptr<ZYRPlayBackDownloader> weak = weak_from_this();
            dispatch::afterMain(kDownloaderFinishPause, [weak] {
                auto self = weak.lock();
                if (!self) return;
                const auto state = self->impl_->state.load();
                if (state == PlayBackDownloaderStateFailed || state == PlayBackDownloaderStateFinished ||
                    state == PlayBackDownloaderStateModeTimeout)
                    return;
                // The last file still being saved ends the session when its save reports.
                auto current = self->impl_->current;
                if (current && current->state() == DownloadFileSessionStateDownloaded) return;
                self->finish();
            });
        }
        impl_->cameraAllSendFlag = true;
        return;
    }
    auto meta = ZYRPlayBackFileMetaData::metaDataWithFilePath(pack.filePath(), fileLength, pack.md5());
    if (fileExist(*meta)) {
        answer(ZYRCommonRequestFileReceivePack::kCodeSkip, seqNum);
        return;
    }
    // `current` stays set after its file is done, so a repeated announcement of that file is
    // accepted without receiving it twice.
    if (auto current = impl_->current) {
        const auto cs = current->state();
        if (current->fileMeta() && current->fileMeta()->filePath() == meta->filePath()) {
            answer(ZYRCommonRequestFileReceivePack::kCodeAccept, seqNum);  // the file in progress, again
            return;
        }
        if (cs == DownloadFileSessionStateStarted || cs == DownloadFileSessionStateReceiving) {
            answer(ZYRCommonRequestFileReceivePack::kCodeAccept, seqNum);
            return;
        }
    }
    auto session = ZYRPlayBackDownloadFileSession::create(meta);
    // A file that cannot be opened locally is skipped and the session goes on. The delegate is
    // attached only afterwards, so PrepareFailed does not reach the relay, where it would fail the
    // whole session.
    if (!session->prepareToDownload()) {
        answer(ZYRCommonRequestFileReceivePack::kCodeSkip, seqNum);
        return;
    }
    session->setDelegate(impl_->relay);
    // A previous file may still be saving. Its own completion keeps it alive, so replacing the
    // pointer does not cut the save short.
    impl_->current = session;
    answer(ZYRCommonRequestFileReceivePack::kCodeAccept, seqNum);
}

void ZYRPlayBackDownloader::downloadSessionChangeState(ZYRPlayBackDownloadFileSession& session, std::uint32_t state) {
    // Also drops reports queued before the end of the session, since ending it leaves `current`
    // null.
    if (impl_->current.get() != &session) return;  // an earlier transfer's late report
    switch (state) {
        // Arrives after each written packet, so the delegate hears often enough to show progress.
        case DownloadFileSessionStateReceiving: setState(PlayBackDownloaderStateReceiving); break;
        case DownloadFileSessionStateDownloaded:
            impl_->has++;
            // The next file is asked for while this one is still being saved.
            startSendReceiveNextFilePackTimer();
            break;
        case DownloadFileSessionStateSaveFailed:
            impl_->saveFailed++;
            [[fallthrough]];
        case DownloadFileSessionStateSaved:
            // Finishes only if the camera has already sent its length of 0; otherwise that
            // announcement does it.
            if (impl_->need == impl_->has && impl_->cameraAllSendFlag && impl_->state != PlayBackDownloaderStateFinished) {
                std::weak_ptr<ZYRPlayBackDownloader> weak = weak_from_this();
                dispatch::afterMain(kDownloaderFinishPause, [weak] {
                    auto self = weak.lock();
                    if (!self) return;
                    const auto s = self->impl_->state.load();
                    if (s != PlayBackDownloaderStateFinished && s != PlayBackDownloaderStateFailed) self->finish();
                });
            }
            break;
        case DownloadFileSessionStatePrepareFailed:
        case DownloadFileSessionStateFailed: setState(PlayBackDownloaderStateFailed); break;
        default: break;
    }
}

void ZYRPlayBackDownloader::finish() {
    // A session in which a save failed is not a completed one.
    setState(impl_->saveFailed > 0 ? PlayBackDownloaderStateFailed : PlayBackDownloaderStateFinished);
}

// Leaving Receiving comes first, because handleAnnouncement ignores announcements in that state
// and the next file would go unanswered.
void ZYRPlayBackDownloader::startSendReceiveNextFilePackTimer() {
    if (impl_->state == PlayBackDownloaderStateFailed) return;
    setState(PlayBackDownloaderStateAskingNext);
    // The timer of the previous file may still be running when a short file completes within one
    // period; its next tick then sends the request.
    if (impl_->nextFileTimer) return;
    std::weak_ptr<ZYRPlayBackDownloader> weak = weak_from_this();
    impl_->nextFileTimer = fnd::Timer::scheduledOn(
        fnd::RunLoop::main(), kNextFileSeconds, true,
        [weak](fnd::Timer& timer) {
            auto self = weak.lock();
            if (!self) {
                timer.invalidate();
                return;
            }
            self->handleSendReceiveNextFilePackTimer();
        },
        true);
    // Asks at once rather than after a full period.
    impl_->nextFileTimer->fire();
}

// Repeats the request until the state changes, which covers a request that got lost. When a new
// file starts to arrive, the next tick finds Receiving and the timer ends itself. After the last
// file the requests go on until finish.
void ZYRPlayBackDownloader::handleSendReceiveNextFilePackTimer() {
    if (impl_->state != PlayBackDownloaderStateAskingNext) {
        if (impl_->nextFileTimer) impl_->nextFileTimer->invalidate();
        impl_->nextFileTimer.reset();
        return;
    }
    auto pack = ZYRCommonRequestFileSendPack::packWithFileType(1, kDownloaderCameraType, {});
    ZYRPackManager::sharedInstance()->sendPack(pack, [](const ZYRPackPtr&, unsigned) {});
}

// May run more than once: the pointer and the timer are emptied on the first pass, and the
// remaining steps can be repeated.
void ZYRPlayBackDownloader::endDownloadSession() {
    if (auto current = std::move(impl_->current)) {
        current->setDelegate({});
        current->stopDownload();
    }
    if (impl_->nextFileTimer) impl_->nextFileTimer->invalidate();
    impl_->nextFileTimer.reset();
    auto mode = ZYRDataManager::paramValueByName(kParam_Camera_Mode);
    // Playback mode is written unless the stored value already shows it; an unknown mode counts as
    // a different one.
    if (!mode || mode->numberValue().toInt() != kCameraModePlayback) {
        const std::uint8_t playback = kCameraModePlayback;
        ZYRDataManager::writeByName(kParam_Camera_Mode, &playback, 1, impl_->listenTarget, nullptr);
    }
    ZYRServiceManager::sharedInstance()->setIsDownload(false);
    ZYRPackManager::sharedInstance()->removeListenerForTarget(impl_->listenTarget.get());
}

// A finished session keeps its result when the link breaks afterwards. From any other state, Idle
// included, the downloader goes to Failed and cannot be started any more.
void ZYRPlayBackDownloader::handleDisConnected() {
    if (auto current = std::move(impl_->current)) {
        current->setDelegate({});
        current->stopDownload();
    }
    if (impl_->state != PlayBackDownloaderStateFinished) setState(PlayBackDownloaderStateFailed);
}

// A fraction from 0 to 1. With 4 files needed, 1 received and the current one half done, it is 1/4
// + 0.5/4 = 0.375. Once the last file is counted while still current, the sum is 4/4 + 1/4 = 1.25,
// which is cut to 1.
float ZYRPlayBackDownloader::downloadPercent() const {
    const int need = impl_->need;
    if (need < 1) return 0;
    const float current = impl_->current ? impl_->current->downloadPercent() : 0.0f;
    const float p = static_cast<float>(impl_->has) / static_cast<float>(need) + current / static_cast<float>(need);
    return p < 0 ? 0 : (p > 1 ? 1 : p);
}

std::uint32_t ZYRPlayBackDownloader::state() const { return impl_->state; }
std::uint32_t ZYRPlayBackDownloader::preState() const { return impl_->preState; }

// The cleanup precedes the delegate call, so a delegate told of Failed or Finished finds no
// current file session. Away from the main thread the call is posted, and the delegate then reads
// whatever state holds at that time.
void ZYRPlayBackDownloader::setState(std::uint32_t state) {
    impl_->preState = impl_->state.exchange(state);
    if (state == PlayBackDownloaderStateFailed || state == PlayBackDownloaderStateFinished) endDownloadSession();
    // On the main thread the delegate hears at once, so that it reads the
    // state just entered; the downloader lives through the call (a delegate
    // may drop it).
    if (fnd::RunLoop::isMainThread()) {
        auto keep = shared_from_this();
        if (auto d = delegate()) d->downloaderChangeState(*this);
        return;
    }
    std::weak_ptr<ZYRPlayBackDownloader> weak = weak_from_this();
    dispatch::asyncMain([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto d = self->delegate()) d->downloaderChangeState(*self);
    });
}

int ZYRPlayBackDownloader::needDownloadCount() const { return impl_->need; }
// With 0, the first announcement of length 0 ends the session and downloadPercent stays 0.
void ZYRPlayBackDownloader::setNeedDownloadCount(int count) { impl_->need = count; }
int ZYRPlayBackDownloader::hasDownloadCount() const { return impl_->has; }
int ZYRPlayBackDownloader::saveFailedCount() const { return impl_->saveFailed; }
// Null before the first accepted file and again after the session has ended.
std::shared_ptr<ZYRPlayBackDownloadFileSession> ZYRPlayBackDownloader::currentDownloadFileSession() const {
    return impl_->current;
}
// Has no lock, unlike the file session's delegate; setState reads it on the main thread, so it is
// to be set there too.
void ZYRPlayBackDownloader::setDelegate(std::weak_ptr<ZYRPlayBackDownloaderDelegate> delegate) {
    impl_->delegate = std::move(delegate);
}
std::shared_ptr<ZYRPlayBackDownloaderDelegate> ZYRPlayBackDownloader::delegate() const { return impl_->delegate.lock(); }

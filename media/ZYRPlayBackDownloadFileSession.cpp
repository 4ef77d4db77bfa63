/*
 * Carries one camera file from numbered packets into the photo library. prepareToDownload picks
 * the path and opens the file, then startDownload sets up a watchdog timer, a data thread and a
 * packet listener. The listener copies packet bodies into bufferQueue, handleData lets through the
 * packet whose number is expected next, and writeToFileBuffer writes it, hashes it and starts the
 * save once the full length is there. State moves go through changeState, which settles races
 * between threads and stops the transfer before Downloaded or Failed becomes visible.
 */
#include "media/ZYRPlayBackDownloadFileSession.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "ZYRMidware/ZYRLinkQueue.h"
#include "crypto/Md5.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/RunLoop.h"
#include "media/ZYRAlbumHandler.h"
#include "media/ZYRPlaybackFileMetaManager.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCommonCommands.h"

namespace {

// Shared by the sessions of the process, and atomic because it may be set while a listener reads
// it.
std::atomic<ZYRPlayBackDownloadFileSession::PieceTimer> sessionPieceTimer{nullptr};

// One time base for the data thread and the watchdog, so that the times one stores can be compared
// by the other.
double sessionNowSeconds() { return fnd::microsToSeconds(fnd::Clock::current().now()); }

// States with no successor: once one of these is decided, changeState refuses every further move,
// so a late timeout cannot turn a saved file into a failed one.
bool isTerminalSessionState(std::uint32_t state) {
    return state == DownloadFileSessionStateSaved || state == DownloadFileSessionStatePrepareFailed ||
           state == DownloadFileSessionStateFailed || state == DownloadFileSessionStateSaveFailed;
}

}  // namespace

// The three mutexes guard separate groups of fields. No method here takes one while holding
// another, so they need no lock order; keep it that way when adding code.
struct ZYRPlayBackDownloadFileSession::Impl {
    // The thread handle, the watchdog, the listener, the delegate and the path.
    mutable std::mutex mutex;
    std::thread thread;
    std::thread::id threadId;
    std::shared_ptr<fnd::Timer> watchdog;
    fnd::Observation listener;
    std::weak_ptr<ZYRPlayBackDownloadFileSessionDelegate> delegate;
    std::string path;
    std::string name;  // printable, for the log

    // The file, written on the data thread and closed by whoever stops.
    std::mutex fileMutex;
    // -1 means closed. A writer that gets the lock after a stop sees this and drops its packet.
    int fd = -1;
    crypto::Md5 digest;

    // State changes are decided one at a time; `state_` shows the last one
    // once its stop is done.
    std::mutex transitionMutex;
    // Runs ahead of `state_` while a stop is in progress; new moves are judged against this value,
    // not the visible one.
    std::uint32_t decided = DownloadFileSessionStateIdle;
    // Numbers the accepted moves, so that a thread can tell whether another one has decided
    // something since.
    std::uint64_t decisions = 0;

    ZYRLinkQueue bufferQueue{kQueueSlots};
};

// The constructor is private, which rules out make_shared. The object must be owned by a
// shared_ptr, because startDownload calls shared_from_this.
std::shared_ptr<ZYRPlayBackDownloadFileSession> ZYRPlayBackDownloadFileSession::create(
    std::shared_ptr<ZYRPlayBackFileMetaData> meta) {
    return std::shared_ptr<ZYRPlayBackDownloadFileSession>(new ZYRPlayBackDownloadFileSession(std::move(meta)));
}

ZYRPlayBackDownloadFileSession::ZYRPlayBackDownloadFileSession(std::shared_ptr<ZYRPlayBackFileMetaData> meta)
    : fileMeta_(std::move(meta)), impl_(std::make_unique<Impl>()) {}

ZYRPlayBackDownloadFileSession::~ZYRPlayBackDownloadFileSession() {
    dataThreadStopFlag_ = true;
    impl_->bufferQueue.wakeupReader();
    if (impl_->watchdog) impl_->watchdog->invalidate();
    if (impl_->thread.joinable()) {
        // The data thread owns a reference to the session, so the last one may be released on that
        // very thread. A thread cannot join itself, hence the detach.
        if (impl_->thread.get_id() == std::this_thread::get_id()) impl_->thread.detach();
        else impl_->thread.join();
    }
    closeFile(false);
}

// "/a/b/clip.mp4" gives "clip.mp4", a path without a slash is taken whole, and "/a/b/" gives "". A
// returned name holds no slash and is not a dot entry, so joined to a folder it names something
// directly inside that folder.
std::string ZYRPlayBackDownloadFileSession::localFileName(const std::string& cameraPath) {
    const auto slash = cameraPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? cameraPath : cameraPath.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameBytes) return {};
    // Unsigned, because with a signed char the bytes of UTF-8 names from 0x80 up would be negative
    // and be refused as control characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return {};
    }
    return name;
}

bool ZYRPlayBackDownloadFileSession::prepareToDownload() {
    changeState(DownloadFileSessionStatePreparing);
    const std::string cameraPath = fileMeta_ ? fileMeta_->filePath() : std::string();
    const std::string name = localFileName(cameraPath);
    // A null fileMeta_ also ends here, since its path was taken as empty; the code below may
    // therefore use fileMeta_ without a check.
    if (name.empty()) {
        fnd::consoleLog("media download: refusing the camera path \"%@\"", fnd::printable(cameraPath));
        changeState(DownloadFileSessionStatePrepareFailed);
        return false;
    }
    const std::string folder = fileMeta_->mediaType() == ZYRPlayBackFileMetaData::MediaTypeVideo
                                   ? fnd::files::join(fnd::container::documentsPath(), "video")
                                   : fnd::container::tmpPath();
    fnd::files::createDirectories(folder);
    {
        // Must come before openTempFileStream, which reads the path back through downloadFilePath.
        std::lock_guard lock(impl_->mutex);
        impl_->path = fnd::files::join(folder, name);
        impl_->name = fnd::printable(name);
    }
    if (!openTempFileStream()) {
        changeState(DownloadFileSessionStatePrepareFailed);
        return false;
    }
    startDownload();
    return true;
}

bool ZYRPlayBackDownloadFileSession::openTempFileStream() {
    const std::string path = downloadFilePath();
    std::lock_guard lock(impl_->fileMutex);
    // O_CREAT makes the empty file when there is none; O_TRUNC empties one
    // left by an earlier transfer.
    impl_->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (impl_->fd < 0) {
        fnd::consoleLog("media download: opening %@ failed: %@", impl_->name, std::strerror(errno));
        return false;
    }
    // Starts the hash afresh, so that it covers exactly what is written to the newly emptied file.
    impl_->digest = crypto::Md5();
    return true;
}

void ZYRPlayBackDownloadFileSession::setPieceTimer(PieceTimer timer) { sessionPieceTimer.store(timer); }

// The counters and the time of the last data are set before the watchdog exists, so its 10 s run
// from here and not from zero. The stop flag is never cleared again, so a session carries out a
// single transfer.
void ZYRPlayBackDownloadFileSession::startDownload() {
    changeState(DownloadFileSessionStateStarted);
    requiredSeqNum_ = 0;
    downloadedFileSize_ = 0;
    lastDataTimeInterval_ = sessionNowSeconds();
    // The timer and the listener hold the session weakly and do nothing once it is gone.
    std::weak_ptr<ZYRPlayBackDownloadFileSession> weak = weak_from_this();
    auto watchdog = fnd::Timer::scheduledOn(fnd::RunLoop::main(), kWatchdogInterval, true, [weak](fnd::Timer&) {
        if (auto self = weak.lock()) self->handleWathDoorTimer();
    });
    std::lock_guard lock(impl_->mutex);
    impl_->watchdog = std::move(watchdog);
    // The thread holds the session strongly until handleData returns. Dropping the outside
    // references therefore does not end a transfer; its owner has to call stopDownload.
    impl_->thread = std::thread([self = shared_from_this()] { self->handleData(); });
    impl_->threadId = impl_->thread.get_id();
    impl_->listener = ZYRPackManager::sharedInstance()->listenPackClass<ZYRCommonFileDataPack>(
        [weak](const std::shared_ptr<ZYRCommonFileDataPack>& pack) {
            const auto timer = sessionPieceTimer.load(std::memory_order_relaxed);
            const auto start = timer ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
            auto self = weak.lock();
            if (!self || self->dataThreadStopFlag_ || !pack->body() || pack->bodyLength() <= 0) return;
            // A full queue drops the packet; the gap rule asks for it again.
            self->impl_->bufferQueue.push(fnd::Data(pack->body(), static_cast<std::size_t>(pack->bodyLength())));
            if (timer) {
                const auto taken = std::chrono::steady_clock::now() - start;
                timer(std::chrono::duration_cast<std::chrono::nanoseconds>(taken).count());
            }
        });
}

// Each body starts with a 4-byte little-endian packet number: 02 01 00 00 is 258. Only the
// expected number is written, so the file grows in order without seeking.
void ZYRPlayBackDownloadFileSession::handleData() {
    while (!dataThreadStopFlag_) {
        auto body = impl_->bufferQueue.pull();
        // wakeupReader can end a pull without a body; the loop condition then sees the stop flag.
        if (!body || dataThreadStopFlag_) continue;
        if (body->size() < 4) continue;
        const std::uint8_t* b = body->bytes();
        const std::uint32_t seq = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                                  (std::uint32_t(b[3]) << 24);
        if (seq == requiredSeqNum_) {
            lastDataTimeInterval_ = sessionNowSeconds();
            writeToFileBuffer(b + 4, body->size() - 4);
            requiredSeqNum_++;
            continue;
        }
        // A gap, or a repeated or late packet.
        const double now = sessionNowSeconds();
        // One request per 2 s. If 5 is expected and 7 arrives, 5 is asked for; 8 and 9 right
        // behind it are dropped without another request.
        if (now - lastResentTimeInterval_ < kResendSeconds) continue;
        // What is queued behind the gap cannot be written yet, and it would take slots the resent
        // packets need.
        impl_->bufferQueue.clear();
        const std::uint32_t required = requiredSeqNum_;
        lastResentSeqNum_ = required;
        sendResend(required);
        lastResentTimeInterval_ = now;
    }
}

void ZYRPlayBackDownloadFileSession::writeToFileBuffer(const std::uint8_t* bytes, std::size_t length) {
    const std::uint64_t fileLength = fileMeta_->fileLength();
    const std::uint64_t remaining = fileLength - downloadedFileSize_;
    // Cuts the last packet to the announced length: with 1000 bytes announced and 900 written, a
    // packet of 300 adds 100. The total can thus reach the length but never pass it, which the
    // equality test below relies on.
    if (length > remaining) length = static_cast<std::size_t>(remaining);
    if (remaining == 0) {
        impl_->bufferQueue.clear();
        return;
    }
    int failure = 0;
    {
        std::lock_guard lock(impl_->fileMutex);
        if (impl_->fd < 0) return;  // stopped meanwhile
        std::size_t done = 0;
        // write may take fewer bytes than asked or be interrupted by a signal, so it is repeated
        // until the packet is through. A result of 0 counts as EIO, or the loop could spin
        // forever.
        while (done < length) {
            const ssize_t n = ::write(impl_->fd, bytes + done, length - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failure = n < 0 ? errno : EIO;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (!failure) impl_->digest.update(fnd::ByteView(bytes, length));
    }
    // Handled after fileMutex is released: changeState closes the file through stop, which takes
    // the same mutex.
    if (failure) {
        fnd::consoleLog("media download: writing %@ failed: %@", impl_->name, std::strerror(failure));
        changeState(DownloadFileSessionStateFailed);
        return;
    }
    downloadedFileSize_ += length;
    changeState(DownloadFileSessionStateReceiving);
    if (downloadedFileSize_ != fileLength) return;
    impl_->bufferQueue.clear();
    if (fileMeta_->hasMD5()) {
        crypto::Md5Digest digest;
        {
            std::lock_guard lock(impl_->fileMutex);
            digest = impl_->digest.finish();
        }
        if (std::memcmp(digest.data(), fileMeta_->md5().bytes(), digest.size()) != 0) {
            fnd::consoleLog("media download: %@ does not match its MD5 (received %@)", impl_->name, crypto::toHex(digest));
            changeState(DownloadFileSessionStateFailed);
            return;
        }
    }
    saveFileToAlbumn();
}

void ZYRPlayBackDownloadFileSession::sendResend(std::uint32_t seqNum) {
    // Uses the pack manager only if one exists, so that a late resend does not create it.
    auto pm = ZYRPackManager::existingInstance();
    if (!pm) return;
    auto pack = ZYRCommonFileReceiveFailedPack::packetWithReceiverType(kCameraType, seqNum);
    pack->setRetryType(2);
    pm->sendPack(pack);
}

void ZYRPlayBackDownloadFileSession::handleWathDoorTimer() {
    const double now = sessionNowSeconds();
    // Packets that arrive out of order do not renew this time, so a camera that keeps sending the
    // wrong ones still times out. With the last good packet at 50.0, a tick at 60.0 passes and one
    // at 60.5 fails the transfer.
    if (now - lastDataTimeInterval_ > kTimeoutSeconds) {
        fnd::consoleLog("media download: receiving %@ timed out (%@ of %@ bytes)", impl_->name,
                        static_cast<unsigned long long>(downloadedFileSize_.load()),
                        static_cast<unsigned long long>(fileMeta_->fileLength()));
        changeState(DownloadFileSessionStateFailed);
        return;
    }
    const double lastResent = lastResentTimeInterval_;
    // Zero means no resend has been asked for yet, so a transfer without gaps gets none from here.
    // After a request at 100.0, a tick at 100.6 waits and one at 101.6 repeats it.
    if (lastResent != 0 && now - lastResent > kWatchdogResendSeconds) {
        sendResend(requiredSeqNum_);
        lastResentTimeInterval_ = now;
    }
}

void ZYRPlayBackDownloadFileSession::saveFileToAlbumn() {
    // Refused if the watchdog has failed the transfer in the meantime; the file is then being
    // deleted and must not be handed on.
    if (!changeState(DownloadFileSessionStateDownloaded)) return;
    const std::string path = downloadFilePath();
    if (ZYRPlaybackFileMetaManager::defaultManager()->isFileExist(*fileMeta_)) {
        // Already in the library: nothing refers to this copy.
        deleteLocalFile();
        changeState(DownloadFileSessionStateSaved);
        return;
    }
    const bool isVideo = fileMeta_->mediaType() == ZYRPlayBackFileMetaData::MediaTypeVideo;
    // The completion owns the session, which keeps it alive through the save even when the
    // downloader has moved on to another file.
    auto completion = [self = shared_from_this(), isVideo](const std::string& url, const fnd::OptionalError& error) {
        if (!url.empty() && !error) self->fileMeta_->setAssetURL(url);
        if (error) fnd::consoleLog("media download: saving %@ failed: %@", self->impl_->name, error->description());
        // The video copy goes whether or not the save worked; a photo's file stays in the
        // temporary folder.
        if (isVideo) self->deleteLocalFile();
        self->finishedSaveToAlbumnWithError(static_cast<bool>(error) || url.empty());
    };
    // Photos and DNGs go through the image writer, which keeps their extension.
    if (isVideo) ZYRAlbumHandler::saveVideoToAssetLibrary(path, std::move(completion));
    else ZYRAlbumHandler::savePhotoToAssetLibrary(path, std::move(completion));
}

void ZYRPlayBackDownloadFileSession::finishedSaveToAlbumnWithError(bool failed) {
    if (failed) {
        changeState(DownloadFileSessionStateSaveFailed);
        return;
    }
    // Recorded before the state changes, so a delegate told of Saved finds the store up to date.
    fileMeta_->updateSaved();
    changeState(DownloadFileSessionStateSaved);
}

// Works in three steps: decide under the lock, stop without it, then publish. The stop cannot run
// under the lock, because it joins the data thread, which may itself be waiting here to enter
// Receiving.
bool ZYRPlayBackDownloadFileSession::changeState(std::uint32_t state) {
    std::uint32_t previous = 0;
    std::uint64_t decision = 0;
    {
        std::lock_guard lock(impl_->transitionMutex);
        previous = impl_->decided;
        if (isTerminalSessionState(previous)) return false;
        // A whole file can only end as saved or not saved; a timeout that comes during the save is
        // ignored.
        if (previous == DownloadFileSessionStateDownloaded && state != DownloadFileSessionStateSaved &&
            state != DownloadFileSessionStateSaveFailed)
            return false;
        impl_->decided = state;
        decision = ++impl_->decisions;
        // Set together with the decision, so that a stopDownload from another thread no longer
        // deletes the file the album writer is about to read.
        if (state == DownloadFileSessionStateDownloaded) complete_ = true;
    }
    // The transfer ends (and a partial file goes) before anyone can read the new state.
    if (state == DownloadFileSessionStateDownloaded) stop(true);
    if (state == DownloadFileSessionStateFailed) stop(false);
    {
        std::lock_guard lock(impl_->transitionMutex);
        // A later decision made meanwhile is the one to show.
        if (impl_->decisions == decision) {
            preState_ = previous;
            state_ = state;
        }
    }
    // Called with no lock held, so the delegate may call back into the session.
    if (auto d = delegate()) d->downloadSessionChangeState(*this, state);
    return true;
}

void ZYRPlayBackDownloadFileSession::stopDownload() { stop(false); }

// Handles are moved out under the lock and released after it, since the data thread takes the same
// mutex for the path and the delegate and a join under it could deadlock. Repeated calls find
// empty handles.
void ZYRPlayBackDownloadFileSession::stop(bool keepFile) {
    std::thread thread;
    fnd::Observation listener;
    {
        std::lock_guard lock(impl_->mutex);
        listener = std::move(impl_->listener);
        if (impl_->watchdog) impl_->watchdog->invalidate();
        impl_->watchdog.reset();
        // Set before the wake-up, so the reader sees it as soon as it leaves pull.
        dataThreadStopFlag_ = true;
        impl_->bufferQueue.wakeupReader();
        // The data thread leaves its loop by itself; it never waits for itself.
        if (impl_->thread.joinable() && impl_->thread.get_id() != std::this_thread::get_id()) {
            thread = std::move(impl_->thread);
        }
    }
    listener.reset();
    if (thread.joinable()) thread.join();
    closeFile(keepFile);
}

// Only the call that really closes the file may delete it. A second stop therefore does not remove
// a file that a later transfer has created at the same path.
void ZYRPlayBackDownloadFileSession::closeFile(bool keepFile) {
    bool wasOpen = false;
    {
        std::lock_guard lock(impl_->fileMutex);
        if (impl_->fd >= 0) {
            ::close(impl_->fd);
            impl_->fd = -1;
            wasOpen = true;
        }
    }
    if (!keepFile && wasOpen && !complete_) deleteLocalFile();
}

void ZYRPlayBackDownloadFileSession::deleteLocalFile() {
    const std::string path = downloadFilePath();
    if (!path.empty()) ::unlink(path.c_str());  // a link itself, never what it points to
}

// A fraction from 0 to 1, not a percentage; an unknown or zero length gives 0.
float ZYRPlayBackDownloadFileSession::downloadPercent() const {
    const std::uint64_t length = fileMeta_ ? fileMeta_->fileLength() : 0;
    if (length == 0) return 0;
    return static_cast<float>(downloadedFileSize_.load()) / static_cast<float>(length);
}

std::string ZYRPlayBackDownloadFileSession::downloadFilePath() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->path;
}

void ZYRPlayBackDownloadFileSession::setDelegate(std::weak_ptr<ZYRPlayBackDownloadFileSessionDelegate> delegate) {
    std::lock_guard lock(impl_->mutex);
    impl_->delegate = std::move(delegate);
}

std::shared_ptr<ZYRPlayBackDownloadFileSessionDelegate> ZYRPlayBackDownloadFileSession::delegate() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->delegate.lock();
}

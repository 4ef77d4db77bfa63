#include "ZYRMidware/ZYRComm/MFI/ZYRMFIService.h"

#include <algorithm>
#include <vector>

#include "ZYRMidware/ZYRComm/MFI/ZYRMFIEAAccessoryManager.h"
#include "ZYRMidware/ZYRDispatch.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Format.h"

namespace {
// Delay before a session that ended while its accessory stayed is opened again.
constexpr double kReopenDelaySeconds = 0.5;
// Opens that fail in a row wait twice as long each time, up to this.
constexpr double kMaxReopenDelaySeconds = 8.0;

std::string describe(const accessory::AccessoryPtr& a) { return a ? a->description() : std::string("(null)"); }
}  // namespace

std::shared_ptr<ZYRMFIService> ZYRMFIService::create(const std::string& protocolString, bool videoFlag) {
    auto service = std::make_shared<ZYRMFIService>(protocolString, videoFlag);
    service->setUp();
    return service;
}

ZYRMFIService::ZYRMFIService(std::string protocolString, bool videoFlag)
    : ZYRBaseService(ZYRServiceTypeMFI), protocolString_(std::move(protocolString)), isVideoChannel_(videoFlag) {
    // Both sessions share one writing queue.
    writeQueue_ = ZYRDispatch::sharedInstance()->getDispatchQueueWithName(
        fnd::format("%@_dispatch_queue", std::string("ZYRMFIService")));
}

ZYRMFIService::~ZYRMFIService() {
    connectToken_.reset();
    disconnectToken_.reset();
    foregroundToken_.reset();
    std::unique_ptr<fnd::RunLoopThread> thread;
    {
        std::lock_guard lock(threadMutex_);
        thread = std::move(runloopThread_);
    }
    if (thread && &fnd::RunLoop::current() == &thread->loop()) {
        // Released by work of the session thread itself: that thread cannot
        // join itself, so another one stops it once this work returns.
        dispatch::globalQueue()->async([t = std::shared_ptr<fnd::RunLoopThread>(std::move(thread))] {});
    }
    thread.reset();  // stops and joins the session thread
    if (inputStream_) inputStream_->close();
    if (outputStream_) outputStream_->close();
}

void ZYRMFIService::shutdown() {
    connectToken_.reset();
    disconnectToken_.reset();
    std::unique_ptr<fnd::RunLoopThread> thread;
    {
        std::lock_guard lock(threadMutex_);
        thread = std::move(runloopThread_);
    }
    if (thread && &fnd::RunLoop::current() != &thread->loop()) {
        // Its last turn closes the streams on the thread that scheduled them.
        thread->perform([this] {
            if (reconnectTimer_) reconnectTimer_->invalidate();
            closeStreams();
        });
        thread.reset();  // stops and joins
    } else if (thread) {
        dispatch::globalQueue()->async([t = std::shared_ptr<fnd::RunLoopThread>(std::move(thread))] {});
    }
}

void ZYRMFIService::setUp() {
    auto manager = ZYRMFIEAAccessoryManager::defaultManager();
    accessory_ = manager->accessoryForProtocolString(protocolString_);
    std::weak_ptr<ZYRMFIService> weak = std::static_pointer_cast<ZYRMFIService>(shared_from_this());
    auto& center = fnd::NotificationCenter::defaultCenter();
    connectToken_ = center.addObserver(accessory::kAccessoryDidConnectNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock()) self->handleMFIConnectedNotification();
    });
    disconnectToken_ =
        center.addObserver(accessory::kAccessoryDidDisconnectNotification, [weak](const fnd::Notification& n) {
            const auto* a = n.objectAs<accessory::AccessoryPtr>();
            if (auto self = weak.lock(); self && a) self->handleAccessoryDidDisconnect(*a);
        });
    foregroundToken_ =
        center.addObserver(fnd::kApplicationWillEnterForegroundNotification, [](const fnd::Notification&) {});
    addStatus(ZYRServiceStatusBit::isInit);
}

std::string ZYRMFIService::description() const {
    return fnd::format("<ZYRMFIService: %@>", protocolString_);
}

bool ZYRMFIService::start() {
    detachRunloopThread();
    return true;
}

// The session stays open in the background; the manager only detaches.
bool ZYRMFIService::close() { return true; }

void ZYRMFIService::detachRunloopThread() {
    {
        std::lock_guard lock(threadMutex_);
        if (!runloopThread_) runloopThread_ = std::make_unique<fnd::RunLoopThread>(protocolString_);
    }
    performOnRunloop(&ZYRMFIService::startConnect);
}

void ZYRMFIService::performOnRunloop(void (ZYRMFIService::*step)()) {
    performOnRunloop([step](ZYRMFIService& self) { (self.*step)(); });
}

void ZYRMFIService::performOnRunloop(std::function<void(ZYRMFIService&)> work) {
    std::weak_ptr<ZYRMFIService> weak = std::static_pointer_cast<ZYRMFIService>(shared_from_this());
    std::lock_guard lock(threadMutex_);
    if (!runloopThread_) return;
    runloopThread_->perform([weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

void ZYRMFIService::startConnect() {
    std::lock_guard lock(mutex_);
    std::shared_ptr<accessory::Session> session;
    {
        std::lock_guard writeLock(writeDataMutex_);
        session = eaSession_;
    }
    // A session with an accessory that has gone ends before another opens,
    // whether the departure or the arrival of its successor is handled first.
    if (session && !session->accessory()->isConnected()) {
        connectBroken();
        session.reset();
    }
    if (session) {
        // Open, or still opening: its open event reports then.
        if (hasStatus(ZYRServiceStatusBit::isConnected)) {
            markConnected();
            reportEvent(ZYRServiceEventConnected);
        }
        return;
    }
    ZYRLog("start connect");
    auto current = ZYRMFIEAAccessoryManager::defaultManager()->accessoryForProtocolString(protocolString_);
    ZYRLog("accessory: %@", describe(current));
    accessory_ = current;
    if (!current || !current->isConnected()) return;
    ZYRLog("connect status isconnected: %d", hasStatus(ZYRServiceStatusBit::isConnected) ? 1 : 0);
    if (!setupStreams()) scheduleReopen(true);
}

void ZYRMFIService::scheduleReopen(bool afterFailedOpen) {
    double delay = kReopenDelaySeconds;
    if (afterFailedOpen) {
        delay = std::min(kReopenDelaySeconds * static_cast<double>(1u << std::min(failedOpens_, 5u)),
                         kMaxReopenDelaySeconds);
        ++failedOpens_;
    }
    if (reconnectTimer_) reconnectTimer_->invalidate();
    auto weak = std::weak_ptr<ZYRMFIService>(std::static_pointer_cast<ZYRMFIService>(shared_from_this()));
    reconnectTimer_ = fnd::Timer::scheduledOn(fnd::RunLoop::current(), delay, false, [weak](fnd::Timer&) {
        if (auto self = weak.lock()) self->startConnect();
    });
}

bool ZYRMFIService::setupStreams() {
    ZYRLog("start setup stream");
    if (!accessory_ || !accessory_->isConnected()) return false;
    if (eaSession_) closeStreams();
    addStatus(ZYRServiceStatusBit::isConnecting);
    auto session = accessory::Session::open(accessory_, protocolString_);
    ZYRLog("session: %@", session ? session->description() : std::string("(null)"));
    if (!session) {
        removeStatus(ZYRServiceStatusBit::isConnecting);
        return false;
    }
    // A reopen still armed would only report the session again.
    if (reconnectTimer_) reconnectTimer_->invalidate();
    std::lock_guard writeLock(writeDataMutex_);
    eaSession_ = session;
    std::weak_ptr<accessory::StreamDelegate> me =
        std::static_pointer_cast<ZYRMFIService>(shared_from_this());
    auto& loop = fnd::RunLoop::current();
    inputStream_ = session->inputStream();
    inputStream_->setDelegate(me);
    inputStream_->scheduleInRunLoop(loop);
    inputStream_->open();
    outputStream_ = session->outputStream();
    outputStream_->setDelegate(me);
    outputStream_->scheduleInRunLoop(loop);
    outputStream_->open();
    return true;
}

void ZYRMFIService::streamHandleEvent(accessory::Stream& stream, unsigned event) {
    if (event & accessory::kStreamEventOpenCompleted) {
        ZYRLog("open completed!");
        ZYRLog("connecting status: %d", hasStatus(ZYRServiceStatusBit::isConnecting) ? 1 : 0);
        if (hasStatus(ZYRServiceStatusBit::isConnecting)) {
            // Clears isConnecting, so the second stream's open reports nothing.
            failedOpens_ = 0;
            markConnected();
            reportEvent(ZYRServiceEventConnected);
        }
    }
    if ((event & accessory::kStreamEventHasBytesAvailable) && stream.isInput()) readAvailable();
    if ((event & accessory::kStreamEventHasSpaceAvailable) && !stream.isInput()) {
        std::lock_guard writeLock(writeDataMutex_);
        sendData();
    }
    if (event & (accessory::kStreamEventEndEncountered | accessory::kStreamEventErrorOccurred)) {
        bool current;
        {
            std::lock_guard writeLock(writeDataMutex_);
            current = &stream == inputStream_.get() || &stream == outputStream_.get();
        }
        if (!current) return;
        std::lock_guard lock(mutex_);
        if (abandonOpening()) {
            // Refused, or a listener that took no connection in time: a
            // failed open, tried again later.
            const auto error = stream.streamError();
            ZYRLog("session %@ could not be opened: %@", protocolString_,
                   error ? error->description() : std::string("ended"));
            scheduleReopen(true);
            return;
        }
        // The other side ended the session while the accessory may stay: the
        // link is lost now, and the session is opened again if it is still offered.
        ZYRLog("session %@ ended", protocolString_);
        connectBroken();
        scheduleReopen(false);
    }
}

void ZYRMFIService::readAvailable() {
    static thread_local std::vector<std::uint8_t> buffer(kReadBufferSize);
    // A peer that never stops sending cannot hold the session thread: the
    // rest waits for the next has-bytes event, a poll later.
    constexpr int kMaxReadsPerEvent = 64;
    for (int reads = 0; reads < kMaxReadsPerEvent; ++reads) {
        std::shared_ptr<accessory::InputStream> input;
        {
            std::lock_guard writeLock(writeDataMutex_);
            input = inputStream_;
        }
        if (!input || !input->hasBytesAvailable()) return;
        long n = input->read(buffer.data(), buffer.size());
        if (n <= 0) return;
        if (hasStatus(ZYRServiceStatusBit::isPause)) {
            bytesDroppedWhilePaused_ += static_cast<std::uint64_t>(n);
        } else {
            reportBytes(buffer.data(), static_cast<int>(n));
        }
    }
}

void ZYRMFIService::handleMFIConnectedNotification() {
    ZYRLog("new connected accessory");
    performOnRunloop(&ZYRMFIService::startConnect);
}

void ZYRMFIService::handleAccessoryDidDisconnect(const accessory::AccessoryPtr& departed) {
    performOnRunloop([departed](ZYRMFIService& self) { self.accessoryDeparted(departed); });
}

// On the session thread, like every open and close.
void ZYRMFIService::accessoryDeparted(const accessory::AccessoryPtr& departed) {
    std::lock_guard lock(mutex_);
    std::shared_ptr<accessory::Session> session;
    {
        std::lock_guard writeLock(writeDataMutex_);
        session = eaSession_;
    }
    const auto id = departed->connectionID();
    const bool ours = (accessory_ && accessory_->connectionID() == id) ||
                      (session && session->accessory()->connectionID() == id);
    if (!ours) return;
    ZYRLog("accessory disconnected");
    connectBroken();
    accessory_.reset();
    // The accessory that replaces it may have come in the same look.
    startConnect();
}

bool ZYRMFIService::abandonOpening() {
    if (hasStatus(ZYRServiceStatusBit::isConnected) || !hasStatus(ZYRServiceStatusBit::isConnecting)) return false;
    // Never opened: nothing was up, so nothing is reported.
    closeStreams();
    removeStatus(ZYRServiceStatusBit::isConnecting);
    return true;
}

void ZYRMFIService::connectBroken() {
    // The end of a session and the accessory's departure both lead here;
    // the loss is reported once.
    if (abandonOpening()) return;
    bool up;
    {
        std::lock_guard writeLock(writeDataMutex_);
        up = eaSession_ || hasStatus(ZYRServiceStatusBit::isConnected);
    }
    if (!up) return;
    ZYRLog("connect broken");
    connectIsClose();
    reportEvent(ZYRServiceEventBroken);
}

void ZYRMFIService::connectIsClose() {
    if (hasStatus(ZYRServiceStatusBit::isClosing)) return;
    ZYRLog("close stream");
    addStatus(ZYRServiceStatusBit::isClosing);
    closeStreams();
    // Connection, reading, writing and closing bits cleared.
    setStatus(status() & 0x91);
    ZYRLog("close stream end!");
    ZYRLog("is connected: %d", hasStatus(ZYRServiceStatusBit::isConnected) ? 1 : 0);
}

void ZYRMFIService::closeStreams() {
    ZYRLog("session %@ start close stream", eaSession_ ? eaSession_->description() : std::string("(null)"));
    std::lock_guard writeLock(writeDataMutex_);
    if (!eaSession_) return;
    auto& loop = fnd::RunLoop::current();
    for (auto* s : {static_cast<accessory::Stream*>(inputStream_.get()),
                    static_cast<accessory::Stream*>(outputStream_.get())}) {
        if (!s) continue;
        s->close();
        s->removeFromRunLoop(loop);
        s->setDelegate({});
    }
    inputStream_.reset();
    outputStream_.reset();
    eaSession_.reset();
    ZYRLog("session end close stream");
}

bool ZYRMFIService::writeData(const fnd::Data& data) {
    const bool connected = hasStatus(ZYRServiceStatusBit::isConnected);
    std::weak_ptr<ZYRMFIService> weak = std::static_pointer_cast<ZYRMFIService>(shared_from_this());
    writeQueue_->async([weak, data] {
        auto self = weak.lock();
        if (!self || !self->hasStatus(ZYRServiceStatusBit::isConnected)) return;
        std::lock_guard writeLock(self->writeDataMutex_);
        if (self->writeDataBuffer_.size() + data.size() > kMaxWriteBuffer) {
            ZYRLog("session %@ takes no bytes: %d bytes refused", self->protocolString_, static_cast<int>(data.size()));
            return;
        }
        self->writeDataBuffer_.append(data.view());
        self->sendData();
    });
    return connected;
}

// Under writeDataMutex_.
bool ZYRMFIService::sendData() {
    if (writeDataBuffer_.empty()) return true;
    if (!outputStream_ || outputStream_->streamStatus() != accessory::StreamStatus::Open ||
        !outputStream_->hasSpaceAvailable())
        return false;  // the bytes go out with the next write or has-space event
    std::size_t sent = 0;
    while (sent < writeDataBuffer_.size()) {
        long n = outputStream_->write(writeDataBuffer_.bytes() + sent, writeDataBuffer_.size() - sent);
        if (n < 0) {
            // The caller was told YES: the loss is logged and the link
            // reported broken, so nobody goes on believing it is up.
            ZYRLog("session %@ write error: %d bytes lost", protocolString_,
                   static_cast<int>(writeDataBuffer_.size() - sent));
            writeDataBuffer_.clear();
            performOnRunloop(&ZYRMFIService::connectBroken);
            return false;
        }
        if (n == 0) break;  // full for now: the rest waits for has-space
        sent += static_cast<std::size_t>(n);
    }
    writeDataBuffer_.erase(0, sent);
    return writeDataBuffer_.empty();
}

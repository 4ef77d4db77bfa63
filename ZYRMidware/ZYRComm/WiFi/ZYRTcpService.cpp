/*
 * Runs a TCP client link as a cycle of start, stream events and restart. start() opens a stream
 * pair on the caller's run loop; the events then mark the link connected, drain input to the
 * delegate and flush the write buffer. An end or error closes the pair and sets a timer that calls
 * start() again unless close() has raised isClosing. mutex_ covers starting, closing and
 * restarting, writeDataMutex_ the write buffer and stream swaps; where both are held, mutex_ is
 * taken first.
 */
#include "ZYRMidware/ZYRComm/WiFi/ZYRTcpService.h"

#include <vector>

#include "fnd/Console.h"
#include "fnd/Format.h"

std::shared_ptr<ZYRTcpService> ZYRTcpService::create(const std::string& host, int port, float timeout) {
    return std::make_shared<ZYRTcpService>(host, port, timeout);
}

ZYRTcpService::ZYRTcpService(std::string host, int port, float timeout)
    : ZYRBaseService(ZYRServiceTypeTCP), ip_(std::move(host)), port_(port), timeout_(timeout) {
    addStatus(ZYRServiceStatusBit::isInit);
}

ZYRTcpService::~ZYRTcpService() {
    if (timeoutTimer_) timeoutTimer_->invalidate();
    if (restartTimer_) restartTimer_->invalidate();
    if (inputStream_) inputStream_->close();
    if (outputStream_) outputStream_->close();
}

// Leaves a running connection alone: host and port are read by the next start(), automatic
// restarts included, and the time-out when a stream next ends.
void ZYRTcpService::setUpWithHost(const std::string& host, int port, float timeout) {
    std::lock_guard lock(mutex_);
    ip_ = host;
    port_ = port;
    timeout_ = timeout;
}

std::string ZYRTcpService::description() const { return fnd::format("<ZYRTcpService: %@:%d>", ip_, port_); }

bool ZYRTcpService::start() {
    std::lock_guard lock(mutex_);
    if (hasStatus(ZYRServiceStatusBit::isConnected)) return false;
    removeStatus(ZYRServiceStatusBit::isClosing);
    addStatus(ZYRServiceStatusBit::isConnecting);
    {
        // Held across the whole swap so that a writer on another thread cannot meet a
        // half-replaced pair. closeStreams() locks it again, which needs the recursive mutex.
        std::lock_guard writeLock(writeDataMutex_);
        // Must precede the change of runLoop_ below, because the old streams are removed from the
        // loop they were scheduled on.
        if (inputStream_ || outputStream_) closeStreams();
        auto pair = accessory::streamPairToHost(ip_, port_);
        runLoop_ = fnd::RunLoop::currentShared();
        if (!pair.input) {
            // The host name does not resolve: tried again like a lost link.
            streamEnded();
            // True means that an attempt is under way, not that the link is up.
            return true;
        }
        std::weak_ptr<accessory::StreamDelegate> me = std::static_pointer_cast<ZYRTcpService>(shared_from_this());
        inputStream_ = pair.input;
        outputStream_ = pair.output;
        for (accessory::Stream* s : {static_cast<accessory::Stream*>(inputStream_.get()),
                                     static_cast<accessory::Stream*>(outputStream_.get())}) {
            // The delegate is set before the stream is scheduled and opened, so the first event
            // already has a receiver.
            s->setDelegate(me);
            s->scheduleInRunLoop(*runLoop_);
            s->open();
        }
    }
    fnd::consoleLog("@==> tcp service thread started\n");
    return true;
}

bool ZYRTcpService::close() {
    bool wasOpen = false;
    {
        std::lock_guard lock(mutex_);
        addStatus(ZYRServiceStatusBit::isClosing);
        // A closed link neither restarts nor reports a late break.
        if (restartTimer_) restartTimer_->invalidate();
        if (timeoutTimer_) timeoutTimer_->invalidate();
        // Read before closeStreams() resets both pointers.
        wasOpen = inputStream_ || outputStream_;
        closeStreams();
    }
    // A link that was never started has nothing to report; the report leaves the lock first.
    if (wasOpen) reportEvent(ZYRServiceEventClosed);
    return true;
}

// True means queued, not sent. A write that does not fit is refused whole: with 8,388,600 bytes
// waiting, 8 more are accepted and 9 are not.
bool ZYRTcpService::writeData(const fnd::Data& data) {
    if (!hasStatus(ZYRServiceStatusBit::isConnected)) return false;
    std::lock_guard writeLock(writeDataMutex_);
    if (writeDataBuffer_.size() + data.size() > kMaxWriteBuffer) return false;
    writeDataBuffer_.append(data.view());
    sendData();
    return true;
}

// Under writeDataMutex_. What the socket does not take now stays, in order,
// for the next has-space event.
void ZYRTcpService::sendData() {
    if (writeDataBuffer_.empty() || !outputStream_ || !outputStream_->hasSpaceAvailable()) return;
    long n = outputStream_->write(writeDataBuffer_.bytes(), writeDataBuffer_.size());
    // Only the accepted front part goes: if 2000 of 5000 bytes are taken, 3000 stay queued. Zero
    // or an error keeps everything.
    if (n > 0) writeDataBuffer_.erase(0, static_cast<std::size_t>(n));
}

void ZYRTcpService::closeStreams() {
    std::lock_guard writeLock(writeDataMutex_);
    for (accessory::Stream* s : {static_cast<accessory::Stream*>(inputStream_.get()),
                                 static_cast<accessory::Stream*>(outputStream_.get())}) {
        if (!s) continue;
        s->close();
        if (runLoop_) s->removeFromRunLoop(*runLoop_);
        s->setDelegate({});
    }
    inputStream_.reset();
    outputStream_.reset();
    // Unsent bytes belong to the closed connection and are not carried over to the next one.
    writeDataBuffer_.clear();
    setStatus(status() & ZYRServiceStatusBit::kConnectKeep);
}

void ZYRTcpService::readAvailable() {
    std::vector<std::uint8_t> buffer(kReadBufferSize);
    for (;;) {
        std::shared_ptr<accessory::InputStream> input;
        {
            // The copy keeps the stream alive during the read, and fetching it anew on each pass
            // ends the loop once a delegate has closed the link from its callback.
            std::lock_guard writeLock(writeDataMutex_);
            input = inputStream_;
        }
        if (!input || !input->hasBytesAvailable()) return;
        long n = input->read(buffer.data(), buffer.size());
        if (n <= 0) return;
        // While paused, input is still read but dropped, so resuming does not replay it.
        if (!hasStatus(ZYRServiceStatusBit::isPause)) reportBytes(buffer.data(), static_cast<int>(n));
    }
}

void ZYRTcpService::streamHandleEvent(accessory::Stream& stream, unsigned event) {
    fnd::consoleLog("stream:%d even:%d", stream.isInput() ? 1 : 0, static_cast<int>(event));
    if (event & accessory::kStreamEventOpenCompleted) {
        if (hasStatus(ZYRServiceStatusBit::isConnecting)) {
            markConnected();
            if (timeoutTimer_) timeoutTimer_->invalidate();
            reportEvent(ZYRServiceEventConnected);
        }
    }
    if ((event & accessory::kStreamEventHasBytesAvailable) && stream.isInput()) readAvailable();
    if ((event & accessory::kStreamEventHasSpaceAvailable) && !stream.isInput()) {
        std::lock_guard writeLock(writeDataMutex_);
        sendData();
    }
    // A refused or failed connection is retried like an ended one.
    if (event & (accessory::kStreamEventEndEncountered | accessory::kStreamEventErrorOccurred)) {
        std::lock_guard lock(mutex_);
        // Both streams of a pair can report the same end. The first report resets the pointers, so
        // the second, or a late one from an older pair, matches nothing and sets no further
        // restart.
        if (&stream != inputStream_.get() && &stream != outputStream_.get()) return;
        streamEnded();
    }
}

// Under mutex_, on the link's run loop.
void ZYRTcpService::streamEnded() {
    std::weak_ptr<ZYRTcpService> weak = std::static_pointer_cast<ZYRTcpService>(shared_from_this());
    const bool wasConnected = hasStatus(ZYRServiceStatusBit::isConnected);
    // The wait runs from the loss of a working link: with a time-out of 3, the break is reported
    // after 3.5 s unless a reconnect cancels it. Failed retries skip this block and leave the
    // timer running. A time-out of 0 or less reports no break.
    if (wasConnected && timeout_ > 0) {
        if (timeoutTimer_) timeoutTimer_->invalidate();
        timeoutTimer_ = fnd::Timer::scheduledOn(*runLoop_, timeout_ + 0.5, false, [weak](fnd::Timer&) {
            if (auto self = weak.lock()) {
                self->markBroken();
                self->reportEvent(ZYRServiceEventBroken);
            }
        });
    }
    closeStreams();
    if (wasConnected) reportEvent(ZYRServiceEventClosed);
    // Replacing the pending timer keeps at most one restart waiting. Its callback holds the
    // service weakly, so a timer does not prolong the service's life.
    if (restartTimer_) restartTimer_->invalidate();
    restartTimer_ = fnd::Timer::scheduledOn(*runLoop_, kRestartDelaySeconds, false, [weak](fnd::Timer&) {
        if (auto self = weak.lock())
            if (!self->hasStatus(ZYRServiceStatusBit::isClosing)) self->start();
    });
}

/*
 * Moves flight-record buffers from a queue to a file on a thread of its own. start() goes through
 * a serial queue and joins the finished thread before making the next; writeDetailRunLoop() then
 * writes what it pulls until the record is closed and a pull comes back empty, or until stop()
 * sets stopping_. threadMutex_ guards thread_, which both sides join.
 */
#include "records/ZYRFlightRecordWriterThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "records/FlightRecordFile.h"

namespace {
bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write() that returns 0 sets no errno, so a reason is supplied for the log.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

void logFlightRecordWriteFailure(const std::string& path, int error) {
    ZYRLogCenter::log("flight record write failed: " + path + ": " + std::strerror(error));
}

ZYRFlightRecordWriterThread::ZYRFlightRecordWriterThread(int queueSize)
    : queue_(queueSize),
      serial_(ZYRDispatch::sharedInstance()->getDispatchQueueWithName(
          ZYRDispatch::queueNameForClass("ZYRFlightRecordReceiverBinary"))) {}

ZYRFlightRecordWriterThread::~ZYRFlightRecordWriterThread() { stop(); }

void ZYRFlightRecordWriterThread::start(int fd, std::string path) {
    // A finished thread leaves its object behind: the hop drops it first.
    serial_->async([self = shared_from_this(), fd, path = std::move(path)] {
        std::lock_guard lock(self->threadMutex_);
        if (self->thread_.joinable()) self->thread_.join();
        // A stop() that came first has already done its join, so no thread may start after it; the
        // descriptor is closed here instead.
        if (self->stopping_) {
            ::close(fd);
            return;
        }
        self->isWriteDetailThreadRunning = true;
        // The thread gets a raw pointer: with a shared one it could drop the last reference and
        // the destructor would join its own thread.
        self->thread_ = std::thread([raw = self.get(), fd, path] { raw->writeDetailRunLoop(fd, path); });
    });
}

void ZYRFlightRecordWriterThread::stop() {
    stopping_ = true;
    queue_.wakeupReader();
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) thread_.join();
}

void ZYRFlightRecordWriterThread::writeDetailRunLoop(int fd, const std::string& path) {
    bool failed = false;
    auto fail = [&] {
        if (!failed) logFlightRecordWriteFailure(path, errno);
        failed = true;
    };
    while (!stopping_) {
        if (auto buffer = queue_.pull()) {
            if (!failed && !writeAll(fd, buffer->bytes(), buffer->size())) fail();
            continue;
        }
        if (detailFileOpen) continue;
        // The last buffer was the trailer: its offset goes into the prefix.
        if (!failed) {
            // After the last write the position is the file's end: at 5000, a 400-byte trailer
            // gives offset 4600.
            const std::int64_t offset = static_cast<std::int64_t>(::lseek(fd, 0, SEEK_CUR)) - kDetailInfoLength;
            if (::pwrite(fd, &offset, sizeof offset, 0) != static_cast<ssize_t>(sizeof offset)) fail();
        }
        ::close(fd);
        isWriteDetailThreadRunning = false;
        detailQueueWrite = false;
        return;
    }
    ::close(fd);
    isWriteDetailThreadRunning = false;
}

#pragma once
// The flight-record writer's thread and what it shares with the main thread:
// the 100-slot queue and three flags. The main thread opens a file, hands it
// over with start() and queues buffers; the thread writes each whole at the
// file position, and once a pull stays empty for its 2 s while no record is
// open it patches the trailer's offset into the prefix and closes the file.
// Every write is checked: after a short one the record is written no more
// and its offset stays 0 (logged once).

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ZYRMidware/ZYRDispatch.h"
#include "ZYRMidware/ZYRLinkQueue.h"

// "flight record write failed: <path>: <reason>" through the log centre.
void logFlightRecordWriteFailure(const std::string& path, int error);

class ZYRFlightRecordWriterThread : public std::enable_shared_from_this<ZYRFlightRecordWriterThread> {
public:
    explicit ZYRFlightRecordWriterThread(int queueSize);
    ~ZYRFlightRecordWriterThread();

    ZYRLinkQueue& queue() { return queue_; }
    std::atomic<bool> detailFileOpen{false};
    std::atomic<bool> detailQueueWrite{false};
    std::atomic<bool> isWriteDetailThreadRunning{false};

    // Hops onto "ZYRFlightRecordReceiverBinary_dispatch_queue" and, once the
    // thread of the previous file is gone, starts one on `fd` (then its own).
    void start(int fd, std::string path);
    // Ends the thread (the writer going away); a file it still holds is closed.
    void stop();

private:
    void writeDetailRunLoop(int fd, const std::string& path);
    ZYRLinkQueue queue_;
    dispatch::QueuePtr serial_;
    std::atomic<bool> stopping_{false};
    std::mutex threadMutex_;
    std::thread thread_;
};

#pragma once
// Byte streams over a connected stream socket, in the manner of the
// platform's input and output streams: opened, scheduled on a thread's run
// loop, and reporting open-completed, has-bytes, has-space, error and end
// events to a delegate on that run loop's thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "fnd/Error.h"
#include "fnd/RunLoop.h"

namespace accessory {

// Event bits, as the platform numbers them.
enum StreamEvent : unsigned {
    kStreamEventNone = 0,
    kStreamEventOpenCompleted = 1,
    kStreamEventHasBytesAvailable = 2,
    kStreamEventHasSpaceAvailable = 4,
    kStreamEventErrorOccurred = 8,
    kStreamEventEndEncountered = 16,
};

enum class StreamStatus { NotOpen, Opening, Open, Reading, Writing, AtEnd, Closed, Error };

class Stream;

class StreamDelegate {
public:
    virtual ~StreamDelegate() = default;
    virtual void streamHandleEvent(Stream& stream, unsigned event) = 0;
};

// The socket both streams of a pair share. Closed when both are closed.
class SocketChannel;

class Stream : public std::enable_shared_from_this<Stream> {
public:
    virtual ~Stream();

    void setDelegate(std::weak_ptr<StreamDelegate> delegate);
    std::shared_ptr<StreamDelegate> delegate() const;

    // Events are polled and delivered on the loop's thread (every few ms).
    void scheduleInRunLoop(fnd::RunLoop& loop);
    void removeFromRunLoop(fnd::RunLoop& loop);

    void open();
    void close();
    StreamStatus streamStatus() const;
    fnd::OptionalError streamError() const;
    bool isInput() const { return input_; }

protected:
    Stream(std::shared_ptr<SocketChannel> channel, bool input);
    void poll();
    void deliver(unsigned event);

    std::shared_ptr<SocketChannel> channel_;
    const bool input_;
    mutable std::mutex mutex_;
    StreamStatus status_ = StreamStatus::NotOpen;
    fnd::OptionalError error_;
    std::weak_ptr<StreamDelegate> delegate_;
    std::shared_ptr<fnd::Timer> timer_;
    bool openReported_ = false;
    bool endReported_ = false;
    bool errorReported_ = false;
    mutable bool spaceArmed_ = true;
    friend class SocketChannel;
};

class InputStream : public Stream {
public:
    explicit InputStream(std::shared_ptr<SocketChannel> channel) : Stream(std::move(channel), true) {}
    // Reads what is there now, up to maxLength: >0 bytes read, 0 at end of
    // stream or nothing now, -1 on error.
    long read(std::uint8_t* buffer, std::size_t maxLength);
    bool hasBytesAvailable() const;
};

class OutputStream : public Stream {
public:
    explicit OutputStream(std::shared_ptr<SocketChannel> channel) : Stream(std::move(channel), false) {}
    // Writes what the socket takes now, never blocking: bytes accepted, 0
    // when the socket is full, -1 on error (a vanished peer included; never
    // a signal).
    long write(const std::uint8_t* bytes, std::size_t length);
    // False arms the has-space event for when the socket takes bytes again.
    bool hasSpaceAvailable() const;
};

struct StreamPair {
    std::shared_ptr<InputStream> input;
    std::shared_ptr<OutputStream> output;
};

// A pair over an already connected socket; the pair owns the descriptor.
StreamPair streamPairForSocket(int fd);
// A pair over a local stream socket whose listener had no room when it was
// connected without blocking: the connection to `path` is tried again at
// each look until the listener takes it (open completes) or `timeoutSeconds`
// have passed (the error event, ETIMEDOUT). The pair owns `fd` and `keepFd`
// (a descriptor the path refers to, closed once the connection is decided).
StreamPair streamPairConnectingLocal(int fd, const std::string& path, int keepFd, double timeoutSeconds);
// A pair over a TCP connection to host:port, connecting without blocking:
// open completes when the connection is made; a refused connection gives
// the error event. Empty pair when the host cannot be resolved.
StreamPair streamPairToHost(const std::string& host, int port);

}  // namespace accessory

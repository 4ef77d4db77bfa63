/*
 * Turns one socket into an input and an output stream that report to a delegate from a run loop.
 * Both hold the same SocketChannel, which closes the socket once each of them is closed. open()
 * only marks a stream as opening and scheduleInRunLoop() starts the timer that calls poll();
 * poll() then follows the connection and the socket and delivers the events, so a stream needs
 * both calls. read() and write() do not wait, and leave an end or an error in the status for
 * poll() to report.
 */
#include "accessory/Stream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "fnd/Clock.h"

namespace accessory {

namespace {
// How often a scheduled stream looks at its socket.
constexpr double kPollInterval = 0.004;

void setNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}
}  // namespace

// The socket shared by the two streams of a pair, with its connection state, under a mutex of its
// own. It owns fd_, and keepFd_ while connecting. After the close fd_ is -1, so later calls find
// it closed instead of touching a number that may belong to another file.
class SocketChannel {
public:
    enum class Connect { Pending, Done, Failed };

    SocketChannel(int fd, bool connecting) : fd_(fd), connect_(connecting ? Connect::Pending : Connect::Done) {
        if (fd_ >= 0) setNonBlocking(fd_);
    }
    // A local connection tried again at each look until the listener takes
    // it or the deadline passes; `keepFd` (what the path names) is held until then.
    SocketChannel(int fd, const std::string& path, int keepFd, fnd::Micros deadline)
        : SocketChannel(fd, true) {
        retry_ = true;
        keepFd_ = keepFd;
        deadline_ = deadline;
        address_.sun_family = AF_UNIX;
        std::memcpy(address_.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address_.sun_path));
        address_.sun_path[sizeof address_.sun_path - 1] = 0;
    }
    ~SocketChannel() {
        if (fd_ >= 0) ::close(fd_);
        if (keepFd_ >= 0) ::close(keepFd_);
    }

    // Where the connection stands; a pending one is checked without waiting.
    Connect connectState(fnd::OptionalError& error) {
        // Both streams ask here. Done and Failed are final and the error is kept, so the second
        // stream gets the same answer as the first.
        std::lock_guard lock(mutex_);
        if (connect_ == Connect::Pending && fd_ >= 0 && retry_) {
            retryConnect();
        } else if (connect_ == Connect::Pending && fd_ >= 0) {
            pollfd p{fd_, POLLOUT, 0};
            // The socket turns writable when the attempt ends, well or badly, and SO_ERROR tells
            // which. Reading it clears it, so the result is stored. A hang-up without an error
            // number is given as ECONNREFUSED.
            if (::poll(&p, 1, 0) > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                if (err == 0 && !(p.revents & (POLLERR | POLLHUP))) {
                    connect_ = Connect::Done;
                } else {
                    connect_ = Connect::Failed;
                    connectError_ = fnd::Error::posix(err ? err : ECONNREFUSED);
                }
            }
        }
        if (fd_ < 0 && connect_ == Connect::Pending) {
            connect_ = Connect::Failed;
            connectError_ = fnd::Error::posix(EBADF);
        }
        if (connect_ == Connect::Failed) error = connectError_;
        return connect_;
    }

    // poll() on the socket without waiting; 0 when closed.
    short revents(short events) {
        std::lock_guard lock(mutex_);
        if (fd_ < 0) return 0;
        pollfd p{fd_, events, 0};
        if (::poll(&p, 1, 0) <= 0) return 0;
        return p.revents;
    }

    // Looks at the next byte and leaves it in the socket: 1 when there is one, 0 at the end, -2
    // when nothing has arrived yet, -1 when closed or on an error, whose number goes to
    // lastErrno_.
    long peek() {
        std::lock_guard lock(mutex_);
        if (fd_ < 0) return -1;
        std::uint8_t b;
        ssize_t n = ::recv(fd_, &b, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return -2;
        if (n < 0) lastErrno_ = errno;
        return static_cast<long>(n);
    }

    // Zero means that the other side has ended. Nothing to read yet is -1 with EAGAIN in err,
    // which InputStream::read() turns into 0.
    long read(std::uint8_t* buf, std::size_t max, int& err) {
        std::lock_guard lock(mutex_);
        err = 0;
        if (fd_ < 0) {
            err = EBADF;
            return -1;
        }
        ssize_t n;
        do {
            n = ::recv(fd_, buf, max, MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n < 0) err = errno;
        return static_cast<long>(n);
    }

    // May take fewer bytes than given. MSG_NOSIGNAL makes a write to a closed peer return EPIPE
    // instead of raising SIGPIPE, which by default ends the process.
    long write(const std::uint8_t* bytes, std::size_t length, int& err) {
        std::lock_guard lock(mutex_);
        err = 0;
        if (fd_ < 0) {
            err = EBADF;
            return -1;
        }
        ssize_t n;
        do {
            n = ::send(fd_, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n < 0) err = errno;
        return static_cast<long>(n);
    }

    // Each stream has to count itself only once, or the socket would close under the other one;
    // Stream::close() and the destructor see to that through the Closed status.
    void streamClosed() {
        std::lock_guard lock(mutex_);
        if (++closedStreams_ >= 2 && fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    int lastErrno() const { return lastErrno_; }

private:
    // Under mutex_.
    void retryConnect() {
        // At least one attempt is made, even past the deadline. EISCONN means that an earlier
        // attempt got through. The errors that stand for "not yet" become ETIMEDOUT once the
        // deadline has passed.
        int rc = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
        int err = rc == 0 ? 0 : errno;
        if (err == EISCONN) err = 0;
        if (err == EAGAIN || err == EINPROGRESS || err == EALREADY || err == EINTR) {
            if (fnd::Clock::monotonicNow() < deadline_) return;
            err = ETIMEDOUT;
        }
        connect_ = err == 0 ? Connect::Done : Connect::Failed;
        if (err) connectError_ = fnd::Error::posix(err);
        // The path may go through this descriptor, as the one Session::open() builds under
        // /proc/self/fd does, so it is closed only when no further attempt follows.
        if (keepFd_ >= 0) ::close(keepFd_);
        keepFd_ = -1;
    }

    std::mutex mutex_;
    int fd_;
    Connect connect_;
    fnd::Error connectError_;
    int closedStreams_ = 0;
    int lastErrno_ = 0;
    bool retry_ = false;
    int keepFd_ = -1;
    fnd::Micros deadline_ = 0;
    sockaddr_un address_{};
};

Stream::Stream(std::shared_ptr<SocketChannel> channel, bool input) : channel_(std::move(channel)), input_(input) {}

Stream::~Stream() {
    if (timer_) timer_->invalidate();
    bool wasOpen;
    {
        std::lock_guard lock(mutex_);
        wasOpen = status_ != StreamStatus::Closed;
    }
    if (wasOpen && channel_) channel_->streamClosed();
}

void Stream::setDelegate(std::weak_ptr<StreamDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<StreamDelegate> Stream::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

// The timer holds the stream weakly: the stream owns the timer, and a strong pointer back would
// keep both alive. The stream must be owned by a shared_ptr, or the weak pointer is empty and
// nothing is polled. A second call replaces the first timer, so a stream is on one loop at a time.
void Stream::scheduleInRunLoop(fnd::RunLoop& loop) {
    std::weak_ptr<Stream> weak = weak_from_this();
    auto timer = fnd::Timer::scheduledOn(loop, kPollInterval, true, [weak](fnd::Timer&) {
        if (auto self = weak.lock()) self->poll();
    });
    std::shared_ptr<fnd::Timer> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(timer_);
        timer_ = std::move(timer);
    }
    if (old) old->invalidate();
}

void Stream::removeFromRunLoop(fnd::RunLoop&) {
    std::shared_ptr<fnd::Timer> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(timer_);
    }
    if (old) old->invalidate();
}

// Has an effect only on a stream that was not opened before; a closed or failed one cannot be
// opened again.
void Stream::open() {
    std::lock_guard lock(mutex_);
    if (status_ == StreamStatus::NotOpen) status_ = StreamStatus::Opening;
}

void Stream::close() {
    std::shared_ptr<fnd::Timer> old;
    bool closeChannel = false;
    {
        std::lock_guard lock(mutex_);
        if (status_ == StreamStatus::Closed) return;
        status_ = StreamStatus::Closed;
        old = std::move(timer_);
        closeChannel = true;
    }
    if (old) old->invalidate();
    if (closeChannel && channel_) channel_->streamClosed();
}

StreamStatus Stream::streamStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

fnd::OptionalError Stream::streamError() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// Called with mutex_ released, because the delegate may call read(), write() or close() on this
// stream, and they take it.
void Stream::deliver(unsigned event) {
    auto d = delegate();
    if (d) d->streamHandleEvent(*this, event);
}

void Stream::poll() {
    StreamStatus status = streamStatus();
    if (status == StreamStatus::Opening) {
        fnd::OptionalError err;
        auto state = channel_->connectState(err);
        if (state == SocketChannel::Connect::Pending) return;
        bool failed = state == SocketChannel::Connect::Failed;
        {
            std::lock_guard lock(mutex_);
            // close() may have run since the status was read, and its Closed must not be
            // overwritten.
            if (status_ != StreamStatus::Opening) return;
            status_ = failed ? StreamStatus::Error : StreamStatus::Open;
            if (failed) {
                error_ = err;
                errorReported_ = true;
            }
        }
        deliver(failed ? kStreamEventErrorOccurred : kStreamEventOpenCompleted);
        return;
    }
    // An end or an error that a read or a write ran into is reported here, once.
    if (status == StreamStatus::Error || status == StreamStatus::AtEnd) {
        const bool error = status == StreamStatus::Error;
        {
            std::lock_guard lock(mutex_);
            bool& reported = error ? errorReported_ : endReported_;
            if (reported) return;
            reported = true;
        }
        deliver(error ? kStreamEventErrorOccurred : kStreamEventEndEncountered);
        return;
    }
    if (status != StreamStatus::Open) return;

    if (input_) {
        short ev = channel_->revents(POLLIN);
        if (!ev) return;
        long n = channel_->peek();
        if (n > 0) {
            // Sent at each look while bytes remain: if 10 have arrived and the delegate reads 4,
            // the next look reports the other 6.
            deliver(kStreamEventHasBytesAvailable);
        } else if (n == 0) {
            {
                std::lock_guard lock(mutex_);
                if (endReported_) return;
                endReported_ = true;
                status_ = StreamStatus::AtEnd;
            }
            deliver(kStreamEventEndEncountered);
        } else if (n == -1) {
            {
                std::lock_guard lock(mutex_);
                if (errorReported_) return;
                errorReported_ = true;
                status_ = StreamStatus::Error;
                error_ = fnd::Error::posix(channel_->lastErrno() ? channel_->lastErrno() : EIO);
            }
            deliver(kStreamEventErrorOccurred);
        }
        return;
    }

    short ev = channel_->revents(POLLOUT);
    // A hang-up or a socket error seen here counts as the end of the output, not as an error.
    if (ev & (POLLERR | POLLHUP)) {
        {
            std::lock_guard lock(mutex_);
            if (endReported_) return;
            endReported_ = true;
            status_ = StreamStatus::AtEnd;
        }
        deliver(kStreamEventEndEncountered);
        return;
    }
    if (ev & POLLOUT) {
        {
            std::lock_guard lock(mutex_);
            // One event for each arming, unlike the input side: an idle socket is usually writable
            // and would otherwise give an event at every look. write() and hasSpaceAvailable() arm
            // it again.
            if (!spaceArmed_) return;
            spaceArmed_ = false;
        }
        deliver(kStreamEventHasSpaceAvailable);
    }
}

// 0 means either nothing yet or the end; the status tells them apart, being AtEnd in the second
// case. -1 means an error or a stream that is not open.
long InputStream::read(std::uint8_t* buffer, std::size_t maxLength) {
    if (!buffer || maxLength == 0) return 0;
    {
        std::lock_guard lock(mutex_);
        if (status_ != StreamStatus::Open) return status_ == StreamStatus::AtEnd ? 0 : -1;
    }
    int err = 0;
    long n = channel_->read(buffer, maxLength, err);
    if (n > 0) return n;
    if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK)) return 0;
    // The end or the error then shows as the stream's status.
    std::lock_guard lock(mutex_);
    if (n == 0) {
        status_ = StreamStatus::AtEnd;
        return 0;
    }
    status_ = StreamStatus::Error;
    error_ = fnd::Error::posix(err);
    return -1;
}

bool InputStream::hasBytesAvailable() const {
    if (streamStatus() != StreamStatus::Open) return false;
    return channel_->peek() > 0;
}

// The result can be less than length: if 4096 of 10000 bytes are taken, the caller offers the
// other 5904 after the has-space event. 0 also stands for a full socket, -1 for an error or a
// stream that is not open.
long OutputStream::write(const std::uint8_t* bytes, std::size_t length) {
    if (!bytes || length == 0) return 0;
    if (streamStatus() != StreamStatus::Open) return -1;
    int err = 0;
    long n = channel_->write(bytes, length, err);
    std::lock_guard lock(mutex_);
    if (n >= 0) {
        // Another has-space event follows once the socket takes more.
        spaceArmed_ = true;
        return n;
    }
    if (err == EAGAIN || err == EWOULDBLOCK) {
        spaceArmed_ = true;
        return 0;
    }
    status_ = StreamStatus::Error;
    error_ = fnd::Error::posix(err);
    return -1;
}

bool OutputStream::hasSpaceAvailable() const {
    if (streamStatus() != StreamStatus::Open) return false;
    short ev = channel_->revents(POLLOUT);
    const bool space = (ev & POLLOUT) && !(ev & (POLLERR | POLLHUP));
    if (!space) {
        // Told "no", the caller waits for the has-space event.
        std::lock_guard lock(mutex_);
        spaceArmed_ = true;
    }
    return space;
}

StreamPair streamPairForSocket(int fd) {
    auto channel = std::make_shared<SocketChannel>(fd, false);
    return {std::make_shared<InputStream>(channel), std::make_shared<OutputStream>(channel)};
}

// The time-out runs from this call, not from open(). The channel takes over both descriptors.
StreamPair streamPairConnectingLocal(int fd, const std::string& path, int keepFd, double timeoutSeconds) {
    const auto deadline = fnd::Clock::monotonicNow() + fnd::secondsToMicros(timeoutSeconds);
    auto channel = std::make_shared<SocketChannel>(fd, path, keepFd, deadline);
    return {std::make_shared<InputStream>(channel), std::make_shared<OutputStream>(channel)};
}

// Looks the name up before returning, which can take a while, and tries only the first IPv4
// address. A failed lookup or socket gives an empty pair, a failed connection a pair whose opening
// ends in an error.
StreamPair streamPairToHost(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &res) != 0 || !res) return {};
    int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        freeaddrinfo(res);
        return {};
    }
    setNonBlocking(fd);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int rc = ::connect(fd, res->ai_addr, res->ai_addrlen);
    freeaddrinfo(res);
    bool pending = rc != 0;
    if (rc != 0 && errno != EINPROGRESS) {
        // Refused at once: the pair reports the error when it opens.
        ::close(fd);
        fd = -1;
    }
    auto channel = std::make_shared<SocketChannel>(fd, pending);
    return {std::make_shared<InputStream>(channel), std::make_shared<OutputStream>(channel)};
}

}  // namespace accessory

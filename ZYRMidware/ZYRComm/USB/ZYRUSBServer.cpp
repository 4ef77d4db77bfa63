#include "ZYRMidware/ZYRComm/USB/ZYRUSBServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <new>
#include <vector>

#include "ZYRMidware/ZYRComm/USB/UsbHelloFrame.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Format.h"

// One start of the server: its own sockets, flag and wake-up descriptor, so
// that a thread still ending after stopServer never touches the sockets of
// the run a quick startServer began.
struct ZYRUSBServer::Run {
    int serverSocket = -1;
    std::atomic<int> clientSocket{-1};
    std::atomic<bool> running{true};
    int wakeFd = -1;
    std::mutex lock;  // serialises sending; the hello frame goes out under it
    // The server thread's own: another client knocked (a knock that left
    // again still counts; the next accept finds it gone), and the current
    // client's byte count in its window (see kGiveWaySeconds).
    bool peerWaiting = false;
    fnd::Micros windowStart = 0;
    std::size_t windowBytes = 0;

    ~Run() {
        if (clientSocket >= 0) ::close(clientSocket);
        if (serverSocket >= 0) ::close(serverSocket);
        if (wakeFd >= 0) ::close(wakeFd);
    }
    void wake() {
        if (wakeFd >= 0) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
        }
    }
};

namespace {

bool setNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Waits until fd is writable, at most `seconds` of real time.
bool waitWritable(int fd, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLOUT, 0};
        int rc = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (rc > 0) return (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLNVAL));
        if (rc == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

ZYRUSBServer::ZYRUSBServer(int port)
    : serverPort_(port),
      messageDispatchQueue_(dispatch::createConcurrentQueue(fnd::format("ZYRUSBServerMessageQueue_%d", port))) {}

ZYRUSBServer::~ZYRUSBServer() {
    std::thread thread;
    {
        std::lock_guard lock(controlMutex_);
        if (run_) {
            run_->running = false;
            run_->wake();
        }
        thread = std::move(thread_);
    }
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id()) thread.detach();
        else thread.join();
    }
}

void ZYRUSBServer::setRecvBufferSize(long size) {
    std::lock_guard lock(controlMutex_);
    receiveBufferSize_ = size;
}

std::shared_ptr<ZYRUSBServerDelegate> ZYRUSBServer::delegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

void ZYRUSBServer::setDelegate(std::weak_ptr<ZYRUSBServerDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

bool ZYRUSBServer::isServerRunning() const {
    std::lock_guard lock(controlMutex_);
    return run_ && run_->running;
}

int ZYRUSBServer::boundPort() const { return isServerRunning() ? boundPort_.load() : 0; }

bool ZYRUSBServer::hasClient() const {
    std::lock_guard lock(controlMutex_);
    return run_ && run_->running && run_->clientSocket >= 0;
}

bool ZYRUSBServer::startServer() {
    std::unique_lock lock(controlMutex_);
    // The thread of the previous run was told to stop and ends within a
    // moment (its wait is woken); it must be gone before the port is bound
    // again. It is joined outside the lock: its last reports may need it.
    for (;;) {
        if (run_ && run_->running) return true;
        if (!thread_.joinable()) break;
        std::thread previous = std::move(thread_);
        lock.unlock();
        if (previous.get_id() == std::this_thread::get_id()) previous.detach();
        else previous.join();
        lock.lock();
    }

    auto fail = [&](int fd) {
        fnd::Error error = fnd::Error::posixFromErrno();
        if (fd >= 0) ::close(fd);
        reportError(error);
        return false;
    };
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(-1);
    int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return fail(fd);
    if (!setNonBlocking(fd)) return fail(fd);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
    // Only the local interface: the phone's USB multiplexer reaches us there.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return fail(fd);
    if (::listen(fd, 1) != 0) return fail(fd);
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) == 0) boundPort_ = ntohs(bound.sin_port);

    auto run = std::make_shared<Run>();
    run->serverSocket = fd;
    run->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    run_ = run;
    const long bufferSize = receiveBufferSize_;
    thread_ = std::thread([this, run, bufferSize] {
        pthread_setname_np(pthread_self(), "ZYRUSBServer");
        // Ordinary priority: any local program can keep this thread busy
        // (the port cannot tell who connects), and at a real-time priority
        // such a flood would starve the machine.
        std::vector<std::uint8_t> buffer;
        bool allocated = bufferSize > 0;
        if (allocated) {
            try {
                buffer.resize(static_cast<std::size_t>(bufferSize));
            } catch (const std::bad_alloc&) {
                allocated = false;
            }
        }
        if (allocated) {
            while (run->running) {
                acceptClient(run);
                receive(run, buffer);
            }
        }
        run->running = false;
        closeClient(run);
        if (run->serverSocket >= 0) {
            ::shutdown(run->serverSocket, SHUT_RDWR);
            ::close(run->serverSocket);
            run->serverSocket = -1;
            fnd::consoleLog("Close Server SOCKET");
        }
    });
    fnd::consoleLog("USB Server Start OK");
    return true;
}

void ZYRUSBServer::stopServer() {
    std::lock_guard lock(controlMutex_);
    if (!run_) return;
    run_->running = false;
    run_->wake();
}

void ZYRUSBServer::acceptClient(const std::shared_ptr<Run>& run) {
    if (run->clientSocket >= 0) return;
    // Waits for a client at most 0.1 s, waking at once when one knocks.
    pollfd fds[2] = {{run->serverSocket, POLLIN, 0}, {run->wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, 100) <= 0 || !(fds[0].revents & POLLIN) || !run->running) return;
    int client = ::accept4(run->serverSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    if (!setNonBlocking(client)) {
        ::close(client);
        return;
    }
    {
        std::lock_guard sendLock(run->lock);
        const auto& hello = UsbHelloFrame::bytes;
        if (sendAll(client, hello.data(), static_cast<long>(hello.size())) != static_cast<long>(hello.size())) {
            ::close(client);
            return;
        }
        run->clientSocket = client;
    }
    run->peerWaiting = false;
    run->windowStart = fnd::Clock::current().now();
    run->windowBytes = 0;
    // The connect report reaches the delegate before the first bytes of the
    // connection, so the manager has chosen the transport when they come.
    reportStatus(0, true);
}

void ZYRUSBServer::receive(const std::shared_ptr<Run>& run, std::vector<std::uint8_t>& buffer) {
    const int client = run->clientSocket;
    if (client < 0) return;
    // The listening socket is watched for a knock until one comes (it then
    // stays readable); while a client waits, the window is checked often.
    const bool watchKnock = !run->peerWaiting;
    pollfd fds[3] = {{client, POLLIN | POLLPRI, 0}, {run->wakeFd, POLLIN, 0}, {run->serverSocket, POLLIN, 0}};
    int rc = ::poll(fds, watchKnock ? 3 : 2, watchKnock ? 2000 : 100);
    if (!run->running) return;
    if (rc < 0) {
        if (errno != EINTR) closeClient(run);
        return;
    }
    if (watchKnock && (fds[2].revents & POLLIN)) run->peerWaiting = true;
    if (fds[0].revents & (POLLPRI | POLLERR | POLLNVAL)) {
        closeClient(run);
        return;
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP))) {
        if (givesWay(*run, 0)) closeClient(run);
        return;
    }

    std::size_t total = 0;
    bool closeAfter = false;
    while (total < buffer.size()) {
        ssize_t n = ::recv(client, buffer.data() + total, buffer.size() - total, MSG_DONTWAIT);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            // The peer went away; what was read still goes up first.
            closeAfter = true;
            break;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        if (errno == EINTR) {
            if (total > 0) break;
            continue;
        }
        closeAfter = true;
        break;
    }
    if (total > 0) {
        if (auto d = delegate()) d->usbServerDidReceiveData(*this, buffer.data(), static_cast<int>(total));
    }
    if (closeAfter || givesWay(*run, total)) closeClient(run);
}

// Counts the bytes into the current window; at the window's end, true when
// a client waits and this one delivered too little in it.
bool ZYRUSBServer::givesWay(Run& run, std::size_t received) {
    run.windowBytes += received;
    const fnd::Micros now = fnd::Clock::current().now();
    if (now - run.windowStart < fnd::secondsToMicros(kGiveWaySeconds)) return false;
    const bool quiet = run.windowBytes < static_cast<std::size_t>(kGiveWayMinimumBytes);
    run.windowStart = now;
    run.windowBytes = 0;
    if (!quiet || !run.peerWaiting) return false;
    fnd::consoleLog("USB client on port %d gave way to a waiting one", boundPort_.load());
    return true;
}

void ZYRUSBServer::closeClient(const std::shared_ptr<Run>& run) {
    {
        std::lock_guard sendLock(run->lock);
        int fd = run->clientSocket.exchange(-1);
        if (fd < 0) return;
        ::close(fd);
    }
    fnd::consoleLog("Close Client SOCKET");
    // Waited for too: a late close report must not overtake the next
    // client's connect report on the concurrent queue.
    reportStatus(1, true);
}

void ZYRUSBServer::reportStatus(int status, bool waitDelivered) {
    auto promise = std::make_shared<std::promise<void>>();
    auto delivered = promise->get_future();
    std::weak_ptr<ZYRUSBServer> weak = weak_from_this();
    messageDispatchQueue_->async([weak, status, promise] {
        if (auto self = weak.lock())
            if (auto d = self->delegate()) d->usbServerDidClientStatusChanged(*self, status);
        promise->set_value();
    });
    if (waitDelivered) delivered.wait_for(std::chrono::seconds(1));
}

void ZYRUSBServer::reportError(const fnd::Error& error) {
    std::weak_ptr<ZYRUSBServer> weak = weak_from_this();
    messageDispatchQueue_->async([weak, error] {
        if (auto self = weak.lock())
            if (auto d = self->delegate()) d->usbServerDidFailedWithError(*self, error);
    });
}

bool ZYRUSBServer::sendData(const std::uint8_t* data, int dataLength) {
    if (!data || dataLength < 0) return false;
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(controlMutex_);
        run = run_;
    }
    if (!run || !run->running) return false;
    // The client's socket is read under the lock: the hello frame goes out
    // under it before the socket is stored, so a client that has read the
    // hello is always seen here.
    std::lock_guard sendLock(run->lock);
    const int fd = run->clientSocket;
    if (fd < 0) return false;
    if (waitWritable(fd, kSendWaitSeconds) && sendAll(fd, data, dataLength) == dataLength) return true;
    // A client that took nothing for a whole wait would hold every later
    // send (the main thread's) for the wait again, and a frame cut short
    // leaves the stream out of step: the connection ends. The server thread
    // sees the shutdown, closes the socket and reports the client gone.
    ::shutdown(fd, SHUT_RDWR);
    fnd::consoleLog("USB client on port %d stopped taking bytes: closed", boundPort_.load());
    return false;
}

long ZYRUSBServer::sendAll(int fd, const std::uint8_t* bytes, long size) {
    if (size < 1) return 0;
    long sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fd, bytes + sent, static_cast<std::size_t>(size - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n == 0) return -1;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A peer that takes nothing for a whole wait has stopped reading;
            // the caller is not held for ever.
            if (!waitWritable(fd, kSendWaitSeconds)) return -1;
            continue;
        }
        return -1;
    }
    return sent;
}

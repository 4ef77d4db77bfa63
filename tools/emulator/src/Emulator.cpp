/*
 * Connects to the application as its peer over two TCP ports, over a published accessory, or over
 * both. Each TCP channel has a thread that connects, checks the hello, reads until the connection
 * ends and then tries again; the accessory delivers its bytes through callbacks. Both ways meet in
 * received(), which keeps the bytes for waiting callers and passes them to the device, while
 * send() picks the link for the other direction. mutex_ guards the kept bytes, the callbacks and
 * the reported link state. A separate mutex for each client guards its descriptor.
 */
#include "tools/emulator/src/Emulator.h"
#include "tools/emulator/src/TraceLines.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "tools/emulator/src/PortHolders.h"

namespace emulator {

// The length must stay equal to that of the hello buffer in runUsbClient(), which compares that
// many bytes.
const fnd::Data kExpectedHello{0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x65, 0x00,
                               0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03};

namespace {
// Longest wait for the application to take bytes we send.
constexpr int kSendTimeoutMs = 2000;

const char* channelName(Channel c) { return c == Channel::Command ? "command" : "video"; }

enum class Connect { Made, Refused, TimedOut };

// A port whose one-client server holds another peer stops taking
// connections once its queue is full: a connect then hangs for minutes
// unless it is given a time.
Connect connectTo(const std::string& host, int port, int timeoutMs, int& out) {
    // Stays -1 unless the connection is made, so the caller can test the descriptor alone. Once
    // made, it is the caller's to close.
    out = -1;
    // Non-blocking from the start, so connect() returns at once and the wait can be limited by
    // poll().
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Connect::Refused;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // Takes a numeric IPv4 address only; host names are not looked up and end as Refused.
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        ::close(fd);
        return Connect::Refused;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return Connect::Refused;
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        int error = 0;
        socklen_t length = sizeof error;
        // A failed connect makes the socket ready as well, so SO_ERROR has to tell success from
        // failure. Only a poll() that ran out of time counts as TimedOut; every other failure is
        // Refused.
        if (ready <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            ::close(fd);
            return ready == 0 ? Connect::TimedOut : Connect::Refused;
        }
    }
    int one = 1;
    // Turns off the delay that gathers small writes, so short frames leave at once.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    out = fd;
    return Connect::Made;
}

void appendKept(fnd::Data& buffer, fnd::ByteView bytes, std::size_t limit) {
    buffer.append(bytes);
    // The newest bytes are kept: with a limit of 10, adding 5 bytes to 8 drops the oldest 3.
    if (buffer.size() > limit) buffer.erase(0, buffer.size() - limit);
}
}  // namespace

// The state of one TCP channel. start() makes it, and stop() destroys it only after joining the
// thread, which works on it by reference.
struct Emulator::UsbClient {
    Channel channel;
    int port;
    std::thread thread;
    std::mutex sendMutex;  // guards fd against closing while sending
    // Holds a connection only after its hello was accepted. Until then the descriptor is local to
    // runUsbClient(), so neither send() nor dropLink() can reach it.
    int fd = -1;
    std::atomic<bool> greeted{false};
    std::atomic<int> greetCount{0};
    bool holderReported = false;  // its own thread's
};

// Without a device a LoggingDevice takes its place, so device_ can be used everywhere without a
// null check.
Emulator::Emulator(EmulatorOptions options, std::shared_ptr<EmulatorDevice> device)
    : options_(std::move(options)), device_(device ? std::move(device) : std::make_shared<LoggingDevice>()) {}

Emulator::~Emulator() { stop(); }

std::string Emulator::accessoryFolder() const {
    return options_.accessoryFolder.empty() ? fnd::container::accessoryRuntimePath() : options_.accessoryFolder;
}

bool Emulator::start() {
    // A second call while running succeeds and changes nothing.
    if (running_) return true;
    running_ = true;
    dropped_ = false;
    device_->attach(this);
    // Everything the link threads read (the clients, the publisher) is in
    // place before the first of them starts.
    if (options_.usb) {
        command_ = std::make_unique<UsbClient>();
        command_->channel = Channel::Command;
        command_->port = options_.commandPort;
        video_ = std::make_unique<UsbClient>();
        video_->channel = Channel::Video;
        video_->port = options_.videoPort;
    }
    if (options_.accessory) {
        accessory::AccessoryPublisher::Callbacks callbacks;
        callbacks.sessionOpened = [this](const std::string& p) {
            if (traceLines()) fnd::consoleLog("emulator: accessory session %@ opened", p);
            linkStateMaybeChanged();
        };
        callbacks.sessionClosed = [this](const std::string& p) {
            if (traceLines()) fnd::consoleLog("emulator: accessory session %@ closed", p);
            // Only the control session decides which link the application speaks on, so losing the
            // video session leaves the choice alone.
            if (p == options_.controlProtocol) transportLost(Transport::Accessory);
            linkStateMaybeChanged();
        };
        callbacks.bytesReceived = [this](const std::string& p, fnd::ByteView bytes) {
            received(Transport::Accessory, p == options_.controlProtocol ? Channel::Command : Channel::Video, bytes);
        };
        // Assigned before it publishes: its session thread reads publisher_ too.
        publisher_ = std::make_unique<accessory::AccessoryPublisher>(
            accessoryFolder(), options_.accessoryName,
            std::vector<std::string>{options_.videoProtocol, options_.controlProtocol}, std::move(callbacks));
        if (!publisher_->publish()) {
            fnd::consoleLog("emulator: cannot publish the accessory in %@ (%@)", accessoryFolder(), publisher_->lastError());
            publisher_.reset();
            // With USB enabled the emulator goes on without the accessory. Otherwise no link is
            // left, and stop() undoes the attach before the failure is returned.
            if (!options_.usb) {
                stop();
                return false;
            }
        }
    }
    if (options_.usb) {
        command_->thread = std::thread([this] { runUsbClient(*command_); });
        video_->thread = std::thread([this] { runUsbClient(*video_); });
    }
    return true;
}

void Emulator::stop() {
    // The exchange lets one caller through, so repeated calls and the destructor do nothing more.
    // A call from a client thread, such as in the greeted callback, would have that thread join
    // itself.
    if (!running_.exchange(false)) return;
    {
        // Taking the mutex closes the gap between a thread's check of running_ and its wait;
        // without it the wake-up could fall in between and be missed.
        std::lock_guard lock(mutex_);
        cv_.notify_all();
    }
    for (auto* c : {command_.get(), video_.get()}) {
        if (!c) continue;
        {
            std::lock_guard lock(c->sendMutex);
            // Shut down, not closed: this wakes the reading thread, which closes the descriptor
            // itself. A thread still connecting has nothing here to shut down, so the join can
            // last until its connect times out.
            if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
        }
        if (c->thread.joinable()) c->thread.join();
    }
    command_.reset();
    video_.reset();
    if (publisher_) publisher_->unpublish();
    publisher_.reset();
    // Comes before detach(), so the device still hears that the link went down.
    linkStateMaybeChanged();
    device_->detach();
}

void Emulator::dropLink() {
    // Raised before the generation changes. In the other order a client could leave its old
    // connection, find no drop in force and connect again at once.
    dropped_ = true;
    appTransport_ = Transport::Unknown;
    // Connections still in their greeting when the drop comes end too.
    ++dropGeneration_;
    for (auto* c : {command_.get(), video_.get()}) {
        if (!c) continue;
        std::lock_guard lock(c->sendMutex);
        if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
    }
    if (publisher_) publisher_->unpublish();
    linkStateMaybeChanged();
}

void Emulator::reconnect() {
    {
        // The flag changes under the mutex the clients wait with, so none can miss the wake-up
        // between its check and its wait.
        std::lock_guard lock(mutex_);
        dropped_ = false;
        cv_.notify_all();
    }
    if (publisher_ && running_ && !publisher_->publish())
        fnd::consoleLog("emulator: cannot publish the accessory in %@ (%@)", accessoryFolder(), publisher_->lastError());
}

void Emulator::runUsbClient(UsbClient& client) {
    std::vector<std::uint8_t> buffer(64 * 1024);
    const auto retry = std::chrono::duration<double>(options_.retrySeconds);
    auto pause = [&](std::chrono::duration<double> d) {
        std::unique_lock lock(mutex_);
        // Only stop() cuts this wait short; other wake-ups find running_ still set and go on
        // waiting.
        cv_.wait_for(lock, d, [&] { return !running_; });
    };
    while (running_) {
        if (dropped_) {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return !running_ || !dropped_; });
            continue;
        }
        // Read before connecting, so that a drop during the connect or the hello is noticed. A
        // flag alone would not do, since reconnect() may have cleared it again by then.
        const unsigned generation = dropGeneration_;
        const int timeoutMs = static_cast<int>(options_.helloTimeoutSeconds * 1000);
        int fd = -1;
        const Connect connect = connectTo(options_.host, client.port, timeoutMs, fd);
        if (connect == Connect::TimedOut) reportUngreeted(client, -1);
        if (fd < 0) {
            pause(retry);
            continue;
        }
        // The hello frame first, whole and exact.
        std::size_t got = 0;
        std::uint8_t hello[17];
        bool ok = true;
        bool timedOut = false;
        // One deadline covers the whole hello, so a peer sending a byte now and then cannot
        // stretch it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options_.helloTimeoutSeconds);
        while (got < sizeof hello && running_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ok = false;
                timedOut = true;
                break;
            }
            pollfd p{fd, POLLIN, 0};
            // Waits at most 100 ms at a time so that stop() is noticed. A poll() that fails is
            // simply tried again until the deadline.
            if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100))) <= 0) continue;
            ssize_t n = ::recv(fd, hello + got, sizeof hello - got, 0);
            if (n <= 0) {
                ok = false;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // A drop is not the peer's fault, so the connection ends without counting a bad hello and
        // without the retry pause.
        if (generation != dropGeneration_) {
            ::close(fd);
            continue;
        }
        // Three cases end here: some bytes came but were wrong or too few, none came in time, or
        // the peer closed without sending. The last one is retried without a message.
        if (!ok || got != sizeof hello || std::memcmp(hello, kExpectedHello.bytes(), sizeof hello) != 0) {
            if (got > 0) {
                ++badHello_;
                fnd::consoleLog("emulator: %s link: wrong or short hello (%d bytes)", channelName(client.channel),
                                static_cast<int>(got));
            } else if (timedOut && running_) {
                reportUngreeted(client, fd);
            }
            ::close(fd);
            pause(retry);
            continue;
        }
        {
            std::lock_guard lock(client.sendMutex);
            client.fd = fd;
        }
        // Set after the descriptor, so a sender that sees the channel greeted finds a connection
        // to write to.
        client.greeted = true;
        client.holderReported = false;
        ++client.greetCount;
        {
            std::lock_guard lock(mutex_);
            cv_.notify_all();
        }
        std::function<void(Channel)> onGreeted;
        {
            std::lock_guard lock(mutex_);
            // Copied under the lock and called outside it, so the callback may itself use methods
            // that take mutex_. It runs before the device is told that the link is up.
            onGreeted = onGreeted_;
        }
        if (onGreeted) onGreeted(client.channel);
        linkStateMaybeChanged();

        while (running_ && generation == dropGeneration_) {
            pollfd p{fd, POLLIN, 0};
            // Wakes every 100 ms even when nothing arrives, to look at running_ and the
            // generation.
            int rc = ::poll(&p, 1, 100);
            if (rc == 0) continue;
            if (rc < 0) {
                if (errno == EINTR) continue;
                break;
            }
            ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n > 0) {
                received(Transport::Usb, client.channel, fnd::ByteView(buffer.data(), static_cast<std::size_t>(n)));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // Reached when the peer has closed (0 bytes) or on a real error.
            break;
        }
        {
            // Clearing and closing happen together under the send lock. Otherwise a sender could
            // write to a descriptor number that is already closed or given to another connection.
            std::lock_guard lock(client.sendMutex);
            client.fd = -1;
            ::close(fd);
        }
        client.greeted = false;
        if (client.channel == Channel::Command) transportLost(Transport::Usb);
        linkStateMaybeChanged();
        // After a drop there is nothing to pause for: the loop goes straight to waiting for
        // reconnect().
        if (running_ && !dropped_) pause(retry);
    }
}

// Said once until greeted: the attempts go on, and the link comes up when the holder lets go.
void Emulator::reportUngreeted(UsbClient& client, int ownFd) {
    // Counts every attempt, also those that are not logged.
    ++ungreeted_;
    if (client.holderReported) return;
    client.holderReported = true;
    fnd::consoleLog("emulator: %s link: port %d is not greeting us (no hello in %g s): the application serves one "
                    "peer at a time and %@ holds its link; ours comes up when that one lets go",
                    channelName(client.channel), client.port, options_.helloTimeoutSeconds,
                    describeHolders(localHoldersOf(client.port, ownFd)));
}

void Emulator::received(Transport transport, Channel channel, fnd::ByteView bytes) {
    // The exchange returns the previous link, so the message appears only when the application
    // changes over. Video bytes have no say in this.
    if (channel == Channel::Command && appTransport_.exchange(transport) != transport)
        if (traceLines()) fnd::consoleLog("emulator: the application speaks on the %s link", transport == Transport::Usb ? "USB" : "accessory");
    {
        std::lock_guard lock(mutex_);
        appendKept(channel == Channel::Command ? commandIn_ : videoIn_, bytes, options_.receiveKeepLimit);
        cv_.notify_all();
    }
    // Called with no lock held, so the device may answer through send() or read the kept bytes
    // from within the call.
    if (channel == Channel::Command) device_->commandBytesFromApp(bytes);
    else device_->videoBytesFromApp(bytes);
}

void Emulator::transportLost(Transport transport) {
    Transport expected = transport;
    // Cleared only if the lost link is the current one: when USB closes while the application
    // speaks on the accessory, the accessory stays chosen.
    appTransport_.compare_exchange_strong(expected, Transport::Unknown);
}

void Emulator::linkStateMaybeChanged() {
    const bool up = running_ && isLinkUp();
    std::function<void()> callback;
    {
        std::lock_guard lock(mutex_);
        // Several threads come here, and comparing and setting under one lock makes sure that each
        // change is reported once.
        if (up == linkUp_) return;
        linkUp_ = up;
        callback = up ? onLinkUp_ : onLinkDown_;
        cv_.notify_all();
    }
    fnd::consoleLog("emulator: link %s", up ? "up" : "down");
    if (up) device_->linkUp();
    else device_->linkDown();
    if (callback) callback();
}

bool Emulator::isChannelGreeted(Channel channel) const {
    const UsbClient* c = channel == Channel::Command ? command_.get() : video_.get();
    return c && c->greeted;
}

bool Emulator::isAccessorySessionOpen(Channel channel) const {
    return publisher_ &&
           publisher_->isSessionOpen(channel == Channel::Command ? options_.controlProtocol : options_.videoProtocol);
}

bool Emulator::isLinkUp() const {
    // The command channel alone decides; an open video channel does not make the link up.
    return isChannelGreeted(Channel::Command) || isAccessorySessionOpen(Channel::Command);
}

namespace {
bool sendAll(int fd, fnd::ByteView bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a signal that would
        // end the process. A short write is continued from where it stopped.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd p{fd, POLLOUT, 0};
        // The limit applies to each stall, not to the whole transfer, so a slow but steady reader
        // may take longer. After a failure part of the bytes may already be out.
        if (::poll(&p, 1, kSendTimeoutMs) <= 0) return false;
    }
    return true;
}
}  // namespace

// On the link the application speaks on; until it has spoken, on each open
// link, since the application keeps what comes on the one it chose and drops the rest.
bool Emulator::send(Channel channel, fnd::ByteView bytes) {
    UsbClient* c = channel == Channel::Command ? command_.get() : video_.get();
    const std::string& protocol = channel == Channel::Command ? options_.controlProtocol : options_.videoProtocol;
    const Transport transport = appTransport_;
    bool sent = false;
    if (c && c->greeted && transport != Transport::Accessory) {
        // Held for the whole transfer, so a closing thread, dropLink() or stop() waits until the
        // bytes are out or the peer has stalled too long.
        std::lock_guard lock(c->sendMutex);
        if (c->fd >= 0) sent = sendAll(c->fd, bytes);
    }
    // send() stands on the left of the "or", so the accessory gets the bytes even if USB already
    // took them. Success on either link is enough.
    if (transport != Transport::Usb && publisher_ && publisher_->isSessionOpen(protocol))
        sent = publisher_->send(protocol, bytes) || sent;
    // Counted once, even when both links took the bytes.
    if (sent) (channel == Channel::Command ? sentCommand_ : sentVideo_) += bytes.size();
    return sent;
}

bool Emulator::sendCommandBytes(fnd::ByteView bytes) { return send(Channel::Command, bytes); }

bool Emulator::sendVideoBytes(fnd::ByteView bytes) { return send(Channel::Video, bytes); }

fnd::Data Emulator::receivedCommandBytes() const {
    std::lock_guard lock(mutex_);
    return commandIn_;
}

fnd::Data Emulator::receivedVideoBytes() const {
    std::lock_guard lock(mutex_);
    return videoIn_;
}

void Emulator::clearReceived() {
    std::lock_guard lock(mutex_);
    // The counters of sent bytes are not reset here.
    commandIn_.clear();
    videoIn_.clear();
}

int Emulator::greetCount(Channel channel) const {
    const UsbClient* c = channel == Channel::Command ? command_.get() : video_.get();
    // start() makes new clients, so the count begins at 0 again after a restart, and it is 0 when
    // there are none.
    return c ? c->greetCount.load() : 0;
}

bool Emulator::waitUntil(const std::function<bool()>& condition, double seconds) {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The condition runs unlocked because it may take mutex_ itself, as receivedCommandBytes()
        // does; holding the lock here would deadlock.
        lock.unlock();
        bool done = condition();
        lock.lock();
        if (done) return true;
        // Tested after the condition, which is thus tried at least once even with a time of 0.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The short wait covers conditions that change without a notification, and one that
        // arrives while the lock is released above.
        cv_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

bool Emulator::waitForGreetCount(Channel channel, int count, double seconds) {
    return waitUntil([&] { return greetCount(channel) >= count; }, seconds);
}

bool Emulator::waitForCommandBytes(std::size_t count, double seconds) {
    // Counts the bytes currently kept, not all that ever came. A count above receiveKeepLimit can
    // therefore never be reached, and clearReceived() starts it anew.
    return waitUntil([&] { return receivedCommandBytes().size() >= count; }, seconds);
}

bool Emulator::waitForVideoBytes(std::size_t count, double seconds) {
    return waitUntil([&] { return receivedVideoBytes().size() >= count; }, seconds);
}

void Emulator::setOnGreeted(std::function<void(Channel)> callback) {
    std::lock_guard lock(mutex_);
    // A thread that has already copied the old callback may still call it after this returns, so
    // what it captures must live a little longer. The same goes for the two setters below.
    onGreeted_ = std::move(callback);
}

void Emulator::setOnLinkUp(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    onLinkUp_ = std::move(callback);
}

void Emulator::setOnLinkDown(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    onLinkDown_ = std::move(callback);
}

}  // namespace emulator

/*
 * Puts an accessory on the file system as a folder with one Unix socket per protocol and serves
 * the clients that connect. publish() builds the folder under a staging name, renames it into
 * place and starts a thread; there loop() accepts clients, reads their bytes and calls the
 * callbacks until unpublish() stops and joins it. That thread and the callers of send(),
 * isSessionOpen() and closeSession() share the endpoint map under mutex_, which is released before
 * a callback runs. UnacceptingAccessory instead fills its listeners' queues and leaves further
 * clients waiting until acceptAll().
 */
#include "accessory/AccessoryPublisher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "accessory/Accessory.h"

namespace accessory {

namespace {

std::atomic<unsigned> stagingCounter{0};

// Why a step failed, with the system's reason.
std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// A path that does not exist counts as removed, and a link is removed itself, not what it leads
// to. Errors go unreported.
void removeTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace

AccessoryPublisher::AccessoryPublisher(std::string folder, std::string name, std::vector<std::string> protocols,
                                       Callbacks callbacks)
    : folder_(std::move(folder)), name_(std::move(name)), protocols_(std::move(protocols)),
      callbacks_(std::move(callbacks)) {}

AccessoryPublisher::~AccessoryPublisher() { unpublish(); }

std::string AccessoryPublisher::folderPath() const { return folder_ + "/" + name_ + kAccessoryFolderSuffix; }

bool AccessoryPublisher::publish() {
    if (published_) return true;
    lastError_.clear();
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // Whoever owns or may write the folder could stand in for this accessory.
    if (const std::string refusal = runtimeFolderRefusal(folder_); !refusal.empty()) {
        lastError_ = "the folder is refused: " + refusal;
        return false;
    }
    // The sockets are made through descriptors: their paths stay short
    // whatever the length of the folder's.
    const int folderFd = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        lastError_ = failure("cannot open the folder");
        return false;
    }
    // The process id keeps two processes apart, the counter two calls in one process: name cam in
    // process 812 gives .cam.staging.812.0, then .cam.staging.812.1.
    const std::string staging = "." + name_ + ".staging." + std::to_string(::getpid()) + "." +
                                std::to_string(stagingCounter++);
    const std::string stagingPath = folder_ + "/" + staging;
    const std::string published = name_ + kAccessoryFolderSuffix;
    std::map<std::string, Endpoint> endpoints;
    // For failures up to the rename. The message is built first because close() and the removal
    // may change errno. stagingFd is not covered, so a caller that still holds it closes it
    // beforehand.
    auto fail = [&](const std::string& why) {
        lastError_ = failure(why);
        for (auto& [_, e] : endpoints) ::close(e.listenFd);
        removeTree(stagingPath);
        ::close(folderFd);
        return false;
    };
    removeTree(stagingPath);
    if (::mkdirat(folderFd, staging.c_str(), 0700) != 0) return fail("cannot make " + staging);
    const int stagingFd = ::openat(folderFd, staging.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (stagingFd < 0) return fail("cannot open " + staging);
    for (const auto& p : protocols_) {
        const int fd = bindSocketIn(stagingFd, p, 4);
        if (fd < 0) {
            // close() may overwrite errno, and fail() reads it for the message, so the socket's
            // own reason is carried across.
            const int err = errno;
            ::close(stagingFd);
            errno = err;
            return fail("cannot make the socket " + p);
        }
        endpoints[p].listenFd = fd;
    }
    ::close(stagingFd);
    // A stale folder of an earlier run is replaced; the rename makes every
    // socket of the accessory appear at once.
    removeTree(folderPath());
    if (::renameat(folderFd, staging.c_str(), folderFd, published.c_str()) != 0) return fail("cannot publish " + published);
    struct stat st{};
    ::fstatat(folderFd, published.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // The folder has its final name by now, so the cleanup removes folderPath(); fail() would
        // look for the staging path.
        lastError_ = failure("cannot make the wake pipe");
        for (auto& [_, e] : endpoints) ::close(e.listenFd);
        removeTree(folderPath());
        ::close(folderFd);
        return false;
    }
    ::close(folderFd);
    {
        std::lock_guard lock(mutex_);
        endpoints_ = std::move(endpoints);
    }
    publishedDevice_ = st.st_dev;
    publishedInode_ = st.st_ino;
    published_ = true;
    // Set before the thread starts: loop() tests it first and would otherwise return at once.
    running_ = true;
    thread_ = std::thread([this] { loop(); });
    return true;
}

// Does nothing unless publish() succeeded, so the destructor can call it either way. The thread is
// joined before the descriptors are closed, because loop() polls copies of their numbers outside
// the mutex and a closed number can be given to another file.
void AccessoryPublisher::unpublish() {
    if (!published_) return;
    running_ = false;
    wake();
    if (thread_.joinable()) thread_.join();
    std::vector<std::string> closed;
    {
        std::lock_guard lock(mutex_);
        for (auto& [proto, e] : endpoints_) {
            if (e.sessionFd >= 0) {
                ::close(e.sessionFd);
                closed.push_back(proto);
            }
            if (e.listenFd >= 0) ::close(e.listenFd);
        }
        endpoints_.clear();
    }
    // Another publisher of the same accessory (a newer run) may have
    // replaced our folder since: that one is left alone.
    struct stat now{};
    if (::stat(folderPath().c_str(), &now) == 0 && now.st_dev == publishedDevice_ && now.st_ino == publishedInode_)
        removeTree(folderPath());
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    published_ = false;
    if (callbacks_.sessionClosed)
        for (const auto& p : closed) callbacks_.sessionClosed(p);
}

void AccessoryPublisher::wake() {
    // The pipe does not block: when it is full this byte is lost, but the unread ones still make
    // poll() return.
    if (wakePipe_[1] >= 0) {
        char b = 1;
        [[maybe_unused]] auto n = ::write(wakePipe_[1], &b, 1);
    }
}

bool AccessoryPublisher::isSessionOpen(const std::string& protocol) const {
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(protocol);
    return it != endpoints_.end() && it->second.sessionFd >= 0;
}

// Returns true once the kernel has taken every byte, not when the client has read them; false can
// follow a partial send. Holding the mutex throughout keeps loop() from closing or replacing fd in
// the meantime. The first attempt is made even with a time-out of zero.
bool AccessoryPublisher::send(const std::string& protocol, fnd::ByteView bytes, double timeoutSeconds) {
    std::lock_guard lock(mutex_);
    auto it = endpoints_.find(protocol);
    if (it == endpoints_.end() || it->second.sessionFd < 0) return false;
    int fd = it->second.sessionFd;
    std::size_t sent = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // Cut to whole milliseconds, so less than one left counts as expired. With 250 ms left and
        // a socket that stays full, the waits are about 100, 100 and 50 ms.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
    }
    return true;
}

// Only shuts the socket down; loop() then reads the end, closes the descriptor and calls
// sessionClosed. Until then isSessionOpen() still answers true.
void AccessoryPublisher::closeSession(const std::string& protocol) {
    int fd = -1;
    {
        std::lock_guard lock(mutex_);
        auto it = endpoints_.find(protocol);
        if (it == endpoints_.end() || it->second.sessionFd < 0) return;
        // Half-close so the loop sees the end and finishes the session.
        fd = it->second.sessionFd;
        ::shutdown(fd, SHUT_RDWR);
    }
    wake();
}

void AccessoryPublisher::loop() {
    std::vector<std::uint8_t> buffer(64 * 1024);
    while (running_) {
        std::vector<pollfd> fds;
        // Runs parallel to fds: owners[i] says whose descriptor fds[i] is, with entry 0 for the
        // wake pipe.
        std::vector<std::pair<std::string, bool>> owners;  // protocol, is session
        fds.push_back({wakePipe_[0], POLLIN, 0});
        owners.push_back({"", false});
        {
            std::lock_guard lock(mutex_);
            for (auto& [proto, e] : endpoints_) {
                fds.push_back({e.listenFd, POLLIN, 0});
                owners.push_back({proto, false});
                if (e.sessionFd >= 0) {
                    fds.push_back({e.sessionFd, POLLIN, 0});
                    owners.push_back({proto, true});
                }
            }
        }
        int rc = ::poll(fds.data(), fds.size(), 200);
        if (rc <= 0) continue;
        if (fds[0].revents) {
            char drain[64];
            // Emptied until the non-blocking read finds nothing; a byte left over would make the
            // next poll() return at once.
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        for (std::size_t i = 1; i < fds.size() && running_; ++i) {
            if (!fds[i].revents) continue;
            const std::string& proto = owners[i].first;
            if (!owners[i].second) {
                int client = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                // The new descriptor is in place before the callbacks run: sessionClosed for the
                // old session, then sessionOpened for the new one.
                int old = -1;
                {
                    std::lock_guard lock(mutex_);
                    auto& e = endpoints_[proto];
                    old = e.sessionFd;
                    e.sessionFd = client;
                }
                // One session per protocol: a new one replaces the old.
                if (old >= 0) {
                    ::close(old);
                    if (callbacks_.sessionClosed) callbacks_.sessionClosed(proto);
                }
                if (callbacks_.sessionOpened) callbacks_.sessionOpened(proto);
                continue;
            }
            // A long burst comes in pieces: of 100000 bytes waiting, at most 65536 are passed on
            // now and the rest on later passes. The view points into buffer, which the next read
            // overwrites, so a callback has to copy what it keeps.
            ssize_t n = ::recv(fds[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n > 0) {
                if (callbacks_.bytesReceived)
                    callbacks_.bytesReceived(proto, fnd::ByteView(buffer.data(), static_cast<std::size_t>(n)));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            bool closed = false;
            {
                std::lock_guard lock(mutex_);
                auto& e = endpoints_[proto];
                // An accept earlier in this pass may have put a new client here. Its number
                // differs from the old one, as both were open at once, so the new session is left
                // alone.
                if (e.sessionFd == fds[i].fd) {
                    ::close(e.sessionFd);
                    e.sessionFd = -1;
                    closed = true;
                }
            }
            if (closed && callbacks_.sessionClosed) callbacks_.sessionClosed(proto);
        }
    }
}

// Each protocol gets a listening socket, then connections to it until one is turned away for lack
// of room. A protocol that does not get that far clears full_.
UnacceptingAccessory::UnacceptingAccessory(const std::string& folder, const std::string& name,
                                           const std::vector<std::string>& protocols) {
    const std::string dir = folder + "/" + name + kAccessoryFolderSuffix;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const int dirFd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const auto& p : protocols) {
        const int fd = bindSocketIn(dirFd, p, 0);
        if (fd < 0) {
            full_ = false;
            continue;
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = socketPathIn(dirFd, p);
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        listeners_.push_back(fd);
        // Connections of its own until the listener takes no more.
        bool filled = false;
        for (int i = 0; i < 8 && !filled; ++i) {
            int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (c >= 0 && ::connect(c, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
                fillers_.push_back(c);
                continue;
            }
            // On a non-blocking Unix socket EAGAIN from connect() means that the queue is full;
            // another error ends the attempts. errno is read before close() can change it.
            filled = c >= 0 && errno == EAGAIN;
            if (c >= 0) ::close(c);
            if (!filled) break;
        }
        full_ = full_ && filled;
    }
    if (dirFd >= 0) ::close(dirFd);
}

UnacceptingAccessory::~UnacceptingAccessory() {
    for (const auto* list : {&fillers_, &accepted_, &listeners_})
        for (int fd : *list) ::close(fd);
}

// Taking the waiting connections frees the queues, so a client that tries its connect again can
// get through. The descriptors stay open in accepted_ until the destructor.
void UnacceptingAccessory::acceptAll() {
    for (int l : listeners_) {
        int fd;
        while ((fd = ::accept4(l, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) accepted_.push_back(fd);
    }
}

}  // namespace accessory

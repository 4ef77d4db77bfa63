#include "accessory/Session.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "accessory/AccessoryManager.h"
#include "fnd/Format.h"

namespace accessory {

namespace {

// The protocol's socket in the accessory's folder, reached without following
// a link at either step (a link could lead to a socket outside the
// container): an O_PATH descriptor of the socket itself, or -1.
int openSocketNode(const Accessory& accessory, const std::string& protocol) {
    int dir = ::open(accessory.folder().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return -1;
    int node = ::openat(dir, protocol.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    struct stat st {};
    if (node >= 0 && (::fstat(node, &st) != 0 || !S_ISSOCK(st.st_mode))) {
        ::close(node);
        node = -1;
    }
    return node;
}

}  // namespace

std::shared_ptr<Session> Session::open(const std::shared_ptr<Accessory>& accessory, const std::string& protocol,
                                       double connectTimeoutSeconds) {
    if (!accessory || !accessory->isConnected() || !accessory->offers(protocol)) return nullptr;
    if (protocol.find('/') != std::string::npos) return nullptr;
    int node = openSocketNode(*accessory, protocol);
    if (node < 0) return nullptr;
    // Connected through the descriptor, so the socket checked is the one reached.
    const std::string path = "/proc/self/fd/" + std::to_string(node);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        ::close(node);
        return nullptr;
    }
    StreamPair streams;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
        ::close(node);
        streams = streamPairForSocket(fd);
    } else if (errno == EAGAIN || errno == EINPROGRESS) {
        // A listener with a full backlog: never waited for here; the streams
        // try again and give up after the time-out.
        streams = streamPairConnectingLocal(fd, path, node, connectTimeoutSeconds);
    } else {
        ::close(fd);
        ::close(node);
        return nullptr;
    }
    auto session = std::make_shared<Session>(accessory, protocol, std::move(streams));
    AccessoryManager::shared()->sessionOpened(session);
    return session;
}

void Session::close() {
    if (streams_.input) streams_.input->close();
    if (streams_.output) streams_.output->close();
}

std::string Session::description() const {
    return "<Session " + fnd::printable(protocol_) + " of " +
           (accessory_ ? fnd::printable(accessory_->name()) : std::string("?")) + ">";
}

}  // namespace accessory

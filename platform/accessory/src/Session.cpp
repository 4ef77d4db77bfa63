#include "accessory/Session.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "accessory/AccessoryManager.h"

namespace accessory {

std::shared_ptr<Session> Session::open(const std::shared_ptr<Accessory>& accessory, const std::string& protocol) {
    if (!accessory || !accessory->isConnected() || !accessory->offers(protocol)) return nullptr;
    std::string path = accessory->socketPath(protocol);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return nullptr;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto session = std::make_shared<Session>(accessory, protocol, streamPairForSocket(fd));
    AccessoryManager::shared()->sessionOpened(session);
    return session;
}

void Session::close() {
    if (streams_.input) streams_.input->close();
    if (streams_.output) streams_.output->close();
}

std::string Session::description() const {
    return "<Session " + protocol_ + " of " + (accessory_ ? accessory_->name() : std::string("?")) + ">";
}

}  // namespace accessory

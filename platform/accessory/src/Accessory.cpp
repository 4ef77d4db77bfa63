/*
 * Decides whether a runtime folder may be used, makes listening sockets inside a folder held open
 * as a descriptor, and answers queries about one accessory. The socket helpers work from the
 * descriptor, so the caller must keep it open while a path built from it is in use. The
 * accessory's methods just read what it was constructed with, plus its connected flag.
 */
#include "accessory/Accessory.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fnd/Format.h"

namespace accessory {

std::string runtimeFolderRefusal(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return {};  // nothing there: nothing found
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != ::geteuid()) return "it is owned by user " + std::to_string(st.st_uid) + ", not by this user";
    if (st.st_mode & S_IWOTH) return "others may write to it";
    return {};
}

std::string socketPathIn(int folderFd, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
}

int bindSocketIn(int folderFd, const std::string& name, int backlog) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = socketPathIn(folderFd, name);
    // The path must leave room for its terminating zero. With 108 bytes in sun_path and descriptor
    // 7, the prefix "/proc/self/fd/7/" takes 16, so a name may have up to 91.
    if (folderFd < 0 || name.empty() || name.find('/') != std::string::npos || path.size() >= sizeof addr.sun_path) {
        errno = folderFd < 0 ? EBADF : name.empty() || name.find('/') != std::string::npos ? EINVAL : ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    ::unlinkat(folderFd, name.c_str(), 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
        // close() may overwrite errno, and the caller is promised the cause of the bind or listen
        // failure.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

bool Accessory::offers(const std::string& protocol) const {
    return std::find(protocolStrings_.begin(), protocolStrings_.end(), protocol) != protocolStrings_.end();
}

std::string Accessory::description() const {
    // Names come from the folder: escaped for the log.
    std::string text = "<Accessory " + fnd::printable(name_) + " id " + std::to_string(connectionID_) + " [";
    for (std::size_t i = 0; i < protocolStrings_.size(); ++i) {
        if (i) text += ", ";
        text += fnd::printable(protocolStrings_[i]);
    }
    return text + "]" + (isConnected() ? "" : " gone") + ">";
}

}  // namespace accessory

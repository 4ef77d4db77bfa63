/*
 * Gives tests plain TCP endpoints on the loopback address and a view of the process's own
 * resources. A test listens or connects, moves bytes with sendAll and readFor, and closes the
 * descriptors itself. The counts and the listening addresses are read from the Linux /proc files,
 * so they show the kernel's view and not that of the code under test.
 */
#pragma once
// Small blocking socket helpers for tests on 127.0.0.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>

#include "fnd/Data.h"

namespace loopback {

// Returns a connected descriptor that the caller closes, or -1 after closing the socket when
// nobody accepts connections on the port.
inline int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A TCP listener on a port the system gives.
inline int listenAny(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    // sin_port was left zero for bind to choose, so the real port is only known after asking the
    // socket for its address.
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// A port that was free a moment ago.
inline int freePort() {
    int port = 0;
    int fd = listenAny(port);
    ::close(fd);
    return port;
}

// Reads up to n bytes, waiting at most `seconds` in all.
inline fnd::Data readFor(int fd, std::size_t n, double seconds) {
    fnd::Data out;
    // One fixed end time covers the whole read, so a peer that sends a byte now and then cannot
    // stretch the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint8_t buf[65536];
    while (out.size() < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        // The size is capped so that bytes beyond n stay in the socket for the next read. With n =
        // 100000 the first call takes at most 65536 bytes, and after a full one the next takes at
        // most 34464.
        ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0) break;
        out.append(buf, static_cast<std::size_t>(r));
    }
    return out;
}

inline bool sendAll(int fd, fnd::ByteView bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL turns
        // a closed peer into a false result; otherwise SIGPIPE could end the test process.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

inline int openDescriptorCount() {
    int count = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++count;
        ::closedir(d);
    }
    // Gives -1 if the directory cannot be opened, since nothing was counted.
    return count - 1;  // the listing's own descriptor
}

inline int threadCount() {
    int count = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++count;
        ::closedir(d);
    }
    return count;
}

// Local addresses of the TCP sockets listening on the port, as
// /proc/net/tcp and tcp6 show them ("0100007F" is 127.0.0.1).
inline std::string listeningAddresses(int port) {
    std::string result;
    char portHex[8];
    // The files show ports as four upper-case hex digits, so 8080 is looked for as "1F90".
    std::snprintf(portHex, sizeof portHex, "%04X", port);
    for (const char* file : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(file);
        std::string line;
        // The first line holds the column titles and is dropped.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            auto colon = local.find(':');
            if (colon == std::string::npos || state != "0A") continue;  // 0A: listening
            if (local.substr(colon + 1) == portHex) result += local.substr(0, colon) + " ";
        }
    }
    return result;
}

}  // namespace loopback

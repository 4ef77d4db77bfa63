/*
 * Finds the peers of a port in two passes over /proc. The TCP tables first give the socket inodes
 * of established connections to that port; then the open descriptors of each process are read as
 * links, and a process showing one of those inodes is a holder. Only the remote port is compared,
 * not the address. What cannot be opened or read is passed over, so an empty list means that no
 * holder was seen, not that there is none.
 */
#include "tools/emulator/src/PortHolders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace emulator {

namespace {

// /proc/net/tcp{,6} can be long on a busy machine; what is read is bounded.
constexpr int kMaxTableLines = 100000;
constexpr int kMaxProcesses = 100000;
constexpr int kEstablished = 1;

// The socket inodes of established connections whose remote end is the port.
std::set<unsigned long> connectionInodes(int port) {
    std::set<unsigned long> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        for (int n = 0; n < kMaxTableLines && std::getline(in, line); ++n) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            // The inode is the tenth column, so the nine before it have to be read to reach it.
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
                continue;
            const auto colon = remote.rfind(':');
            if (colon == std::string::npos) continue;
            // Ports are in hexadecimal after the last colon: 8080 stands there as 1F90.
            if (std::strtol(remote.c_str() + colon + 1, nullptr, 16) != port) continue;
            if (std::strtol(state.c_str(), nullptr, 16) != kEstablished || inode == 0) continue;
            inodes.insert(inode);
        }
    }
    return inodes;
}

std::string commandName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace

std::vector<PortHolder> localHoldersOf(int port, int ownFd) {
    auto inodes = connectionInodes(port);
    struct stat own{};
    // For a socket, fstat gives the same inode number as the tables, so the caller's own
    // connection drops out here. If fstat fails, nothing is excluded.
    if (ownFd >= 0 && ::fstat(ownFd, &own) == 0) inodes.erase(static_cast<unsigned long>(own.st_ino));
    std::vector<PortHolder> holders;
    if (inodes.empty()) return holders;
    DIR* proc = ::opendir("/proc");
    if (!proc) return holders;
    int seen = 0;
    while (dirent* entry = ::readdir(proc)) {
        if (++seen > kMaxProcesses) break;
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Names such as "self" parse to 0 and are passed over.
        if (pid <= 0 || *end) continue;
        const std::string fdFolder = std::string("/proc/") + entry->d_name + "/fd";
        DIR* fds = ::opendir(fdFolder.c_str());
        if (!fds) continue;  // another user's, or gone
        bool holds = false;
        while (dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.') continue;
            char target[64];
            // readlink adds no terminator, so one byte of the buffer is kept for it.
            const ssize_t n = ::readlink((fdFolder + "/" + fd->d_name).c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            target[n] = '\0';
            unsigned long inode = 0;
            if (std::sscanf(target, "socket:[%lu]", &inode) == 1 && inodes.count(inode)) {
                holds = true;
                break;
            }
        }
        ::closedir(fds);
        if (holds) holders.push_back({static_cast<pid_t>(pid), commandName(static_cast<pid_t>(pid))});
    }
    ::closedir(proc);
    return holders;
}

std::string describeHolders(const std::vector<PortHolder>& holders) {
    if (holders.empty()) return "an unknown peer";
    std::string text;
    for (const auto& h : holders) {
        if (!text.empty()) text += ", ";
        text += "pid " + std::to_string(h.pid) + " (" + (h.name.empty() ? "?" : h.name) + ")";
    }
    return text;
}

}  // namespace emulator

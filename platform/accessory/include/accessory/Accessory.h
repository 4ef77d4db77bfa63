#pragma once
// A connected accessory: what the accessory side published in the runtime
// folder, as one folder "<name>.accessory" holding one stream socket per
// protocol it offers (the socket's file name is the protocol string).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace accessory {

inline constexpr const char* kAccessoryFolderSuffix = ".accessory";

// Whoever may create entries in a runtime folder may speak as an accessory:
// empty when the folder may be used (or is not there), else why not (not a
// folder, owned by another user, writable by others).
std::string runtimeFolderRefusal(const std::string& folder);

// A listening stream socket named `name` in the folder open as `folderFd`.
// It is bound through the descriptor ("/proc/self/fd/N/name"), so the
// folder's own path may be of any length. -1 with errno set on failure.
int bindSocketIn(int folderFd, const std::string& name, int backlog);
// The short path that reaches `name` in the folder open as `folderFd`.
std::string socketPathIn(int folderFd, const std::string& name);

class Accessory {
public:
    Accessory(std::uint64_t connectionID, std::string name, std::string folder,
              std::vector<std::string> protocolStrings)
        : connectionID_(connectionID), name_(std::move(name)), folder_(std::move(folder)),
          protocolStrings_(std::move(protocolStrings)) {}

    std::uint64_t connectionID() const { return connectionID_; }
    const std::string& name() const { return name_; }
    const std::vector<std::string>& protocolStrings() const { return protocolStrings_; }
    bool isConnected() const { return connected_; }
    bool offers(const std::string& protocol) const;
    // Socket path of a protocol's session.
    std::string socketPath(const std::string& protocol) const { return folder_ + "/" + protocol; }
    const std::string& folder() const { return folder_; }
    std::string description() const;

    void setConnected(bool connected) { connected_ = connected; }

private:
    std::uint64_t connectionID_;
    std::string name_;
    std::string folder_;
    std::vector<std::string> protocolStrings_;
    std::atomic<bool> connected_{true};
};

}  // namespace accessory

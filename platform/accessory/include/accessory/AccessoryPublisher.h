#pragma once
// The accessory side: publishes one stream socket per protocol in the
// runtime folder (as one "<name>.accessory" folder, appearing at once) and
// carries the bytes of the session the application opens on each. Used by
// the device emulator and by tests.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fnd/Data.h"

namespace accessory {

class AccessoryPublisher {
public:
    struct Callbacks {
        std::function<void(const std::string& protocol)> sessionOpened;
        std::function<void(const std::string& protocol, fnd::ByteView bytes)> bytesReceived;
        std::function<void(const std::string& protocol)> sessionClosed;
    };

    AccessoryPublisher(std::string folder, std::string name, std::vector<std::string> protocols,
                       Callbacks callbacks = {});
    ~AccessoryPublisher();

    // Binds the sockets and makes the accessory appear. False (nothing
    // published, lastError() says why) when the folder is refused (see
    // runtimeFolderRefusal) or a socket cannot be made.
    bool publish();
    // Why the last publish() failed; empty after one that worked.
    const std::string& lastError() const { return lastError_; }
    // Closes the sessions and removes the accessory's folder, unless another
    // publisher has replaced it since.
    void unpublish();
    bool isPublished() const { return published_; }

    bool isSessionOpen(const std::string& protocol) const;
    // Sends every byte on the protocol's open session, waiting up to
    // `timeoutSeconds` (real time) for the socket to take them.
    bool send(const std::string& protocol, fnd::ByteView bytes, double timeoutSeconds = 2.0);
    // Closes the open session of a protocol (the application sees its end).
    void closeSession(const std::string& protocol);

    std::string folderPath() const;

private:
    void loop();
    void wake();

    std::string folder_;
    std::string name_;
    std::vector<std::string> protocols_;
    Callbacks callbacks_;
    std::string lastError_;
    std::atomic<bool> published_{false};
    std::atomic<bool> running_{false};
    std::thread thread_;
    int wakePipe_[2] = {-1, -1};
    mutable std::mutex mutex_;
    struct Endpoint {
        int listenFd = -1;
        int sessionFd = -1;
    };
    std::map<std::string, Endpoint> endpoints_;
    // The folder as published, to tell it from one published over it.
    unsigned long long publishedDevice_ = 0;
    unsigned long long publishedInode_ = 0;
};

// For tests, a hostile accessory side: "<name>.accessory" with one
// listener per protocol that never accepts (backlog 0, filled by a
// connection of its own), so a blocking connect would wait for ever.
class UnacceptingAccessory {
public:
    UnacceptingAccessory(const std::string& folder, const std::string& name, const std::vector<std::string>& protocols);
    ~UnacceptingAccessory();
    UnacceptingAccessory(const UnacceptingAccessory&) = delete;
    UnacceptingAccessory& operator=(const UnacceptingAccessory&) = delete;

    // Every listener's backlog is full.
    bool isFull() const { return full_; }
    // Takes what waits on the listeners, making room again.
    void acceptAll();
    std::size_t acceptedCount() const { return accepted_.size(); }

private:
    std::vector<int> listeners_, fillers_, accepted_;
    bool full_ = true;
};

}  // namespace accessory

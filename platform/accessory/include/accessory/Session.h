#pragma once
// A session with one protocol of a connected accessory: a stream pair over
// the protocol's socket.

#include <memory>
#include <string>

#include "accessory/Accessory.h"
#include "accessory/Stream.h"

namespace accessory {

class Session {
public:
    // How long a listener that takes no connection is waited for.
    static constexpr double kConnectTimeoutSeconds = 1.0;

    // Null when the accessory is gone, does not offer the protocol, its
    // socket is a link or refuses the connection. Never blocks: when the
    // listener has no room the streams keep trying, and report the error
    // event (ETIMEDOUT) once `connectTimeoutSeconds` have passed.
    static std::shared_ptr<Session> open(const std::shared_ptr<Accessory>& accessory, const std::string& protocol,
                                         double connectTimeoutSeconds = kConnectTimeoutSeconds);

    const std::shared_ptr<Accessory>& accessory() const { return accessory_; }
    const std::string& protocolString() const { return protocol_; }
    const std::shared_ptr<InputStream>& inputStream() const { return streams_.input; }
    const std::shared_ptr<OutputStream>& outputStream() const { return streams_.output; }
    // Closes both streams.
    void close();
    std::string description() const;

    Session(std::shared_ptr<Accessory> accessory, std::string protocol, StreamPair streams)
        : accessory_(std::move(accessory)), protocol_(std::move(protocol)), streams_(std::move(streams)) {}

private:
    std::shared_ptr<Accessory> accessory_;
    std::string protocol_;
    StreamPair streams_;
};

}  // namespace accessory

#pragma once
// The ground converter (device type 16) as the application-driven firmware
// transfer meets it: answers enter (0,7), readiness (0,12), receive (0,8),
// blocks (0,9) and finish (0,10) addressed to it, hashes the image bytes as
// they arrive (nothing is kept but the digest) and checks the digest the
// finish request carries. Typed `transfer …` commands steer it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/Md5.h"
#include "fnd/Value.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

class EmulatorTransfer {
public:
    static constexpr std::uint8_t kConverterType = 16;
    static constexpr std::uint16_t kDefaultBlockSize = 512;
    // The largest block whose request still fits a frame (1023 − 13 − 7).
    static constexpr std::uint16_t kMaxBlockSize = 1003;

    // Makes one and hooks it into the device's request handling.
    static std::shared_ptr<EmulatorTransfer> install(EmulatorProtocolDevice& device);

    // True when the request was one of the transfer's and has been answered.
    bool handle(const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& device);

    // Readiness polls answered "not ready" before the first "ready"; -1 never.
    void setReadyAfter(int polls);
    // The block size S granted to the next receive request (0 is sent as is).
    void setBlockSize(std::uint16_t size);
    // The next block is answered 240 with this index (once).
    void setResync(std::uint32_t index);
    // Back to the defaults, forgetting the image received so far.
    void reset();

    struct State {
        int readyAfter = 0;
        std::uint16_t blockSize = kDefaultBlockSize;
        int polls = 0;                  // since the last enter request
        std::uint32_t imageSize = 0;    // from the receive request
        std::uint64_t bytesReceived = 0;
        std::uint32_t blocks = 0;       // blocks taken into the image
        std::optional<crypto::Md5Digest> md5;  // of the bytes received, after finish
        std::optional<int> finishResult;
    };
    State state() const;
    fnd::Value stateValue() const;

    // `transfer ARGUMENTS`: the console line to answer with.
    std::string perform(std::string_view arguments);

private:
    void startImage(std::uint32_t size);

    mutable std::mutex mutex_;
    State state_;
    std::optional<std::uint32_t> resync_;
    std::uint32_t expectedBlock_ = 0;
    crypto::Md5 hash_;
};

}  // namespace emulator

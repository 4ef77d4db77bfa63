#pragma once
// Finds the command-data segments that the ground equipment places inside
// an access unit (after its delimiter, between 55 AA 55 AA and 55 BB 55 BB,
// with 00 00 03 escaping), restores their bytes and hands each to the
// delegate and the output block on the separator's own serial queue.
// Nothing in the live road feeds it yet.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "fnd/Data.h"

class ZYRVideoDataSeparatorDelegate {
public:
    virtual ~ZYRVideoDataSeparatorDelegate() = default;
    virtual void receiveSeparatorData(const fnd::Data& data) = 0;
};

class ZYRVideoDataSeparator : public std::enable_shared_from_this<ZYRVideoDataSeparator> {
public:
    static constexpr int kMaxUnitSize = 307200;
    static constexpr int kMaxPayloadSize = 4096;

    static std::shared_ptr<ZYRVideoDataSeparator> sharedInstance();
    ZYRVideoDataSeparator();

    // 0 for a unit of 8 bytes or less or without the delimiter, -1 over
    // 307200 bytes, -2 when a segment of bad length was met, otherwise the
    // number of restored bytes delivered.
    int separatorData(const std::uint8_t* bytes, int length);
    // Restores an escaped payload into the shared output buffer; *length
    // becomes the restored length. Null for a malformed payload.
    const std::uint8_t* transferData(const std::uint8_t* payload, int* length);

    void setDelegate(std::weak_ptr<ZYRVideoDataSeparatorDelegate> delegate);
    std::shared_ptr<ZYRVideoDataSeparatorDelegate> delegate() const;
    // A second receiver of the restored bytes, called on the same queue.
    using OutputBlock = std::function<void(const fnd::Data&)>;
    void setOutputBlock(OutputBlock block);

private:
    std::vector<std::uint8_t> kmpBuffer_;
    std::uint8_t output_[kMaxPayloadSize];
    std::mutex cutMutex_;  // one unit at a time: the buffers are shared
    mutable std::mutex delegateMutex_;
    std::weak_ptr<ZYRVideoDataSeparatorDelegate> delegate_;
    std::shared_ptr<OutputBlock> outputBlock_;
};

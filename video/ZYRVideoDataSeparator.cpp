/*
 * Cuts marked segments out of one access unit and delivers their unescaped bytes asynchronously.
 * separatorData checks the unit, then walks it by searching for a begin marker and the end marker
 * after it; transferData restores the bytes between them into a shared buffer, and a copy is
 * queued for the delegate and the output block. cutMutex_ covers the whole walk, while
 * delegateMutex_ is held just long enough to read or change a receiver.
 */
#include "video/ZYRVideoDataSeparator.h"

#include <cstring>

#include "ZYRMidware/ZYRComm/ZYRByteSearch.h"
#include "ZYRMidware/ZYRDispatch.h"
#include "fnd/Console.h"
#include "fnd/Singleton.h"

namespace {
const std::uint8_t kDelimiter[6] = {0x00, 0x00, 0x00, 0x01, 0x09, 0x10};
const std::uint8_t kBeginMarker[4] = {0x55, 0xAA, 0x55, 0xAA};
const std::uint8_t kEndMarker[4] = {0x55, 0xBB, 0x55, 0xBB};
}  // namespace

std::shared_ptr<ZYRVideoDataSeparator> ZYRVideoDataSeparator::sharedInstance() {
    return fnd::singleton<ZYRVideoDataSeparator>();
}

ZYRVideoDataSeparator::ZYRVideoDataSeparator() : kmpBuffer_(std::size_t(kMaxUnitSize) + 1) {}

void ZYRVideoDataSeparator::setDelegate(std::weak_ptr<ZYRVideoDataSeparatorDelegate> delegate) {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<ZYRVideoDataSeparatorDelegate> ZYRVideoDataSeparator::delegate() const {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    return delegate_.lock();
}

void ZYRVideoDataSeparator::setOutputBlock(OutputBlock block) {
    std::lock_guard<std::mutex> lock(delegateMutex_);
    // An empty function is stored as null, so separatorData can test the pointer alone. Work
    // already queued shares ownership of the block it captured, even if another is set meanwhile.
    outputBlock_ = block ? std::make_shared<OutputBlock>(std::move(block)) : nullptr;
}

// Turns 00 00 03 back into 00 00: 01 00 00 03 01 becomes 01 00 00 01 and *length goes from 5 to 4.
// Output never outgrows input, so the payload limit also bounds output_. The result lasts until
// the next call, and *length is unchanged on failure.
const std::uint8_t* ZYRVideoDataSeparator::transferData(const std::uint8_t* payload, int* length) {
    if (!payload || !length || *length < 0 || *length > kMaxPayloadSize) return nullptr;
    const int n = *length;
    int out = 0;
    int i = 0;
    while (i < n) {
        const std::uint8_t b = payload[i];
        // A zero in the last position is copied as it is, which also keeps the look-ahead below
        // inside the payload.
        if (b != 0 || i == n - 1) {
            output_[out++] = b;
            ++i;
            continue;
        }
        if (payload[i + 1] != 0) {  // a lone zero
            output_[out++] = 0;
            ++i;
            continue;
        }
        if (i + 2 >= n) return nullptr;  // ends in 00 00
        if (payload[i + 2] != 3) {
            fnd::consoleLog("两个0后面不是03");
            return nullptr;
        }
        output_[out++] = 0;
        output_[out++] = 0;
        i += 3;
    }
    *length = out;
    return output_;
}

int ZYRVideoDataSeparator::separatorData(const std::uint8_t* bytes, int length) {
    if (!bytes || length <= 8) return 0;
    if (length > kMaxUnitSize) return -1;
    if (std::memcmp(bytes, kDelimiter, sizeof kDelimiter) != 0) {
        fnd::consoleLog("H264标志缺失");
        return 0;
    }
    std::lock_guard<std::mutex> lock(cutMutex_);
    int pos = 6, total = 0, err = 0;
    while (pos < length) {
        const int begin = zyr_kmp_search(bytes + pos, length - pos, kBeginMarker, 4, kmpBuffer_.data());
        if (begin < 0) break;
        const int payloadStart = pos + begin + 4;
        if (payloadStart > length) break;
        const int end = zyr_kmp_search(bytes + payloadStart, length - payloadStart, kEndMarker, 4, kmpBuffer_.data());
        if (end < 0) break;
        // Search results are relative to where the search began, so the end marker's offset is the
        // payload length. With the begin marker at 6, the payload starts at 10; an offset of 5
        // gives n = 5 and the next search starts at 15.
        const int n = end;
        if (n == 0 || n > kMaxPayloadSize) {
            err = -2;
            // Resumes inside the begin marker, since its pattern repeats after two bytes and
            // another marker may overlap it. Later good segments are still delivered, but the call
            // returns -2.
            pos = pos + begin + 2;
            continue;
        }
        int restored = n;
        const std::uint8_t* data = transferData(bytes + payloadStart, &restored);
        if (data && restored >= 1) {
            total += restored;
            std::shared_ptr<ZYRVideoDataSeparatorDelegate> target = delegate();
            std::shared_ptr<OutputBlock> block;
            {
                std::lock_guard<std::mutex> l(delegateMutex_);
                block = outputBlock_;
            }
            if (target || block) {
                // The queued work runs later, when output_ may already hold another segment, so it
                // needs its own copy.
                fnd::Data copy(data, std::size_t(restored));
                auto queue = ZYRDispatch::sharedInstance()->getDispatchQueueWithName(
                    ZYRDispatch::queueNameForClass("ZYRVideoDataSeparator"));
                // Queued work does not keep the separator alive; if it is gone by then, neither
                // receiver is called.
                std::weak_ptr<ZYRVideoDataSeparator> weakSelf = weak_from_this();
                queue->async([weakSelf, copy = std::move(copy), block, hasTarget = bool(target)] {
                    // The delegate is read again when the work runs.
                    auto self = weakSelf.lock();
                    if (!self) return;
                    if (hasTarget) {
                        if (auto d = self->delegate()) d->receiveSeparatorData(copy);
                    }
                    if (block && *block) (*block)(copy);
                });
            }
        }
        pos = payloadStart + n;  // the end marker of this segment
    }
    return err != 0 ? err : total;
}

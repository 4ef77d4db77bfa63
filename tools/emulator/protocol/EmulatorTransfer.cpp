/*
 * Plays the receiving end of a block-wise image transfer, with typed commands that steer how it
 * answers. The device passes each request to handle(), which works on the shared state under one
 * mutex and replies once the lock is released. A receive request starts a new image, blocks feed a
 * running MD5 in index order, and finish compares that digest with the sender's. Commands reach
 * the same state through setters that take the lock themselves, and stateValue() reports from a
 * locked copy.
 */
#include "tools/emulator/protocol/EmulatorTransfer.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "fnd/Format.h"
#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

namespace {

constexpr std::uint8_t kCommonSet = 0;
constexpr std::uint8_t kEnterID = 7, kReceiveID = 8, kBlockID = 9, kFinishID = 10, kReadinessID = 12;
constexpr std::uint8_t kResultOK = 0, kResultMismatch = 1, kResultResync = 240;
constexpr std::size_t kBlockHeader = 7;  // encryption type, u32 index, u16 size

// Reads a little-endian number, so bytes 0, 2, 0, 0 give 512. A body too short for four bytes
// yields 0, which in a receive request means an image of size 0.
std::uint32_t transferU32(const fnd::Data& d, std::size_t at) {
    if (d.size() < at + 4) return 0;
    const std::uint8_t* p = d.bytes() + at;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The whole word must parse: "12x", an empty word or a value too large for long long gives
// nullopt. A minus sign is accepted, so callers check the range.
std::optional<long long> transferNumber(std::string_view word) {
    long long v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return v;
}

const char* const kTransferUsage =
    "emulator: transfer needs ready-after N|never, block-size S (1-1003), resync INDEX or reset";

}  // namespace

std::shared_ptr<EmulatorTransfer> EmulatorTransfer::install(EmulatorProtocolDevice& device) {
    auto transfer = std::make_shared<EmulatorTransfer>();
    // The handler holds only a weak pointer, so the caller must keep the returned one. Once that
    // is gone the handler stays registered but declines each request.
    std::weak_ptr<EmulatorTransfer> weak = transfer;
    device.addRequestHandler([weak](const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& d) {
        auto self = weak.lock();
        return self && self->handle(request, d);
    });
    return transfer;
}

// Called with mutex_ already held; locking here again would deadlock. Polls, the steering settings
// and a pending resync survive a new image.
void EmulatorTransfer::startImage(std::uint32_t size) {
    state_.imageSize = size;
    state_.bytesReceived = 0;
    state_.blocks = 0;
    state_.md5.reset();
    state_.finishResult.reset();
    expectedBlock_ = 0;
    hash_ = crypto::Md5();
}

bool EmulatorTransfer::handle(const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& device) {
    const PackExtHeader& ext = request.ext;
    if (ext.cmdSet != kCommonSet || ext.receiverType() != kConverterType) return false;
    const fnd::Data& body = request.body;
    std::uint8_t result = kResultOK;
    fnd::Data reply;
    {
        std::lock_guard lock(mutex_);
        switch (ext.cmdID) {
        case kEnterID:
            state_.polls = 0;
            break;
        case kReadinessID: {
            ++state_.polls;
            // With readyAfter 2, polls 1 and 2 answer 0 and the third answers 1. A negative value
            // never becomes ready.
            const bool ready = state_.readyAfter >= 0 && state_.polls > state_.readyAfter;
            reply = fnd::Data{0, static_cast<std::uint8_t>(ready ? 1 : 0)};
            break;
        }
        case kReceiveID: {
            startImage(transferU32(body, 1));
            const std::uint16_t s = state_.blockSize;
            reply = fnd::Data{static_cast<std::uint8_t>(s & 0xFF), static_cast<std::uint8_t>(s >> 8)};
            break;
        }
        case kBlockID: {
            if (body.size() < kBlockHeader) {
                // A block too short for its header changes nothing, and a pending resync waits for
                // the next full one.
                result = 1;
                break;
            }
            const std::uint32_t index = transferU32(body, 1);
            // The resync goes ahead of the index check, so this block's payload is not hashed,
            // even if it was the one expected.
            if (resync_) {
                // Tells the sender it holds everything up to the index; a
                // skip forwards leaves a gap that the digest will show.
                result = kResultResync;
                const std::uint32_t v = *resync_;
                reply = fnd::Data{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                  static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
                resync_.reset();
                // Only moves forwards: with block 4 expected, index 9 makes it 10, while index 2
                // leaves it at 4. The sum is widened so that the comparison cannot wrap.
                if (static_cast<std::uint64_t>(v) + 1 > expectedBlock_) expectedBlock_ = v + 1;
                break;
            }
            // Blocks come in order; a resent one already taken adds nothing.
            if (index == expectedBlock_) {
                const std::uint64_t s = static_cast<std::uint64_t>(body[5]) | static_cast<std::uint64_t>(body[6]) << 8;
                // The offset comes from the size stated in the block itself, not from the granted
                // one. For a 1000-byte image, block 1 with size 512 starts at 512, leaving 488, so
                // padding after the image end stays out of the digest. The payload length also
                // caps n, which keeps the read inside the body.
                const std::uint64_t offset = s * index;
                const std::uint64_t left = state_.imageSize > offset ? state_.imageSize - offset : 0;
                const std::size_t n = static_cast<std::size_t>(std::min({s, left, std::uint64_t(body.size() - kBlockHeader)}));
                hash_.update(fnd::ByteView(body.bytes() + kBlockHeader, n));
                state_.bytesReceived += n;
                ++state_.blocks;
                ++expectedBlock_;
            }
            break;
        }
        case kFinishID: {
            const crypto::Md5Digest got = hash_.finish();
            state_.md5 = got;
            // The digest sits in bytes 1 to 16, hence the minimum of 17; a shorter body counts as
            // a mismatch.
            const bool same = body.size() >= 17 && std::memcmp(body.bytes() + 1, got.data(), got.size()) == 0;
            result = same ? kResultOK : kResultMismatch;
            state_.finishResult = result;
            break;
        }
        default:
            return false;
        }
    }
    // Sent after the lock's scope ends, so code reached from here may call back into this object
    // without deadlock.
    device.sendReply(request, result, reply.view());
    return true;
}

// The poll count is kept, so lowering the limit can make the very next poll ready.
void EmulatorTransfer::setReadyAfter(int polls) {
    std::lock_guard lock(mutex_);
    state_.readyAfter = polls;
}

void EmulatorTransfer::setBlockSize(std::uint16_t size) {
    std::lock_guard lock(mutex_);
    state_.blockSize = size;
}

void EmulatorTransfer::setResync(std::uint32_t index) {
    std::lock_guard lock(mutex_);
    resync_ = index;
}

void EmulatorTransfer::reset() {
    std::lock_guard lock(mutex_);
    state_ = State{};
    resync_.reset();
    // Needed besides the fresh State because the expected block and the running hash live outside
    // it.
    startImage(0);
}

EmulatorTransfer::State EmulatorTransfer::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

fnd::Value EmulatorTransfer::stateValue() const {
    const State s = state();
    fnd::Dictionary d{
        {"readyAfter", s.readyAfter},
        {"blockSize", static_cast<int>(s.blockSize)},
        {"polls", s.polls},
        {"imageSize", static_cast<long long>(s.imageSize)},
        {"bytesReceived", static_cast<long long>(s.bytesReceived)},
        {"blocks", static_cast<long long>(s.blocks)},
    };
    // Null until a finish request has been handled, and again once a new image starts.
    d.set("md5", s.md5 ? fnd::Value(crypto::toHex(*s.md5)) : fnd::Value());
    d.set("finishResult", s.finishResult ? fnd::Value(*s.finishResult) : fnd::Value());
    return fnd::Value(std::move(d));
}

std::string EmulatorTransfer::perform(std::string_view arguments) {
    const auto words = commandWords(arguments);
    if (words.size() == 1 && words[0] == "reset") {
        reset();
        return "emulator: transfer reset";
    }
    if (words.size() != 2) return kTransferUsage;
    const auto n = transferNumber(words[1]);
    if (words[0] == "ready-after") {
        // Tested before n, since "never" does not parse as a number and would otherwise get the
        // usage line.
        if (words[1] == "never") {
            setReadyAfter(-1);
            return "emulator: transfer never ready";
        }
        if (!n || *n < 0 || *n > 1000000) return kTransferUsage;
        setReadyAfter(static_cast<int>(*n));
        return fnd::format("emulator: transfer ready after %lld polls", *n);
    }
    if (words[0] == "block-size") {
        if (!n || *n < 1 || *n > kMaxBlockSize) return kTransferUsage;
        setBlockSize(static_cast<std::uint16_t>(*n));
        return fnd::format("emulator: transfer block size %lld", *n);
    }
    if (words[0] == "resync") {
        // The upper bound is the largest 32-bit index, so the cast below loses nothing.
        if (!n || *n < 0 || *n > 0xFFFFFFFFLL) return kTransferUsage;
        setResync(static_cast<std::uint32_t>(*n));
        return fnd::format("emulator: transfer resync to block %lld on the next block", *n);
    }
    return kTransferUsage;
}

}  // namespace emulator

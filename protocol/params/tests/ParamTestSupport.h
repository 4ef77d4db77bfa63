/*
 * Builds and takes apart version 1 frames around the shared pack manager. Constructing a Device
 * installs a capturing writer there; requests then pile up as raw frames until sent() splits them
 * into header and body. reply() and push() go the other way: they encode a frame, hand it to the
 * manager and pump the main queue, so that tests can check the completions as soon as they return.
 * One mutex guards the stored frames, which grow in number until clear() is called.
 */
#pragma once
// A device on the far side of the pack manager, for the store's and the
// registry's tests: captures the frames the application writes and answers
// them (or pushes) with frames it encodes itself, so bodies of any length
// reach the real decoder.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "fnd/Data.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/ZYRPackWriter.h"
#include "protocol/frame/PackFrame.h"

namespace paramtest {

// Reports success for each frame, so a request goes unanswered unless the test replies, as on a
// silent link.
class FrameCapture final : public ZYRPackWriter {
public:
    bool writePackData(const fnd::Data& frame) override {
        std::lock_guard lock(mutex);
        frames.push_back(frame);
        return true;
    }
    std::mutex mutex;
    std::vector<fnd::Data> frames;
};

struct SentFrame {
    PackExtHeader ext;
    fnd::Data body;
};

// Lays out header, extended header, optional result byte, body and a CRC-16 over all of these, low
// byte first. Without a result the byte is left out altogether, not sent as zero, and the length
// follows.
inline fnd::Data encodeFrame(const PackExtHeader& ext, std::optional<std::uint8_t> result, const fnd::Data& body) {
    const int length = zyr::pack::kPackMinLengthV1 + (result ? 1 : 0) + static_cast<int>(body.size());
    PackHeader header;
    header.setLength(length);
    header.setVersion(1);
    // Comes last, so that it is computed from the final length and version.
    header.updateCRC();
    fnd::Data frame;
    frame.append(&header, sizeof header);
    frame.append(&ext, sizeof ext);
    if (result) frame.append(*result);
    frame.append(body.view());
    const std::uint16_t crc = packet_crc16(frame.bytes(), frame.size(), zyr::pack::kPackCRC16Seed);
    frame.append(static_cast<std::uint8_t>(crc & 0xFF));
    frame.append(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

class Device {
public:
    Device() : writer_(std::make_shared<FrameCapture>()) {
        ZYRPackManager::sharedInstance()->setPackWriter(writer_);
    }

    // Every request written so far (resends included), in order.
    std::vector<SentFrame> sent() const {
        std::lock_guard lock(writer_->mutex);
        std::vector<SentFrame> out;
        for (const auto& f : writer_->frames) {
            // Four header bytes, seven extended header bytes and a two-byte CRC make 13; a shorter
            // frame would make the unsigned subtraction below wrap.
            if (f.size() < 13) continue;
            SentFrame s;
            std::memcpy(&s.ext, f.bytes() + 4, sizeof s.ext);
            s.body = f.subdata(11, f.size() - 13);
            out.push_back(s);
        }
        return out;
    }
    std::vector<SentFrame> sent(std::uint8_t cmdSet, std::uint8_t cmdID) const {
        std::vector<SentFrame> out;
        for (auto& s : sent()) {
            if (s.ext.cmdSet == cmdSet && s.ext.cmdID == cmdID) out.push_back(s);
        }
        return out;
    }
    std::size_t count() const { return sent().size(); }
    void clear() {
        std::lock_guard lock(writer_->mutex);
        writer_->frames.clear();
    }

    // The reply to a request, as the device builds it.
    void reply(const SentFrame& request, std::optional<std::uint8_t> result, const fnd::Data& body) {
        // Copying the request's header keeps its command and remaining fields; only the direction
        // and the response flags change.
        PackExtHeader ext = request.ext;
        ext.sender = request.ext.receiver;
        ext.receiver = request.ext.sender;
        ext.setIsResponse(1);
        ext.setIsNeedRes(0);
        ZYRPackManager::sharedInstance()->receiveCommandData(encodeFrame(ext, result, body));
        fnd::testing::pumpMain();
    }
    // A push from a module.
    void push(std::uint8_t senderType, std::uint8_t cmdSet, std::uint8_t cmdID, const fnd::Data& body,
              bool asReply = false, std::optional<std::uint8_t> result = std::nullopt) {
        PackExtHeader ext;
        ext.sender = PackDevice::make(senderType, 0);
        ext.receiver = PackDevice::make(2, 0);
        ext.cmdSet = cmdSet;
        ext.cmdID = cmdID;
        ext.setIsResponse(asReply ? 1 : 0);
        ZYRPackManager::sharedInstance()->receiveCommandData(encodeFrame(ext, result, body));
        fnd::testing::pumpMain();
    }

private:
    std::shared_ptr<FrameCapture> writer_;
};

inline fnd::Data bytesOf(std::initializer_list<std::uint8_t> b) { return fnd::Data(b); }

inline fnd::Data u32le(std::uint32_t v) {
    return fnd::Data{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                     static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace paramtest

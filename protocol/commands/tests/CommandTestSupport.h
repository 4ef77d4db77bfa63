#pragma once
// Helpers shared by the command-set tests: a packet's body as bytes, and
// packets received from encoded frames (as the pack manager's decoder makes them).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fnd/Data.h"
#include "protocol/frame/ZYRBasePack.h"

inline fnd::Data bodyOf(const ZYRBasePack& pack) {
    if (!pack.body() || pack.bodyLength() <= 0) return {};
    return fnd::Data(pack.body(), static_cast<std::size_t>(pack.bodyLength()));
}

inline std::string bodyHex(const ZYRBasePack& pack) { return bodyOf(pack).toHex(true); }

// A version-1 frame as a device sends it.
inline fnd::Data deviceFrame(std::uint8_t cmdSet, std::uint8_t cmdID, bool reply, bool withResult, std::uint8_t result,
                             const fnd::Data& body, std::uint8_t senderType = 0, std::uint16_t seqNum = 7) {
    PackFrame f;
    f.header.setVersion(1);
    f.header.setLength(13 + (reply && withResult ? 1 : 0) + static_cast<int>(body.size()));
    f.header.updateCRC();
    f.extHeader.sender = PackDevice::make(senderType, 0);
    f.extHeader.receiver = PackDevice::make(2, 0);
    f.extHeader.setSeqNum(seqNum);
    f.extHeader.cmdType = reply ? 0x80 : 0x00;
    f.extHeader.cmdSet = cmdSet;
    f.extHeader.cmdID = cmdID;
    fnd::Data frame(&f, sizeof f);
    if (reply && withResult) frame.append(result);
    frame.append(body.view());
    const std::uint16_t crc = packet_crc16(frame.bytes(), frame.size(), 0x3692);
    frame.append(static_cast<std::uint8_t>(crc & 0xFF));
    frame.append(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

// A frame of class T carrying `body` (a push, or a reply with `result`),
// decoded into a packet made with plain init, as the pack manager does.
template <class T>
std::shared_ptr<T> receivedPack(const fnd::Data& body, bool reply, std::uint8_t result = 0, std::uint8_t senderType = 0) {
    auto in = std::make_shared<T>();
    const fnd::Data frame = deviceFrame(in->cmdSet(), in->extHeader()->cmdID, reply, in->hasResult(), result, body, senderType);
    EXPECT_TRUE(in->decode(frame.bytes(), static_cast<int>(frame.size())));
    return in;
}

template <class T>
std::shared_ptr<T> receivedReply(const fnd::Data& body, std::uint8_t result = 0, std::uint8_t senderType = 0) {
    return receivedPack<T>(body, true, result, senderType);
}

template <class T>
std::shared_ptr<T> receivedPush(const fnd::Data& body) {
    return receivedPack<T>(body, false);
}

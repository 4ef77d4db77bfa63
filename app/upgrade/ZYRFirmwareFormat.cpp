/*
 * Computes the container's check value with the packet frame's CRC routine.
 */
#include "app/upgrade/ZYRFirmwareFormat.h"

#include "protocol/frame/PackFrame.h"

std::uint16_t ZYRFirmwareHeaderCRC(fnd::ByteView headerBytes) {
    return packet_crc16(headerBytes.data(), headerBytes.size(), zyr::pack::kPackCRC16Seed);
}

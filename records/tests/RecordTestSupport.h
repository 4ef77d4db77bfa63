/*
 * Builds flight-record files in memory and writes them where the reader looks for them. A
 * RecordFile starts with a prefix whose trailer offset is 0, takes frames in call order, and is
 * either left open or finished by close(). Nothing reaches the disk before write(), so a test can
 * patch the bytes at any point in between.
 */
#pragma once
// What the record tests share: telemetry records, record files made by hand
// with the codec, and reading a file back.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fnd/Container.h"
#include "fnd/Data.h"
#include "fnd/Files.h"
#include "records/FlightRecordFile.h"

namespace recordtest {

inline ZYROsdStruct osd(bool motorUp, bool air, double latitudeDeg = 22.5, double longitudeDeg = 113.9,
                        std::int16_t height = 0, std::int16_t sx = 0, std::int16_t sy = 0, std::int16_t sz = 0,
                        std::uint16_t time = 0) {
    ZYROsdStruct o;
    // Clears the whole struct, since its bytes go into the frame as they are.
    std::memset(&o, 0, sizeof o);
    // Callers give degrees, while the record stores radians.
    o.latitude = latitudeDeg / kFlightRecordDegreesPerRadian;
    o.longitude = longitudeDeg / kFlightRecordDegreesPerRadian;
    o.barometerHeight = height;
    o.speedX = sx;
    o.speedY = sy;
    o.speedZ = sz;
    o.lastFlightTime = time;
    o.setIsMotorUp(motorUp);
    o.setGroundOrSky(air ? 2 : 0);
    o.droneType = 3;
    o.versionC = 4;
    return o;
}

// A record file put together frame by frame.
class RecordFile {
public:
    RecordFile() { prefix({0, kDetailInfoLength, kDetailInfoFormatVersionWriter}); }
    void prefix(const DetailFilePrefix& p) {
        // Only grows the buffer: a later call overwrites the first bytes in place and leaves the
        // frames behind them alone.
        if (bytes.size() < sizeof p) bytes.resize(sizeof p);
        std::memcpy(bytes.data(), &p, sizeof p);
    }
    void frame(std::uint8_t type, const void* payload, int length) {
        const fnd::Data f = encodeFlightRecordFrame(type, payload, length);
        raw(f.bytes(), f.size());
    }
    template <class Record>
    void frame(std::uint8_t type, const Record& r) { frame(type, &r, static_cast<int>(sizeof r)); }
    void telemetry(const ZYROsdStruct& o, std::int8_t photo = 0, std::int8_t video = 0) {
        // One point of the track is this pair of frames, 52 + 21 = 73 bytes; the tests' offsets
        // count on that.
        frame(FrameTypeOsd, o);
        CustomInfoData c{};
        c.camereShoot = photo;
        c.videoShoot = video;
        frame(FrameTypeCustomInfo, c);
    }
    void raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // Marker, pictures, crops and the trailer; the prefix points at the trailer.
    void close(DetailInfo info, const std::vector<std::vector<std::uint8_t>>& pictures = {},
               const std::vector<std::vector<std::uint8_t>>& crops = {}) {
        raw(&kMomentImageCheckSum, sizeof kMomentImageCheckSum);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            raw(pictures[i].data(), pictures[i].size());
            // The index is the slot, so the first picture fills slot 0. The lengths go into the
            // by-value copy of the trailer, not into the caller's.
            info.momentPicImageBufferLen[i] = static_cast<std::int32_t>(pictures[i].size());
        }
        for (std::size_t i = 0; i < crops.size(); ++i) {
            raw(crops[i].data(), crops[i].size());
            info.momentPicShrinkImageBufferLen[i] = static_cast<std::int32_t>(crops[i].size());
        }
        // Taken before the trailer is appended. With three telemetry pairs and no pictures it is
        // 12 + 219 + 4 = 235.
        const auto offset = static_cast<std::int64_t>(bytes.size());
        raw(&info, sizeof info);
        prefix({offset, kDetailInfoLength, kDetailInfoFormatVersionWriter});
    }
    std::string write(const std::string& detailFileName) const {
        const std::string path = flightRecordPath(detailFileName);
        fnd::files::writeAtomically(path, fnd::ByteView(bytes.data(), bytes.size()));
        return path;
    }
    std::vector<std::uint8_t> bytes;
};

// A missing file reads as an empty vector.
inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    auto d = fnd::files::readAll(path);
    if (!d) return {};
    return std::vector<std::uint8_t>(d->bytes(), d->bytes() + d->size());
}

// Copies instead of casting, because trailer fields sit at odd offsets such as 83. A read past the
// end gives zero.
template <class T>
T at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T v{};
    if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// The record files in the documents folder, by name.
inline std::vector<std::string> recordFiles() {
    std::vector<std::string> out;
    for (const auto& name : fnd::files::list(fnd::container::documentsPath()))
        if (name.rfind(kFlightRecordFilePrefix, 0) == 0) out.push_back(name);
    return out;
}

}  // namespace recordtest

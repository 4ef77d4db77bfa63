/*
 * Loads a song's waveform values into memory once and cuts stretches out of them on request.
 * Loading takes the cached property list when one exists and otherwise decodes the song; both ways
 * fill the same bytes, count and peak. A load must succeed before any stretch can be cut.
 */
#include "VEKernel/Film/FilmMusic/VEWaveformGenerator.h"

#include <algorithm>
#include <cmath>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/FilmMusic/VEWaveformXMLGenerator.h"
#include "VEKernel/Film/FilmMusic/VEWaveformXMLManager.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/PropertyList.h"

namespace {

// Ten hours of values in an XML property list stay well below this.
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr std::size_t kBytesPerValue = 2;

}  // namespace

std::shared_ptr<VEWaveformGenerator> VEWaveformGenerator::generatorWithSegment(
    const std::shared_ptr<VEMusicSegment>& segment) {
    if (!segment) return nullptr;
    return std::make_shared<VEWaveformGenerator>(segment->URL());
}

bool VEWaveformGenerator::loadWaveform() {
    const std::string path = VEWaveformXMLManager::cachePathForURL(URL_);
    // The file's existence alone picks the source: an unusable file fails the load and does not
    // fall back to decoding.
    fromFile_ = fnd::files::exists(path);
    loaded_ = fromFile_ ? loadFile(path) : decodeSong();
    // Drops what an earlier successful load left, so a failed reload shows no old values.
    if (!loaded_) {
        songData_ = fnd::Data();
        sampleCount_ = sampleMax_ = 0;
    }
    return loaded_;
}

bool VEWaveformGenerator::loadFile(const std::string& path) {
    auto damaged = [&](const char* why) {
        ZYRLog("VEWaveformGenerator: waveform file %@ unusable (%@)", fnd::printable(path), why);
        return false;
    };
    auto bytes = fnd::files::readRegularFile(path, kMaxFileBytes);
    if (!bytes) return damaged("cannot be read");
    auto root = fnd::plist::parse(bytes->view());
    if (!root || !root->isDictionary()) return damaged("no property list dictionary");
    const fnd::Value& data = (*root)["songData"];
    const fnd::Value& count = (*root)["sampleCount"];
    const fnd::Value& max = (*root)["sampleMax"];
    // Types are tested before any conversion, and the members are assigned only after the last
    // check, so a refused file changes none of them.
    if (!data.isData() || !count.isNumber() || !max.isNumber()) return damaged("keys missing or of other types");
    const std::int64_t values = count.toInt();
    // The negative test comes first because the cast would turn -1 into a huge count. Dividing the
    // size instead of doubling the count avoids overflow: 5 bytes hold 2 values, so a count of 3
    // is refused.
    if (values < 0 || std::uint64_t(values) > data.data().size() / kBytesPerValue)
        return damaged("shorter than its sample count");
    songData_ = data.data();
    sampleCount_ = values;
    sampleMax_ = max.toInt();
    return true;
}

bool VEWaveformGenerator::decodeSong() {
    fnd::Error error;
    auto asset = av::Asset::open(URL_, &error);
    if (!asset) {
        ZYRLog("VEWaveformGenerator: cannot open %@ (%@)", fnd::printable(URL_), error.message);
        return false;
    }
    auto rendering = VEWaveformXMLGenerator::linearRenderingOfAsset(asset);
    if (!rendering) return false;  // the generator logged why
    songData_ = std::move(rendering->songData);
    sampleCount_ = rendering->sampleCount;
    sampleMax_ = rendering->sampleMax.toInt();
    return true;
}

// Works in 2-byte values at 60 a second. From 1.5 s for 0.5 s, the first value is 90 and the
// length 30, so 60 bytes are taken from offset 180.
std::vector<std::int16_t> VEWaveformGenerator::samplesInTimeRange(double seconds, double duration) const {
    const double rate = VEWaveformXMLGenerator::kValuesPerSecond;
    if (!loaded_ || !std::isfinite(seconds) || !std::isfinite(duration) || seconds < 0 || duration < 0) return {};
    const double first = std::floor(rate * seconds), length = std::floor(rate * duration + 0.5);
    const std::size_t size = songData_.size();
    // Compared as doubles first: a time far beyond the data stays outside.
    if (first * kBytesPerValue >= double(size)) return {};
    const auto from = std::size_t(first) * kBytesPerValue;
    const double wanted = length * kBytesPerValue;
    const std::size_t rest = size - from;
    // The wanted length is converted to an integer only when it is below what remains, so a huge
    // duration cannot overflow the cast.
    const std::size_t bytes = wanted >= double(rest) ? rest : std::size_t(wanted);
    std::vector<std::int16_t> out(bytes / kBytesPerValue);
    const std::uint8_t* p = songData_.bytes() + from;
    // Joins the low byte and the high byte by hand, so the result depends on neither the machine's
    // byte order nor the data's alignment. An odd last byte is left out by the division above.
    for (std::size_t i = 0; i < out.size(); ++i, p += kBytesPerValue)
        out[i] = std::int16_t(std::uint16_t(p[0] | (p[1] << 8)));
    return out;
}

#pragma once
// The waveform reader: a music segment's waveform values, 60 a second as
// 16-bit integers, from its song's waveform file (the manager's name rule),
// or decoded from the song the linear way when there is no file (nothing is
// written then). Loaded once; any stretch is then cut out of the values
// without decoding. The file is outside input: damaged, of other types or
// shorter than it says, it gives no values and a log line.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fnd/Data.h"

class VEMusicSegment;

class VEWaveformGenerator {
public:
    explicit VEWaveformGenerator(std::string URL) : URL_(std::move(URL)) {}
    static std::shared_ptr<VEWaveformGenerator> generatorWithSegment(const std::shared_ptr<VEMusicSegment>& segment);

    const std::string& URL() const { return URL_; }
    // Reads the file, or the song without one; false when neither gave values.
    bool loadWaveform();
    bool isLoaded() const { return loaded_; }
    // The values came from the file (not decoded here).
    bool fromFile() const { return fromFile_; }
    std::int64_t sampleCount() const { return sampleCount_; }
    std::int64_t sampleMax() const { return sampleMax_; }

    // From `seconds` lasting `duration`: the bytes from 2 × ⌊60 t⌋ for
    // 2 × ⌊60 d + 0.5⌋, cut at the data's end, as values. Empty before a
    // load, for a negative or non-finite time or length, or past the end.
    std::vector<std::int16_t> samplesInTimeRange(double seconds, double duration) const;

private:
    bool loadFile(const std::string& path);
    bool decodeSong();

    std::string URL_;
    fnd::Data songData_;
    std::int64_t sampleCount_ = 0, sampleMax_ = 0;
    bool loaded_ = false, fromFile_ = false;
};

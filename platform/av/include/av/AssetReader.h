#pragma once
// Reading an asset's sound as linear PCM: a reader on an asset with one
// output, either one sound track or the mix of several (each decoded,
// resampled to the first track's rate and channel count, summed and
// clipped), handed out in bounded blocks of interleaved 16-bit
// little-endian frames. Files from anywhere may come in: a damaged one ends
// the reading with the status "failed" and an error, never an exception;
// nothing holds more than a few blocks of sound at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "av/Asset.h"
#include "av/Time.h"
#include "fnd/Error.h"

namespace av {

inline constexpr std::uint32_t kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'

// What a sound track's samples are: rate, channels, and for PCM the bits.
struct AudioStreamBasicDescription {
    double sampleRate = 0;
    std::uint32_t formatID = 0;  // kAudioFormatLinearPCM for PCM, else the codec's own number
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;  // 0 for compressed sound
};

// One format description of a track; a sound track's has a basic description.
struct FormatDescription {
    MediaType mediaType = MediaType::Audio;
    std::optional<AudioStreamBasicDescription> basic;
    // None for a picture track or a sound the file does not describe.
    const AudioStreamBasicDescription* streamBasicDescription() const { return basic ? &*basic : nullptr; }
};

// The track's format descriptions, read from its file (one per track here;
// none when the file cannot be read any more).
std::vector<FormatDescription> formatDescriptions(const AssetTrack& track);

// The only output the readers make: 16-bit signed little-endian integers,
// interleaved. Other settings are refused by `canAddOutput`.
struct AudioOutputSettings {
    std::uint32_t formatID = kAudioFormatLinearPCM;
    int linearPCMBitDepth = 16;
    bool linearPCMIsBigEndian = false;
    bool linearPCMIsFloat = false;
    bool linearPCMIsNonInterleaved = false;
    bool isSupported() const;
};

// A block of frames: channels × frameCount interleaved samples.
struct SampleBuffer {
    std::vector<std::int16_t> samples;
    std::size_t frameCount = 0;
    int channels = 0;
    int sampleRate = 0;
    Time presentationTime;  // of the first frame, from the sound's start
};

enum class AssetReaderStatus { Unknown, Reading, Completed, Failed, Cancelled };

class AssetReader;

class AssetReaderOutput {
public:
    // Frames in a full block.
    static constexpr std::size_t kFramesPerBuffer = 4096;

    virtual ~AssetReaderOutput();
    AssetReaderOutput(const AssetReaderOutput&) = delete;
    AssetReaderOutput& operator=(const AssetReaderOutput&) = delete;

    const AudioOutputSettings& outputSettings() const { return settings_; }
    const std::vector<AssetTrack>& tracks() const { return tracks_; }
    // The next block while the reader reads; none at the end (the status
    // turns "completed"), on a failure ("failed", with the error), after a
    // cancel, or before `startReading`.
    std::optional<SampleBuffer> copyNextSampleBuffer();

protected:
    AssetReaderOutput(std::vector<AssetTrack> tracks, const AudioOutputSettings& settings);

private:
    friend class AssetReader;
    struct Engine;
    struct Shared;

    std::vector<AssetTrack> tracks_;
    AudioOutputSettings settings_;
    std::shared_ptr<Shared> shared_;  // the reader's status, set when added
    std::unique_ptr<Engine> engine_;  // made by startReading
};

// One sound track, at its own rate and channel count.
class AssetReaderTrackOutput final : public AssetReaderOutput {
public:
    static std::shared_ptr<AssetReaderTrackOutput> make(const AssetTrack& track, const AudioOutputSettings& settings = {});

private:
    using AssetReaderOutput::AssetReaderOutput;
};

// The sum of several sound tracks at the first one's rate and channel count,
// clipped; as long as the longest.
class AssetReaderAudioMixOutput final : public AssetReaderOutput {
public:
    static std::shared_ptr<AssetReaderAudioMixOutput> make(std::vector<AssetTrack> audioTracks,
                                                           const AudioOutputSettings& settings = {});

private:
    using AssetReaderOutput::AssetReaderOutput;
};

class AssetReader {
public:
    // None, with `error`, without an asset.
    static std::shared_ptr<AssetReader> make(std::shared_ptr<const Asset> asset, fnd::Error* error = nullptr);
    ~AssetReader();
    AssetReader(const AssetReader&) = delete;
    AssetReader& operator=(const AssetReader&) = delete;

    const std::shared_ptr<const Asset>& asset() const { return asset_; }
    // One output per reader, added before reading, with supported settings
    // and tracks of this asset.
    bool canAddOutput(const std::shared_ptr<AssetReaderOutput>& output) const;
    void addOutput(std::shared_ptr<AssetReaderOutput> output);
    // Opens the tracks' decoders; false with the status "failed" and the
    // error when one cannot be opened (or there is no output).
    bool startReading();
    // Any thread: the output hands out nothing more.
    void cancelReading();
    AssetReaderStatus status() const;
    // Set with the status "failed".
    std::optional<fnd::Error> error() const;

private:
    explicit AssetReader(std::shared_ptr<const Asset> asset);
    std::shared_ptr<const Asset> asset_;
    std::shared_ptr<AssetReaderOutput> output_;
    std::shared_ptr<AssetReaderOutput::Shared> shared_;
};

}  // namespace av

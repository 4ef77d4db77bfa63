#pragma once
// Writes a player item's movie to a file: the video composed frame by frame
// through the composition's compositor (or the first video track as it is),
// encoded with libx264 by the preset; the sound mixed and encoded as AAC at
// 128 kb/s; a QuickTime file (also for ".mp4" names), the index at the
// front when optimised for network use. Decoding, composing and encoding run
// on threads of their own with bounded queues. A failed or cancelled export
// leaves no file.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "av/PlayerItem.h"
#include "fnd/Error.h"

namespace av {

inline constexpr const char* AVAssetExportPresetMediumQuality = "AVAssetExportPresetMediumQuality";  // fits 1280×720
inline constexpr const char* AVAssetExportPreset1280x720 = "AVAssetExportPreset1280x720";
inline constexpr const char* AVAssetExportPreset1920x1080 = "AVAssetExportPreset1920x1080";
inline constexpr const char* AVFileTypeQuickTimeMovie = "com.apple.quicktime-movie";

// What a preset encodes with: the box the picture fits in, and libx264's
// settings (threads 0: libx264 chooses); AAC at 128 kb/s for every preset.
struct ExportPresetSettings {
    int maxWidth = 0, maxHeight = 0;
    int crf = 0;
    std::string x264Preset;
    int threads = 0;
};

enum class AssetExportSessionStatus { Unknown = 0, Waiting = 1, Exporting = 2, Completed = 3, Failed = 4, Cancelled = 5 };

class AssetExportSession {
public:
    // None for an unknown preset.
    static std::shared_ptr<AssetExportSession> make(std::shared_ptr<const MutableComposition> asset,
                                                    const std::string& presetName);
    virtual ~AssetExportSession() = default;
    // The size a preset encodes `renderSize` at: fitted within the preset's
    // box keeping the aspect (never enlarged), even in both directions; zero
    // for an unknown preset.
    static Size outputSizeForPreset(const std::string& presetName, const Size& renderSize);
    // False for an unknown preset (the benchmark runs the same settings elsewhere).
    static bool settingsForPreset(const std::string& presetName, ExportPresetSettings* settings);

    virtual void setVideoComposition(std::shared_ptr<const MutableVideoComposition> composition) = 0;
    virtual void setAudioMix(std::shared_ptr<const AudioMix> mix) = 0;
    virtual void setOutputURL(const std::string& pathOrFileURL) = 0;
    virtual void setOutputFileType(const std::string& type) = 0;
    virtual void setShouldOptimizeForNetworkUse(bool optimize) = 0;

    // Starts; `completion` runs once, on a worker thread, when it has ended
    // (completed, failed or cancelled).
    virtual void exportAsynchronously(std::function<void()> completion) = 0;
    virtual AssetExportSessionStatus status() const = 0;
    // 0 … 1, the share of the composition's duration written.
    virtual float progress() const = 0;
    // Set when failed ("No space left on device" for a full disk).
    virtual fnd::Error error() const = 0;
    // Stops within one frame; the status becomes Cancelled and no file stays.
    virtual void cancelExport() = 0;
};

}  // namespace av

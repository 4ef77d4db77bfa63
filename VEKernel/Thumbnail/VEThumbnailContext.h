#pragma once
// The timeline thumbnail machine: eleven states run one short step at a
// time on background queues. The passes make a sample strip of every
// library video and write the full row of thumbnails of each; a mission
// (the kernel's urgent request) takes over at the next step boundary, loads
// the thumbnails of the asked assets into the cache the video displayers
// read, and hands back to the interrupted pass.
//
// Threads: the kernel calls from its thread, the steps from theirs, the
// displayers from the display path. Two locks guard what they share: the
// mission lock (the requests, the two channels, the cancel flag, the
// collecting fields and the current state) and the cache lock (the cache,
// the display book and the waiting index paths). Nothing is called out
// while either is held. The other working fields are the running step's
// alone (one step runs at a time). Keep the context alive until it is idle.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VEKernel/Thumbnail/IVEThumbnailExporting.h"
#include "VEKernel/Thumbnail/VEALAssetParameters.h"
#include "VEKernel/Thumbnail/VEThumbState.h"
#include "VEKernel/Thumbnail/VEThumbnailParameters.h"
#include "ui/IndexPath.h"

namespace av { class AssetImageGenerator; }
namespace photos { class Library; struct Asset; }
namespace ui { class Image; class ImageContext; }

// A collected row still to be written to files, with where it goes.
struct VEThumbnailStoreRow {
    std::string UUID;
    std::string folder;  // Documents/"videos_full_thumbnail"/<UUID>
    std::vector<VEThumbnailParametersPtr> items;
};

// The mission's fields; only under the mission lock (`withMission`).
struct VEThumbnailMission {
    std::vector<std::string> requestURLs;  // not yet taken, in order
    int countOfRemainingRequest = 0;
    IVEThumbStatePtr channelOfInterrupt;
    IVEThumbStatePtr channelOfRestore;
    bool immediateRestore = false;
    // A mission is under way (or was cancelled): its restore state, even
    // none, is kept by the next one.
    bool underWay = false;
    // The asset being collected.
    std::string cacheURL;  // its folder
    std::string UUIDOfCache;
    std::vector<VEThumbnailParametersPtr> arrayOfCache;
    std::shared_ptr<av::AssetImageGenerator> cacheGenerator;
    int indexOfCache = 0, countOfCache = 0, indexOfStore = 0;
    double cacheStepSeconds = 0;
    // Counts missions: a step that read the fields of an earlier one drops
    // what it made instead of writing it back.
    std::uint64_t generation = 0;
    // The state current (none: stopped).
    IVEThumbStatePtr currentState;
};

class VEThumbnailContext : public std::enable_shared_from_this<VEThumbnailContext> {
public:
    enum class Slot {
        Prepare, SampleEnumerate, SampleCompose, FullEnumerate, FullRead, Judge,
        AppendToCache, WriteFile, CopyVideoThumbnail, CopyPhotoThumbnail, ConvertPhoto,
    };
    static constexpr int kSlotCount = 11;
    // A state for a slot in place of the real one (tests); none: the real one.
    using StateFactory =
        std::function<std::shared_ptr<VEThumbState>(Slot, const std::shared_ptr<VEThumbnailContext>&)>;

    struct Options {
        std::shared_ptr<photos::Library> library;  // none: the shared library
        std::string documentsDirectory;            // empty: the container's
        StateFactory stateFactory;
    };

    static constexpr const char* kSampleFolderName = "videos_sample_thumbnail";
    static constexpr const char* kFullFolderName = "videos_full_thumbnail";
    static constexpr const char* kFullCompleteFolderName = "videos_full_complete";
    static constexpr const char* kPhotoFolderName = "videos_from_photos";
    static constexpr double kJPEGQuality = 0.0;
    static constexpr float kScaleFactor = 5.0f;

    // The states in their order, the prepare state current, nothing started,
    // no folder created.
    static std::shared_ptr<VEThumbnailContext> make(Options options = {});
    ~VEThumbnailContext();
    VEThumbnailContext(const VEThumbnailContext&) = delete;
    VEThumbnailContext& operator=(const VEThumbnailContext&) = delete;

    // ---- The kernel's calls.
    // Set before `startMission`, in this order.
    void setRequireThumbH(float v) { requireThumbH_ = v; }
    float requireThumbH() const { return requireThumbH_; }
    void setRequireTotalW(float v) { requireTotalW_ = v; }
    float requireTotalW() const { return requireTotalW_; }
    void setRequireScale(float v) { requireScale_ = v; }
    float requireScale() const { return requireScale_; }
    float scaleFactor() const { return kScaleFactor; }
    // Starts the current state (nothing when it executes; after the passes
    // have ended only `costDate` changes).
    void startMission();
    void startHighestMissionWithURLs(const std::vector<std::string>& URLs);
    void cancelHighestMission();
    float prepareComplete() const { return prepareComplete_; }
    void setPrepareComplete(float v) { prepareComplete_ = v; }
    int countOfRemainingRequest() const;
    void setDelegateOfSample(const std::shared_ptr<IVEThumbnailExporting>& observer);
    std::shared_ptr<IVEThumbnailExporting> delegateOfSample() const;
    void appendIndexPath(const ui::IndexPath& indexPath, const std::string& UUID);
    void removeIndexPathWithUUID(const std::string& UUID);
    // Empties the cache and the display book.
    void cleanup();

    // ---- The machine.
    // Stops the current state, makes `state` current and starts it (none
    // stops the machine, unless a mission asked in the meantime: then the
    // judge runs).
    void changeState(const IVEThumbStatePtr& state);
    IVEThumbStatePtr currentState() const;
    // Seconds (monotonic) when the passes were last started.
    double costDate() const { return costDate_; }
    double secondsSinceCostDate() const;
    // No state current, no step executing and none handing over (tests).
    bool isIdle() const;

    std::shared_ptr<VEThumbState> state(Slot slot) const { return states_[static_cast<int>(slot)]; }
    std::shared_ptr<VEThumbState> prepareState() const { return state(Slot::Prepare); }
    std::shared_ptr<VEThumbState> stateOfSampleEnumerate() const { return state(Slot::SampleEnumerate); }
    std::shared_ptr<VEThumbState> stateOfSampleCompose() const { return state(Slot::SampleCompose); }
    std::shared_ptr<VEThumbState> stateOfFullEnumerate() const { return state(Slot::FullEnumerate); }
    std::shared_ptr<VEThumbState> stateOfFullRead() const { return state(Slot::FullRead); }
    std::shared_ptr<VEThumbState> stateOfJudge() const { return state(Slot::Judge); }
    std::shared_ptr<VEThumbState> stateOfAppendToCache() const { return state(Slot::AppendToCache); }
    std::shared_ptr<VEThumbState> stateOfWriteFile() const { return state(Slot::WriteFile); }
    std::shared_ptr<VEThumbState> stateOfCopyVideoThumbnail() const { return state(Slot::CopyVideoThumbnail); }
    std::shared_ptr<VEThumbState> stateOfCopyPhotoThumbnail() const { return state(Slot::CopyPhotoThumbnail); }
    std::shared_ptr<VEThumbState> stateOfConvertPhoto() const { return state(Slot::ConvertPhoto); }

    // Runs `f(mission)` under the mission lock and returns what it returns.
    // `f` must not call out (no state, observer or library).
    template <class F>
    auto withMission(F&& f) const -> decltype(f(std::declval<VEThumbnailMission&>())) {
        std::lock_guard lock(missionMutex_);
        return f(mission_);
    }

    // ---- Folders (paths; none created here).
    const std::string& sampleThumbnailDirectory() const { return sampleThumbnailDirectory_; }
    const std::string& fullDirectory() const { return fullDirectory_; }
    const std::string& fullCompleteDirectory() const { return fullCompleteDirectory_; }
    const std::string& photoDirectory() const { return photoDirectory_; }
    const std::shared_ptr<photos::Library>& library() const { return library_; }

    // ---- Assets and pictures.
    // The asset's record; none for a video without a video track (or one
    // whose file cannot be read).
    VEALAssetParametersPtr generatePropertyWithAsset(const photos::Asset& asset) const;
    // The record's image generator: its `increaseSize` as the maximum, the
    // preferred transform applied; none when the file cannot be opened.
    std::shared_ptr<av::AssetImageGenerator> generatorForProperty(const VEALAssetParameters& property) const;
    // Upright from a library orientation (0-7; anything else is taken as 0, logged).
    std::shared_ptr<ui::Image> fixImageOrientation(const ui::Image& image, int orientation) const;
    // Writes JPEG bytes atomically; false (logged with the reason) when the write failed.
    static bool writeJPEG(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // "prepare state 任务完成." and the observer's `didInitial`.
    void didPrepare();
    void showProgress(int loaded, int total);

    // ---- The cache and the display book (cache lock).
    std::optional<VEThumbnailCacheEntry> cacheEntryForUUID(const std::string& UUID) const;
    bool hasCacheEntryForUUID(const std::string& UUID) const;
    void setCacheEntry(const std::string& UUID, VEThumbnailCacheEntry entry);
    std::map<std::string, VEThumbnailCacheEntry> cacheThumbnails() const;
    // A photo's entry counts one.
    std::size_t countOfCacheThumbnials() const;
    void setKey(const std::string& key, const std::string& sectionUUID);
    bool indexOfDisplayForUUID(const std::string& sectionUUID, const std::string& key) const;
    // Removes and returns the keys below `start` or above `end`; empty (and
    // nothing created) for a section without keys.
    std::vector<std::string> deleteFromStart(int start, int end, const std::string& sectionUUID);
    // Returns and forgets all of the section's keys; its empty book stays.
    std::vector<std::string> removeAllKeysForUUID(const std::string& sectionUUID);
    // The section's keys; none when it has no book.
    std::optional<std::set<std::string>> keysForUUID(const std::string& sectionUUID) const;
    std::optional<ui::IndexPath> indexPathForUUID(const std::string& UUID) const;
    // Removes and returns the waiting index path.
    std::optional<ui::IndexPath> takeIndexPathForUUID(const std::string& UUID);

    // ---- The running step's fields (one step at a time; nobody else).
    // The catalogue: asset URL → record, the videos not known to be complete.
    std::map<std::string, VEALAssetParametersPtr> allProperties;
    std::vector<VEALAssetParametersPtr> sortedProperties;  // newest first; the sample pass's
    int indexOfProperties = 0, countOfProperties = 0;
    // The sample pass.
    VEALAssetParametersPtr sampleProperty;
    std::string sampleURL;
    std::shared_ptr<av::AssetImageGenerator> sampleGenerator;
    int sampleThumbCount = 0, sampleThumbIndex = 0;
    double sampleStepSeconds = 0, sampleOffset = 0;
    std::unique_ptr<ui::ImageContext> cgContext;  // the strip's bitmap (pixels, scale 1)
    // The full pass.
    VEALAssetParametersPtr fullProperty;
    std::string fullURL;
    std::shared_ptr<av::AssetImageGenerator> fullGenerator;
    int indexOfFull = 0, countOfFull = 0;
    double fullStepSeconds = 0;
    // A slot of the current video got no file: the video is not marked
    // complete, so a later pass makes it again.
    bool fullSlotMissing = false;
    // The rows collected by a mission still to be written, oldest first.
    std::vector<VEThumbnailStoreRow> arrayOfCacheForStore;
    // The photo being converted.
    VEALAssetParametersPtr photoProperty;
    std::string photoURL;  // its ".mov"
    std::shared_ptr<photos::Asset> photoAsset;

private:
    explicit VEThumbnailContext(Options options);
    void makeStates(const StateFactory& factory);

    std::shared_ptr<photos::Library> library_;
    std::string sampleThumbnailDirectory_, fullDirectory_, fullCompleteDirectory_, photoDirectory_;
    std::atomic<float> requireThumbH_{0}, requireTotalW_{0}, requireScale_{0};
    std::atomic<float> prepareComplete_{0};
    std::atomic<double> costDate_{0};
    std::vector<std::shared_ptr<VEThumbState>> states_;

    mutable std::mutex missionMutex_;
    mutable VEThumbnailMission mission_;  // mutable: `withMission` is the one way in
    // A step runs or hands over (under the mission lock). Only a machine at
    // rest is started from outside, so no second step ever runs beside the
    // chain's own.
    bool running_ = false;

    mutable std::mutex cacheMutex_;
    std::map<std::string, VEThumbnailCacheEntry> cacheThumbnails_;
    std::map<std::string, std::set<std::string>> indexesOfDisplay_;
    std::map<std::string, ui::IndexPath> displayOfSample_;

    mutable std::mutex delegateMutex_;
    std::weak_ptr<IVEThumbnailExporting> delegateOfSample_;

};

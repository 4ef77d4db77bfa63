#pragma once
// Keeps the waveform cache directory (<container>/Library/Caches/Waveform)
// in step with the songs in use: one generator operation per song without a
// cache file, run one at a time on a queue of its own, and a start-up
// clean-up deleting the cache files whose song is gone.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dispatch/OperationQueue.h"

class VEMusicSegment;

class VEWaveformXMLManager {
public:
    VEWaveformXMLManager();
    // Cancels what waits; the running operation finishes first.
    ~VEWaveformXMLManager() = default;
    VEWaveformXMLManager(const VEWaveformXMLManager&) = delete;
    VEWaveformXMLManager& operator=(const VEWaveformXMLManager&) = delete;

    // Queues a generator for each segment whose song has no cache file and
    // none pending; a song that cannot be opened is logged and skipped.
    void chechAndUpdateXMLFilesWithSegment(const std::vector<std::shared_ptr<VEMusicSegment>>& segments);
    // Cancels the queued generators, empties the pending list and queues the
    // clean-up: a cache file goes when its song's file is not found (-43),
    // any other answer keeps it.
    void checkAndDeleteXMLFileThatWithoutSource();

    // "<container>/Library/Caches/Waveform".
    static std::string waveformDirectory();
    // The song's URL text + ".plist", every "/" turned into "_". Not
    // reversible: the clean-up turns every "_" back into "/", so a song URL
    // holding "_" reads as another song (gone, so its cache file is deleted).
    static std::string cacheFileNameForURL(const std::string& URL);
    static std::string cachePathForURL(const std::string& URL);

    dispatch::OperationQueue& XMLGeneratorQueue() { return *XMLGeneratorQueue_; }
    // The URL texts whose generator is queued or running.
    std::vector<std::string> MusicURLGenerotingArray() const;

private:
    struct Pending {
        mutable std::mutex lock;
        // URL text and the request's number: a generator still running when
        // the clean-up emptied the list takes away only its own entry.
        std::vector<std::pair<std::string, std::uint64_t>> entries;
        std::uint64_t nextRequest = 0;
    };
    // Shared with the operations' completion blocks, which run on the queue.
    std::shared_ptr<Pending> pending_;
    // Last: destroyed first, so no operation outlives what it uses.
    std::unique_ptr<dispatch::OperationQueue> XMLGeneratorQueue_;
};

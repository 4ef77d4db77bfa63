/*
 * Keeps the waveform cache in step with the songs: it queues a generator for each song that lacks
 * a file and sweeps out files whose song is not found. File work runs as operations on one queue.
 * A list of pending URLs, shared with the completion blocks and guarded by its own lock, keeps a
 * song from being queued again while its generator is outstanding.
 */
#include "VEKernel/Film/FilmMusic/VEWaveformXMLManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/FilmMusic/VEWaveformXMLGenerator.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "fnd/Container.h"
#include "fnd/Format.h"

VEWaveformXMLManager::VEWaveformXMLManager()
    : pending_(std::make_shared<Pending>()),
      XMLGeneratorQueue_(std::make_unique<dispatch::OperationQueue>("VEWaveformXMLManager.XMLGeneratorQueue")) {
    pending_->entries.reserve(1);
}

std::string VEWaveformXMLManager::waveformDirectory() { return fnd::container::cachesPath() + "/Waveform"; }

// A slash would split the name into folders, so "a/b.mp3" becomes "a_b.mp3.plist".
std::string VEWaveformXMLManager::cacheFileNameForURL(const std::string& URL) {
    std::string name = fnd::format("%@%@", URL, ".plist");
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::string VEWaveformXMLManager::cachePathForURL(const std::string& URL) {
    return fnd::format("%@/%@", waveformDirectory(), cacheFileNameForURL(URL));
}

// Returns a snapshot taken under the lock; completion blocks may shorten the real list right
// after.
std::vector<std::string> VEWaveformXMLManager::MusicURLGenerotingArray() const {
    std::lock_guard<std::mutex> hold(pending_->lock);
    std::vector<std::string> out;
    for (const auto& entry : pending_->entries) out.push_back(entry.first);
    return out;
}

void VEWaveformXMLManager::chechAndUpdateXMLFilesWithSegment(const std::vector<std::shared_ptr<VEMusicSegment>>& segments) {
    for (const auto& segment : segments) {
        if (!segment) continue;
        const std::string URL = segment->URL();
        std::error_code ec;
        // A cached file settles the matter before the song is opened. The error code form keeps a
        // file system error from throwing.
        if (std::filesystem::exists(cachePathForURL(URL), ec)) continue;
        {
            std::lock_guard<std::mutex> hold(pending_->lock);
            // Two segments cut from one song share its URL, so the second is passed over while the
            // first one's request is pending.
            if (std::any_of(pending_->entries.begin(), pending_->entries.end(),
                            [&](const auto& entry) { return entry.first == URL; }))
                continue;
        }
        fnd::Error error;
        auto asset = av::Asset::open(URL, &error);
        if (!asset) {
            ZYRLog("VEWaveformXMLManager: create asset failed for %@ (%@)", fnd::printable(URL), error.message);
            continue;
        }
        auto generator = std::make_shared<VEWaveformXMLGenerator>(std::move(asset), URL);
        std::uint64_t request = 0;
        {
            std::lock_guard<std::mutex> hold(pending_->lock);
            request = ++pending_->nextRequest;
            // Entered before the operation is queued, so the completion block cannot run ahead of
            // its own entry.
            pending_->entries.emplace_back(URL, request);
        }
        // Holds neither the generator (its own block) nor the manager.
        std::weak_ptr<Pending> weakPending = pending_;
        // Runs after the main step whether or not a file was written, so a song that failed can be
        // queued again at a later check. Matching by request number rather than URL spares a newer
        // entry for the same song.
        generator->setCompletionBlock([weakPending, request] {
            auto pending = weakPending.lock();
            if (!pending) return;
            std::lock_guard<std::mutex> hold(pending->lock);
            std::erase_if(pending->entries, [&](const auto& entry) { return entry.second == request; });
        });
        XMLGeneratorQueue_->addOperation([generator] { generator->start(); });
    }
}

void VEWaveformXMLManager::checkAndDeleteXMLFileThatWithoutSource() {
    XMLGeneratorQueue_->cancelAllOperations();
    {
        std::lock_guard<std::mutex> hold(pending_->lock);
        // A cancelled generator that never starts does not run its completion block, so its entry
        // would stay and keep the song from being queued again. One already running finds its
        // number gone and removes nothing.
        pending_->entries.clear();
    }
    const std::string directory = waveformDirectory();
    // Captures the folder by value and not the manager, so the sweep does not depend on the
    // manager's lifetime.
    XMLGeneratorQueue_->addOperation([directory] {
        namespace fs = std::filesystem;
        std::error_code ec;
        std::vector<fs::path> gone;
        // With the error code forms a missing or unreadable folder ends the walk instead of
        // throwing.
        for (auto it = fs::recursive_directory_iterator(directory, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const fs::path& entry = it->path();
            if (entry.extension() != ".plist") continue;
            std::string URL = entry.stem().string();
            std::replace(URL.begin(), URL.end(), '_', '/');
            fnd::Error error;
            // Only a file-not-found error marks an entry for removal; a song that fails to open
            // for another reason keeps its waveform.
            if (!av::Asset::open(URL, &error) && error.code == av::kErrorFileNotFound) gone.push_back(entry);
        }
        // Removal waits until the walk is over, so the folder does not change under the iterator.
        // A file that cannot be removed does not stop the rest.
        for (const auto& entry : gone) {
            ZYRLog("delete music plist file");
            std::error_code ignored;
            fs::remove(entry, ignored);
        }
    });
}

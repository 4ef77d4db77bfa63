/*
 * Resolves photo-library URLs to assets and reads pictures from them for the image cache. A
 * look-up turns the library's callback into a blocking call with a mutex, a condition and a
 * deadline; the asset it returns carries a handle that the later picture request reads back. A
 * background pass fills the source's asset table from the saved photos. The shared manager joins
 * cache, source and library on first use, then starts that pass.
 */
#include "media/ZYRAlbumImageSource.h"

#include <condition_variable>
#include <mutex>

#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Singleton.h"
#include "photos/PhotoLibrary.h"
#include "ui/Image.h"

namespace {

// The library's answer, shared with its queue: it may come after the wait
// has given up, so it outlives the waiter.
struct ZYRAlbumLookup {
    std::mutex mutex;
    std::condition_variable answered;
    // Kept apart from the asset, because an answer without one (unknown URL or error) must also
    // end the wait.
    bool done = false;
    std::optional<photos::Asset> asset;
};

imagecache::AssetLibrary::Asset cacheAsset(const photos::Asset& asset) {
    // The handle holds a copy of the photos::Asset. picture() casts it back without a check, so
    // the two types must change together.
    return {asset.url, asset.orientation, std::make_shared<photos::Asset>(asset)};
}

// The registry keys its entries by type: a holder of our own, so that no
// other image manager of the application can take the slot.
struct ZYRAlbumImagesHolder {
    std::shared_ptr<imagecache::ImageManager> manager;
};

}  // namespace

ZYRAlbumImageSource::ZYRAlbumImageSource(std::shared_ptr<photos::Library> library, double lookupTimeoutSeconds)
    : library_(std::move(library)), timeout_(lookupTimeoutSeconds) {}

std::optional<imagecache::AssetLibrary::Asset> ZYRAlbumImageSource::assetForURL(const std::string& url) {
    if (!library_) return std::nullopt;
    auto lookup = std::make_shared<ZYRAlbumLookup>();
    library_->assetForURL(url, [lookup](const std::optional<photos::Asset>& asset, const fnd::OptionalError&) {
        // The asset and the flag change under one lock, so the waiter cannot see the flag without
        // its asset.
        std::lock_guard lock(lookup->mutex);
        lookup->asset = asset;
        lookup->done = true;
        lookup->answered.notify_all();
    });
    auto& clock = fnd::Clock::current();
    // A fixed end time, so early wake-ups don't extend the wait: woken after 4 s of 10, it waits
    // at most 6 more.
    const fnd::Micros deadline = clock.now() + fnd::secondsToMicros(timeout_);
    // Locked only after the request: a callback run at once on this thread takes the same mutex.
    std::unique_lock lock(lookup->mutex);
    while (!lookup->done) {
        if (clock.now() >= deadline) {
            fnd::consoleLog("ZYRAlbumImageSource: the photo library did not answer for %@ in %@ s", url, timeout_);
            return std::nullopt;
        }
        clock.waitUntil(lock, lookup->answered, deadline);
    }
    if (!lookup->asset) return std::nullopt;
    return cacheAsset(*lookup->asset);
}

ui::ImagePtr ZYRAlbumImageSource::picture(const Asset& asset, imagecache::LocalAssetSize size) {
    auto found = std::static_pointer_cast<const photos::Asset>(asset.handle);
    if (!library_ || !found) return nullptr;
    switch (size) {
    case imagecache::LocalAssetSize::AspectRatioThumbnail: return library_->aspectRatioThumbnail(*found);
    case imagecache::LocalAssetSize::SquareThumbnail: return library_->thumbnail(*found);
    case imagecache::LocalAssetSize::FullScreen: return library_->fullScreenImage(*found);
    case imagecache::LocalAssetSize::FullResolution: return library_->fullResolutionImage(*found);
    }
    return nullptr;
}

void ZYRAlbumImageSource::warmAssetTable(const std::shared_ptr<photos::Library>& library,
                                         const std::shared_ptr<imagecache::LocalAssetSource>& source,
                                         imagecache::ImageCache& cache) {
    // The status is read here and again on the queue, since it may change before the job runs.
    if (!library || !source || library->authorizationStatus() == photos::NotDetermined) return;
    // Weak, so that the queued pass doesn't keep the source alive; once the source is gone, the
    // next asset stops the enumeration.
    std::weak_ptr<imagecache::LocalAssetSource> weakSource = source;
    cache.ioQueue()->async([library, weakSource] {
        // Refused access fails the enumeration; a failure is ignored.
        if (library->authorizationStatus() != photos::Authorized) return;
        const auto saved = library->groups(photos::kGroupSavedPhotos, photos::AssetFilter::Photos);
        if (saved.empty()) return;
        library->enumerateAssets(saved.front(), photos::kEnumerationConcurrent,
                                 [&weakSource](const photos::Asset* asset, std::size_t, bool* stop) {
                                     auto table = weakSource.lock();
                                     if (!table) {
                                         *stop = true;
                                         return;
                                     }
                                     // The asset pointer may be null, so it is tested before its
                                     // type.
                                     if (asset && asset->type == photos::AssetType::Photo)
                                         table->rememberAsset(cacheAsset(*asset));
                                 });
    });
}

std::shared_ptr<imagecache::ImageManager> ZYRAlbumImages::sharedManager() {
    auto holder = fnd::SingletonRegistry::instance().getWith<ZYRAlbumImagesHolder>([] {
        auto made = std::make_shared<ZYRAlbumImagesHolder>();
        auto library = photos::Library::shared();
        auto cache = std::make_shared<imagecache::ImageCache>();
        made->manager = std::make_shared<imagecache::ImageManager>(cache);
        auto source = std::make_shared<imagecache::LocalAssetSource>(std::make_shared<ZYRAlbumImageSource>(library));
        // The manager takes the same source whose table is warmed next, so remembered assets serve
        // its requests.
        made->manager->addSource(source);
        ZYRAlbumImageSource::warmAssetTable(library, source, *cache);
        return made;
    });
    return holder->manager;
}

#pragma once
// Photo-library pictures for the image cache: "assets-library" URLs are read
// from the phone's library at the size the load options choose and kept in
// the memory cache. The look-up of an unknown URL waits at most
// kLookupTimeoutSeconds for the library, so a library that never answers
// cannot stop every picture behind it.

#include <memory>
#include <string>

#include "imagecache/ImageCache.h"

namespace photos {
class Library;
}

class ZYRAlbumImageSource : public imagecache::AssetLibrary {
public:
    static constexpr double kLookupTimeoutSeconds = 10;

    explicit ZYRAlbumImageSource(std::shared_ptr<photos::Library> library, double lookupTimeoutSeconds = kLookupTimeoutSeconds);

    // Blocking (the cache's I/O queue): the asset, or none when unknown or
    // when the library did not answer in time.
    std::optional<Asset> assetForURL(const std::string& url) override;
    ui::ImagePtr picture(const Asset& asset, imagecache::LocalAssetSize size) override;

    // Fills the source's asset table on the cache's I/O queue with the
    // photos of the saved-photos group, unless the library's authorisation
    // was never asked for.
    static void warmAssetTable(const std::shared_ptr<photos::Library>& library,
                               const std::shared_ptr<imagecache::LocalAssetSource>& source,
                               imagecache::ImageCache& cache);

private:
    std::shared_ptr<photos::Library> library_;
    double timeout_;
};

namespace ZYRAlbumImages {
// The application's image manager: the image cache with the photo library
// as a source (made on first use, reset with the singletons). Main thread.
std::shared_ptr<imagecache::ImageManager> sharedManager();
}  // namespace ZYRAlbumImages

#pragma once
// Saves films into named albums of the photo library (the live video's
// converter into "ZYR Import", the editor's exports), finding the album by
// its exact name or creating it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Error.h"

namespace photos {
class Library;
struct Album;
}

// The two error domains of the album writers (ZYRAlbumHandler too).
inline constexpr const char* ZYRAlbumErrorDomain = "ZYRAlbumErrorDomain";
inline constexpr const char* ZYRAlbumCreateErrorDomain = "ZYRAlbumCreateErrorDomain";

class ZYRAlbumTransfer {
public:
    // Codes of ZYRAlbumTransfer's own errors.
    static constexpr std::int64_t kErrorNoFile = 1;             // ZYRAlbumErrorDomain
    static constexpr std::int64_t kErrorIncompatible = 2;       // ZYRAlbumErrorDomain
    static constexpr std::int64_t kErrorAlbumNotFound = 3;      // ZYRAlbumCreateErrorDomain
    static constexpr std::int64_t kErrorNothingWritten = 4;     // ZYRAlbumErrorDomain

    // (result: the saved asset's URL, empty on failure; error)
    using Completion = std::function<void(const std::string& result, const fnd::OptionalError& error)>;
    // (the album, or none with an error)
    using AlbumCompletion = std::function<void(const std::optional<photos::Album>& album, const fnd::OptionalError& error)>;

    // Saves the movie file into the library and adds the new asset to the
    // album of that name, creating the album when missing. A missing file
    // (code 1) or a video the library cannot take (code 2) is refused before
    // anything is written. The completion runs once, on the main queue: the
    // asset URL and no error, or no result and an error.
    static void writeVideo(const std::string& path, const std::string& album, Completion completion);

    // The first album the library lists whose name is exactly `name` (case
    // counts), as both album writers look for it.
    static std::optional<photos::Album> albumNamedExactly(const photos::Library& library, const std::string& name);

    // Finds the album by its exact name or creates it; an album created but
    // not found afterwards completes with `notFoundCode` in
    // ZYRAlbumCreateErrorDomain (each writer has its own code). Completes at
    // once on the calling thread.
    static void findOrCreateAlbum(const std::string& album, const std::shared_ptr<photos::Library>& library,
                                  std::int64_t notFoundCode, const AlbumCompletion& completion);

    // The steps, each completing at once on the calling thread.
    static void saveVideoToAssetLibrary(const std::string& path, const Completion& completion);
    static void addAsset(const std::string& assetURL, const std::string& album,
                         const std::shared_ptr<photos::Library>& library, const AlbumCompletion& completion);
    static void findOrCreateAssetsGroup(const std::string& album, const std::shared_ptr<photos::Library>& library,
                                        const AlbumCompletion& completion);
    static void createAlbumWithCompletion(const AlbumCompletion& completion,
                                          const std::shared_ptr<photos::Library>& library, const std::string& album);
};

#pragma once
// Saves the files of a media download into the photo library and into the
// import album (named by the localised "import_album_name"), finding the
// album by its exact name or creating it. The work runs on the library's
// own queue, and each save completes exactly once there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Error.h"
#include "media/ZYRAlbumTransfer.h"

class ZYRAlbumHandler {
public:
    static constexpr std::int64_t kErrorNothingWritten = -1;  // ZYRAlbumErrorDomain, "No space left on device"
    static constexpr std::int64_t kErrorAddAsset = -2;        // ZYRAlbumErrorDomain, "add asset error!"
    static constexpr std::int64_t kErrorAlbumNotFound = -11;  // ZYRAlbumCreateErrorDomain
    // The string-table key of the import album's name.
    static constexpr const char* kImportAlbumNameKey = "import_album_name";

    // (the new asset's URL and no error, or no URL and an error)
    using SaveCompletion = ZYRAlbumTransfer::Completion;
    using AlbumCompletion = ZYRAlbumTransfer::AlbumCompletion;

    // A photo's bytes, written as an image with the file's extension (a DNG
    // stays a DNG), then added to the import album.
    static void savePhotoToAssetLibrary(const std::string& path, SaveCompletion completion);
    // A video file, written as a video, then added to the import album.
    static void saveVideoToAssetLibrary(const std::string& path, SaveCompletion completion);

    // The import album's name (the localised "import_album_name").
    static std::string importAlbumName();

    // The steps, each completing at once on the calling thread.
    static void addAssetToNoxelAlbum(const std::string& assetURL, const std::shared_ptr<photos::Library>& library,
                                     const SaveCompletion& completion);
    static void findOrCreateAssetsGroup(const std::string& album, const AlbumCompletion& completion,
                                        const std::shared_ptr<photos::Library>& library);
    static void createAlbumWithCompletion(const AlbumCompletion& completion,
                                          const std::shared_ptr<photos::Library>& library, const std::string& album);
};

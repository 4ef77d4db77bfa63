/*
 * Saves a photo or video file into the photo library and then files the new asset in the import
 * album. Each save runs as a job on the library's queue: write, check the result, find or create
 * the album, add the asset. A completion gets the asset's URL without an error on success, and an
 * empty first argument on failure. A failure after the write doesn't remove the asset from the
 * library.
 */
#include "media/ZYRAlbumHandler.h"

#include <exception>

#include "dispatch/Dispatch.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"
#include "ui/Strings.h"

namespace {

// A photo read whole into memory: far above any camera picture, and a bound
// on what a damaged card can make the phone allocate.
constexpr std::size_t kMaxPhotoBytes = std::size_t{1} << 30;

// After a write: the library's error, nothing at all (-1), or the asset,
// which then goes into the import album.
void afterWrite(const std::shared_ptr<photos::Library>& library, const std::optional<photos::Asset>& asset,
                const fnd::OptionalError& error, const ZYRAlbumHandler::SaveCompletion& completion) {
    // The error is tested first, so a write that reports one counts as failed even if it also
    // returned an asset.
    if (error) {
        completion({}, error);
        return;
    }
    if (!asset) {
        completion({}, fnd::Error{ZYRAlbumErrorDomain, ZYRAlbumHandler::kErrorNothingWritten, "No space left on device"});
        return;
    }
    // The asset is looked up by its URL before the album is touched, so no album is created for
    // one that can't be found.
    if (!library->assetForURL(asset->url)) {
        completion({}, fnd::Error{photos::kErrorDomain, photos::kErrorDataUnavailable, "the saved asset is not found"});
        return;
    }
    ZYRAlbumHandler::addAssetToNoxelAlbum(asset->url, library, completion);
}

}  // namespace

std::string ZYRAlbumHandler::importAlbumName() { return ui::localizedString(kImportAlbumNameKey); }

void ZYRAlbumHandler::savePhotoToAssetLibrary(const std::string& path, SaveCompletion completion) {
    auto library = photos::Library::shared();
    // The job holds the library and its own copies of the path and completion, so the caller may
    // return at once. A failed read calls the completion from this queue.
    library->queue()->async([library, path, completion = std::move(completion)] {
        auto bytes = fnd::files::readRegularFile(path, kMaxPhotoBytes);
        if (!bytes) {
            completion({}, fnd::Error{photos::kErrorDomain, photos::kErrorDataUnavailable, "the photo cannot be read"});
            return;
        }
        fnd::OptionalError error;
        // The photo is in memory twice from here until the job ends, up to twice the read limit.
        std::vector<std::uint8_t> data(bytes->bytes(), bytes->bytes() + bytes->size());
        auto asset = library->writeImageData(data, fnd::files::pathExtension(path), &error);
        afterWrite(library, asset, error, completion);
    });
}

void ZYRAlbumHandler::saveVideoToAssetLibrary(const std::string& path, SaveCompletion completion) {
    auto library = photos::Library::shared();
    // Only the path is handed over, not the bytes, so the file must still exist when the job runs.
    library->queue()->async([library, path, completion = std::move(completion)] {
        fnd::OptionalError error;
        auto asset = library->writeVideoAtPath(path, &error);
        afterWrite(library, asset, error, completion);
    });
}

void ZYRAlbumHandler::addAssetToNoxelAlbum(const std::string& assetURL, const std::shared_ptr<photos::Library>& library,
                                          const SaveCompletion& completion) {
    findOrCreateAssetsGroup(
        importAlbumName(),
        [&](const std::optional<photos::Album>& group, const fnd::OptionalError& error) {
            if (error || !group) {
                completion({}, error);
                return;
            }
            fnd::OptionalError addError;
            bool added = false;
            // Only the lookup and the add are guarded. The completion for a finished add is called
            // outside, so an exception from it isn't turned into an add error.
            try {
                auto asset = library->assetForURL(assetURL);
                // A missing asset skips the add and leaves addError empty, so the general add
                // error is reported below. Otherwise the library's own error goes first.
                added = asset && library->addAsset(asset->id, group->id, &addError);
            } catch (const std::exception&) {
                completion({}, fnd::Error{ZYRAlbumErrorDomain, kErrorAddAsset, "add asset error!"});
                return;
            }
            if (!added) {
                completion({}, addError ? addError : fnd::Error{ZYRAlbumErrorDomain, kErrorAddAsset, "add asset error!"});
                return;
            }
            completion(assetURL, std::nullopt);
        },
        library);
}

void ZYRAlbumHandler::findOrCreateAssetsGroup(const std::string& album, const AlbumCompletion& completion,
                                              const std::shared_ptr<photos::Library>& library) {
    ZYRAlbumTransfer::findOrCreateAlbum(album, library, kErrorAlbumNotFound, completion);
}

// Makes the same call as findOrCreateAssetsGroup, only with the parameters in another order.
void ZYRAlbumHandler::createAlbumWithCompletion(const AlbumCompletion& completion,
                                                const std::shared_ptr<photos::Library>& library,
                                                const std::string& album) {
    ZYRAlbumTransfer::findOrCreateAlbum(album, library, kErrorAlbumNotFound, completion);
}

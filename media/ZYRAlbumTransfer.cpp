/*
 * Saves a film into the photo library and files it in a named album, which is created if missing.
 * writeVideo checks the file, saves it, looks the new asset up by URL and then adds it to the
 * album; the first failure ends the chain. The inner steps call their completions before
 * returning, while writeVideo posts its result to the main queue. A failure in the album step
 * doesn't remove the film already saved.
 */
#include "media/ZYRAlbumTransfer.h"

#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"

namespace {

fnd::Error albumError(std::int64_t code, const char* message) { return fnd::Error{ZYRAlbumErrorDomain, code, message}; }

}  // namespace

std::optional<photos::Album> ZYRAlbumTransfer::albumNamedExactly(const photos::Library& library, const std::string& name) {
    for (const auto& album : library.albums()) {
        // The comparison is case-sensitive, and the first of several albums with the same name
        // wins.
        if (album.name == name) return album;
    }
    return std::nullopt;
}

void ZYRAlbumTransfer::writeVideo(const std::string& path, const std::string& album, Completion completion) {
    // Everything is captured by value because the posted block runs after writeVideo may have
    // returned. An empty completion is tolerated here, but not in the inner steps.
    auto finish = [completion](const std::string& result, const fnd::OptionalError& error) {
        dispatch::asyncMain([completion, result, error] {
            if (completion) completion(result, error);
        });
    };
    if (!fnd::files::exists(path)) {
        finish({}, albumError(kErrorNoFile, "no film at the path"));
        return;
    }
    auto library = photos::Library::shared();
    if (!library->videoAtPathIsCompatibleWithSavedPhotosAlbum(path)) {
        finish({}, albumError(kErrorIncompatible, "the film cannot be saved to the library"));
        return;
    }
    // The nested callbacks capture locals by reference. That holds only because
    // saveVideoToAssetLibrary and addAsset run them before returning; making either asynchronous
    // would leave the references dangling.
    saveVideoToAssetLibrary(path, [&](const std::string& url, const fnd::OptionalError& error) {
        if (error || url.empty()) {
            finish({}, error);
            return;
        }
        if (!library->assetForURL(url)) {
            finish({}, fnd::Error{photos::kErrorDomain, photos::kErrorDataUnavailable, "the saved film is not found"});
            return;
        }
        // The parameter albumError hides the helper function of that name inside this callback.
        addAsset(url, album, library, [&](const std::optional<photos::Album>& group, const fnd::OptionalError& albumError) {
            if (albumError || !group) {
                finish({}, albumError);
                return;
            }
            finish(url, std::nullopt);
        });
    });
}

void ZYRAlbumTransfer::saveVideoToAssetLibrary(const std::string& path, const Completion& completion) {
    fnd::OptionalError error;
    auto asset = photos::Library::shared()->writeVideoAtPath(path, &error);
    if (error) {
        fnd::consoleLog("writeVideoAtPathToSavedPhotosAlbum error: %@", error->description());
        completion({}, error);
        return;
    }
    // The library can return no asset and no error; this case gets its own code, so the caller
    // still receives an error.
    if (!asset) {
        fnd::consoleLog("writeVideoAtPathToSavedPhotosAlbum failed, maybe no space.");
        completion({}, albumError(kErrorNothingWritten, "the library saved nothing"));
        return;
    }
    fnd::consoleLog("assetURL: %@", asset->url);
    completion(asset->url, std::nullopt);
}

void ZYRAlbumTransfer::addAsset(const std::string& assetURL, const std::string& album,
                                const std::shared_ptr<photos::Library>& library, const AlbumCompletion& completion) {
    findOrCreateAssetsGroup(album, library, [&](const std::optional<photos::Album>& group, const fnd::OptionalError& error) {
        if (error || !group) {
            completion(std::nullopt, error);
            return;
        }
        auto asset = library->assetForURL(assetURL);
        fnd::OptionalError addError;
        // A missing asset skips the add call and leaves addError empty, so the general write error
        // below stands in for it.
        if (!asset || !library->addAsset(asset->id, group->id, &addError)) {
            completion(std::nullopt, addError ? addError
                                              : fnd::Error{photos::kErrorDomain, photos::kErrorWriteFailed,
                                                           "the album refused the film"});
            return;
        }
        completion(group, std::nullopt);
    });
}

void ZYRAlbumTransfer::findOrCreateAlbum(const std::string& album, const std::shared_ptr<photos::Library>& library,
                                         std::int64_t notFoundCode, const AlbumCompletion& completion) {
    // Searching first reuses an existing album, so repeated saves don't create a second one with
    // the same name.
    if (auto found = albumNamedExactly(*library, album)) {
        completion(found, std::nullopt);
        return;
    }
    fnd::OptionalError error;
    library->createAlbum(album, &error);
    if (error) {
        completion(std::nullopt, error);
        return;
    }
    // Success is judged by finding the album again by name, which also supplies the Album that the
    // completion needs.
    if (auto found = albumNamedExactly(*library, album)) {
        completion(found, std::nullopt);
        return;
    }
    completion(std::nullopt, fnd::Error{ZYRAlbumCreateErrorDomain, notFoundCode, "the new album is not found"});
}

void ZYRAlbumTransfer::findOrCreateAssetsGroup(const std::string& album, const std::shared_ptr<photos::Library>& library,
                                               const AlbumCompletion& completion) {
    findOrCreateAlbum(album, library, kErrorAlbumNotFound, completion);
}

void ZYRAlbumTransfer::createAlbumWithCompletion(const AlbumCompletion& completion,
                                                 const std::shared_ptr<photos::Library>& library,
                                                 const std::string& album) {
    // Does the same as findOrCreateAssetsGroup with the arguments in another order, so an existing
    // album is returned, not duplicated.
    findOrCreateAlbum(album, library, kErrorAlbumNotFound, completion);
}

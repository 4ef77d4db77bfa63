#include "media/ZYRAlbumTransfer.h"

#include "dispatch/Dispatch.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"

void ZYRAlbumTransfer::writeVideo(const std::string& path, const std::string& album, Completion completion) {
    auto finish = [completion](const std::string& result, const fnd::OptionalError& error) {
        dispatch::asyncMain([completion, result, error] {
            if (completion) completion(result, error);
        });
    };
    if (!fnd::files::exists(path)) {
        finish({}, fnd::Error{photos::kErrorDomain, photos::kErrorDataUnavailable, "no movie at " + path});
        return;
    }
    auto library = photos::Library::shared();
    fnd::OptionalError error;
    auto asset = library->writeVideoAtPath(path, &error);
    if (!asset) {
        finish({}, error ? error : fnd::Error{photos::kErrorDomain, photos::kErrorWriteFailed, "the movie was not saved"});
        return;
    }
    auto group = library->createAlbum(album, &error);
    if (!group || !library->addAsset(asset->id, group->id, &error)) {
        finish({}, error ? error : fnd::Error{photos::kErrorDomain, photos::kErrorWriteFailed, "the album refused the movie"});
        return;
    }
    finish(asset->url, std::nullopt);
}

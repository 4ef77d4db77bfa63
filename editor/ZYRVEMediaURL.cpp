/*
 * Resolves a library URL through the photo library to its asset's path, leaves other strings as
 * they are, and opens the result.
 */
#include "editor/ZYRVEMediaURL.h"

#include "photos/PhotoLibrary.h"

std::shared_ptr<av::Asset> ZYRVEOpenMediaURL(const std::string& url) {
    std::string path = url;
    if (photos::isLibraryURL(url)) {
        const auto library = photos::Library::shared();
        const auto found = library ? library->assetForURL(url) : std::nullopt;
        if (!found) return nullptr;
        path = found->path;
    }
    return av::Asset::open(path);
}

#pragma once
// Saves films into named albums of the photo library.

#include <functional>
#include <string>

#include "fnd/Error.h"

class ZYRAlbumTransfer {
public:
    // (result: the saved asset's URL, empty on failure; error)
    using Completion = std::function<void(const std::string& result, const fnd::OptionalError& error)>;

    // Saves the movie file into the library and adds the new asset to the
    // album of that name, creating the album when missing. The completion
    // runs on the main queue: the asset URL and no error, or no result and
    // an error.
    static void writeVideo(const std::string& path, const std::string& album, Completion completion);
};

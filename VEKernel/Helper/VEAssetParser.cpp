#include "VEKernel/Helper/VEAssetParser.h"

#include <cctype>
#include <cstdio>

#include "VEKernel/Helper/VEHelper.h"
#include "av/Asset.h"
#include "photos/PhotoLibrary.h"
#include "ui/Image.h"

namespace veassetparser {

// The file URL of a path, as the platform's URL text spells it.
std::string fileURLText(const std::string& path) {
    std::string text = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            text += char(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            text += escaped;
        }
    }
    return text;
}

}  // namespace veassetparser

bool VEAssetParser::checkAsset(const photos::Asset& asset) { return checkAsset(asset, *photos::Library::shared()); }

bool VEAssetParser::checkAsset(const photos::Asset& asset, const photos::Library& library) {
    if (asset.url.empty()) return false;
    if (asset.type == photos::AssetType::Video) {
        const auto movie = av::Asset::open(asset.path);
        return movie && checkVideo(asset.url, *movie);
    }
    if (asset.type != photos::AssetType::Photo || !library.defaultRepresentation(asset)) return false;
    // Decoded, so a picture that does not decode is refused; only its size as
    // shown is kept, so the upright redraw is not made: a quarter turn swaps
    // the sides (an orientation outside 0-7 reads as up, as the redraw takes it).
    const auto stored = library.fullResolutionImage(asset);
    if (!stored || stored->isEmpty()) return false;
    const int turn = asset.orientation;
    const bool quarterTurn = turn == 2 || turn == 3 || turn == 6 || turn == 7;
    const double w = stored->pixelWidth(), h = stored->pixelHeight();
    naturalSize_ = quarterTurn ? ui::Size{h, w} : ui::Size{w, h};
    orientation_ = quarterTurn ? 0 : 2;
    timeDuration_ = av::Time::makeWithSeconds(3, 600);
    type_ = kTypePhoto;
    URL_ = asset.url;
    return true;
}

bool VEAssetParser::checkURLAsset(const std::shared_ptr<av::Asset>& asset) {
    return asset && checkVideo(veassetparser::fileURLText(asset->path()), *asset);
}

bool VEAssetParser::checkVideo(const std::string& url, const av::Asset& asset) {
    const auto tracks = asset.tracksWithMediaType(av::MediaType::Video);
    if (url.empty() || tracks.empty()) return false;
    const av::AssetTrack& track = tracks.front();
    const int turn = VEHelper::orientationWithTrack(&track);
    const bool sideways = turn == VEHelper::kOrientationLeft || turn == VEHelper::kOrientationRight;
    naturalSize_ = sideways ? ui::Size{track.naturalSize.height, track.naturalSize.width}
                            : ui::Size{track.naturalSize.width, track.naturalSize.height};
    orientation_ = turn;
    URL_ = url;
    timeDuration_ = asset.duration();
    type_ = kTypeVideo;
    return true;
}

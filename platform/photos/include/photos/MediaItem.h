#pragma once
// An item of the media library as a value: what it is, where its sound is
// and its title. Nothing here lists a media library; callers (and tests)
// make the items they hand on.

#include <cstdint>
#include <string>
#include <string_view>

#include "fnd/Value.h"

namespace photos {

// The property names `valueForProperty` answers.
inline constexpr const char* MPMediaItemPropertyMediaType = "mediaType";
inline constexpr const char* MPMediaItemPropertyAssetURL = "assetURL";
inline constexpr const char* MPMediaItemPropertyTitle = "title";

// Media types, as bits; a song is music.
constexpr std::uint64_t MPMediaTypeMusic = 1u << 0;
constexpr std::uint64_t MPMediaTypePodcast = 1u << 1;
constexpr std::uint64_t MPMediaTypeAudioBook = 1u << 2;

struct MediaItem {
    std::uint64_t mediaType = MPMediaTypeMusic;
    // The sound's URL; empty for an item whose sound cannot be read.
    std::string assetURL;
    std::string title;

    // The type as an unsigned number, the URL and the title as strings; null
    // for an item without a URL and for any other name.
    fnd::Value valueForProperty(std::string_view property) const {
        if (property == MPMediaItemPropertyMediaType) return fnd::Value(static_cast<unsigned long long>(mediaType));
        if (property == MPMediaItemPropertyAssetURL) return assetURL.empty() ? fnd::Value() : fnd::Value(assetURL);
        if (property == MPMediaItemPropertyTitle) return fnd::Value(title);
        return fnd::Value();
    }
};

}  // namespace photos

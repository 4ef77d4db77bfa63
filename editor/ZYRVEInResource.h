#pragma once
// What a media item answers when it enters the editor: the album's items,
// the editor's own resource records and a template's music alike. The codes
// travel with the item; the editor branches only on the URL and the length.

#include <cstdint>
#include <string>

// Where the media lives (veLocationType).
enum ZYRVELocationType : std::uint32_t {
    ZYRVELocationTypeNone = 0,    // not a local item (a recording of the live video)
    ZYRVELocationTypeLocal = 2,   // the photo library, a clip picked for a slot, the logo movie
    ZYRVELocationTypeBundle = 4,  // a file of the application bundle (a template's music)
};

// What it is (veResourceType).
enum ZYRVEResourceType : std::uint32_t {
    ZYRVEResourceTypeOther = 0,
    ZYRVEResourceTypeVideo = 1,
    ZYRVEResourceTypePhoto = 2,
    ZYRVEResourceTypeAudio = 3,
};

class ZYRVEInResource {
public:
    virtual ~ZYRVEInResource() = default;
    virtual std::uint32_t veLocationType() const = 0;
    virtual std::uint32_t veResourceType() const = 0;
    // The media itself: a photo library's asset URL, a file URL for a file.
    virtual std::string veAccessUrl() const = 0;
    // Seconds of the source media (0 for a photo).
    virtual double vePlaybackDuration() const = 0;
};

#pragma once
// Makes music segments for a whole song (from a media type and URL, a
// media-library item or a file string) and cuts a music segment in two.

#include <memory>
#include <mutex>
#include <string>

#include "av/Time.h"
#include "fnd/Error.h"

namespace photos { struct MediaItem; }
class VEFilmProject;
class VEMusicSegment;

class VEMusicBuilder {
public:
    static constexpr const char* kFailureName = "VEMusicBuilder";
    static constexpr const char* kTypeCheck = "type check.";
    static constexpr const char* kURLCheck = "url check.";
    static constexpr const char* kTrackCheck = "track check.";
    // The one media type taken: music.
    static constexpr unsigned kMediaTypeMusic = 1;

    // A segment for the whole song at the track's start, or none with
    // `error` set (and logged) to the failure of the first check it fails:
    // the type, the URL's text, the song's audio track.
    std::shared_ptr<VEMusicSegment> musicSegmentWithMediaType(unsigned type, const std::string& URL,
                                                              const std::string& title,
                                                              fnd::OptionalError* error = nullptr) const;
    // The item's media type, asset URL and title.
    std::shared_ptr<VEMusicSegment> musicSegmentWithMediaItem(const photos::MediaItem& item,
                                                              fnd::OptionalError* error = nullptr) const;
    // The string is the URL as it stands; only the track is checked.
    std::shared_ptr<VEMusicSegment> musicSegmentWithFile(const std::string& file, const std::string& title,
                                                         fnd::OptionalError* error = nullptr) const;
    // Cuts `segment` at `time` from its start: it keeps the first part and
    // the second is answered; none when it is under 2 s (left as it was).
    // Both parts last at least 1 s.
    std::shared_ptr<VEMusicSegment> musicSegmentWithMusicSegment(VEMusicSegment& segment, const av::Time& time) const;

    std::shared_ptr<VEFilmProject> project() const;
    void setProject(std::shared_ptr<VEFilmProject> project);

private:
    std::shared_ptr<VEMusicSegment> wholeSong(const std::string& URL, const std::string& title,
                                              fnd::OptionalError* error) const;

    mutable std::mutex projectLock_;
    std::shared_ptr<VEFilmProject> project_;
};

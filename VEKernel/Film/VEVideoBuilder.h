#pragma once
// Makes video sections from library videos, photos and movie files, and
// cuts a section in two.

#include <memory>
#include <string>

#include "av/Time.h"

namespace av { class Asset; }
namespace photos { struct Asset; }
class VEAssetParser;
class VEFilmProject;
class VETransitionItem;
class VEVideoSegment;

class VEVideoBuilder {
public:
    // A section lasts at least this long on each side of a cut.
    static av::Time minimumPartDuration() { return av::Time::make(600, 600); }

    // What each new section and second part starts with: a fresh UUID, the
    // project's UUID, style 0 and two nodes of 0.5 s naming no section.
    static std::shared_ptr<VETransitionItem> defaultTransitionItem(const std::string& projectUUID);

    // None when the source is refused.
    std::shared_ptr<VEVideoSegment> videoSegmentWithAsset(const photos::Asset& asset) const;
    std::shared_ptr<VEVideoSegment> videoSegmentWithAVAsset(const std::shared_ptr<av::Asset>& asset) const;
    // The new section from a parser that has checked its source.
    std::shared_ptr<VEVideoSegment> videoSegmentWithPaser(const VEAssetParser& parser) const;
    // Cuts the section at `time` from its start: it becomes the first part,
    // the second is answered; none when it is under 2 s (it is left as it was).
    std::shared_ptr<VEVideoSegment> videoSegmentWithVideoSegment(VEVideoSegment& section, const av::Time& time) const;

    std::shared_ptr<VEFilmProject> project() const { return project_.lock(); }
    void setProject(const std::shared_ptr<VEFilmProject>& project) { project_ = project; }

    // The offset a section of `duration` is cut at when asked for `time`, or
    // an invalid time when it is too short; both parts last at least 1 s.
    static av::Time cutOffset(const av::Time& duration, const av::Time& time);
    // The times of a cut at `offset` from the section's start: `first` ends
    // there, bound by its source position at the cut; `second` plays the
    // rest, keeping the whole's bound so its in-point plus duration stays
    // within the source.
    static void cutTimes(VEVideoSegment& first, VEVideoSegment& second, const av::Time& offset);

private:
    std::string projectUUID() const;

    std::weak_ptr<VEFilmProject> project_;
};

#pragma once
// The video track: kept without gaps, insertion points snapped to section
// boundaries, and the render size worked out from the sections.

#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "ui/Geometry.h"

class VEVideoManager : public VEFilmSegmentManager {
public:
    static constexpr ui::Size kDefaultComposeSize{1920, 1080};

    av::Time fetchingInsertTimeWithStartTime(const av::Time& t) const override;
    // Closes the gap the removed section leaves.
    SegmentPtr removeSegmentWithUUID(const std::string& uuid) override;

    // The widest 16:9 frame the sections' sizes ask for (photos skipped).
    ui::Size composeSize() const;
    ui::Size renderSize() const { return composeSize(); }
};

#pragma once
// The instruction the composing chain gives each stretch of the film: the
// one composition track whose frame is drawn, how it is turned, what kind of
// source it is, and its look.

#include <cstdint>
#include <memory>
#include <vector>

#include "av/VideoComposition.h"

class VEFilmFilter;

class VEDefaultInstruction : public av::VideoCompositionInstruction {
public:
    static constexpr int kTypeVideo = 1;  // a video section or the blank filler
    static constexpr int kTypePhoto = 2;  // a photo section (its movie): finished undrawn

    av::TimeRange timeRange() const override { return timeRange_; }
    void setTimeRange(const av::TimeRange& r) { timeRange_ = r; }
    std::vector<std::int32_t> requiredSourceTrackIDs() const override { return {requiredTrack_}; }

    int orientation() const { return orientation_; }
    void setOrientation(int v) { orientation_ = v; }
    int typeOfAsset() const { return typeOfAsset_; }
    void setTypeOfAsset(int v) { typeOfAsset_ = v; }
    std::int32_t requiredTrack() const { return requiredTrack_; }
    void setRequiredTrack(std::int32_t v) { requiredTrack_ = v; }
    const std::shared_ptr<VEFilmFilter>& trackFilter() const { return trackFilter_; }
    void setTrackFilter(std::shared_ptr<VEFilmFilter> v) { trackFilter_ = std::move(v); }

private:
    av::TimeRange timeRange_{av::Time::zero(), av::Time::zero()};
    int orientation_ = 0;
    int typeOfAsset_ = kTypeVideo;
    std::int32_t requiredTrack_ = 0;
    std::shared_ptr<VEFilmFilter> trackFilter_;
};

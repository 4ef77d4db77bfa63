#pragma once
// The base of every segment of a track: identity, filter index and the five
// media times. A segment occupies [startTimeInTrack, + durationTime) of its
// track and plays the source from splitTime on.

#include <cstdint>
#include <memory>
#include <string>

#include "av/Time.h"

class VEFilmSegment {
public:
    VEFilmSegment() = default;
    virtual ~VEFilmSegment() = default;

    // A new segment of the same class with the same identity and values
    // (what each class shares rather than copies is said there).
    virtual std::shared_ptr<VEFilmSegment> copy() const;
    // What a manager's cleanup asks of each segment; nothing in the base.
    virtual void cleanup() {}

    const std::string& uuid() const { return uuid_; }
    void setUuid(std::string v) { uuid_ = std::move(v); }
    const std::string& uuid_project() const { return uuid_project_; }
    void setUuid_project(std::string v) { uuid_project_ = std::move(v); }
    std::int32_t filterType() const { return filterType_; }
    void setFilterType(std::int32_t v) { filterType_ = v; }
    const av::Time& maxOfDurationTime() const { return maxOfDurationTime_; }
    void setMaxOfDurationTime(const av::Time& v) { maxOfDurationTime_ = v; }
    const av::Time& splitTime() const { return splitTime_; }
    void setSplitTime(const av::Time& v) { splitTime_ = v; }
    const av::Time& splitEndTime() const { return splitEndTime_; }
    void setSplitEndTime(const av::Time& v) { splitEndTime_ = v; }
    const av::Time& startTimeInTrack() const { return startTimeInTrack_; }
    void setStartTimeInTrack(const av::Time& v) { startTimeInTrack_ = v; }
    const av::Time& durationTime() const { return durationTime_; }
    void setDurationTime(const av::Time& v) { durationTime_ = v; }

    // [startTimeInTrack, startTimeInTrack + durationTime).
    av::TimeRange trackRange() const { return {startTimeInTrack_, durationTime_}; }
    av::Time endTimeInTrack() const { return startTimeInTrack_.add(durationTime_); }

    // `copy()` as the class the caller knows it to be.
    template <class T>
    std::shared_ptr<T> copyAs() const { return std::static_pointer_cast<T>(copy()); }

private:
    std::string uuid_;
    std::string uuid_project_;
    std::int32_t filterType_ = 0;
    av::Time maxOfDurationTime_;
    av::Time splitTime_;
    av::Time splitEndTime_;
    av::Time startTimeInTrack_;
    av::Time durationTime_;
};

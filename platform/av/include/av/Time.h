#pragma once
// Media time: value / timescale seconds, with flags and an epoch.

#include <cstdint>

namespace av {

struct Time {
    static constexpr std::uint32_t kValid = 1;

    std::int64_t value = 0;
    std::int32_t timescale = 0;
    std::uint32_t flags = 0;
    std::int64_t epoch = 0;

    static Time make(std::int64_t value, std::int32_t timescale) {
        return timescale > 0 ? Time{value, timescale, kValid, 0} : Time{};
    }
    // Seconds at a timescale (600 by default), rounded.
    static Time makeWithSeconds(double seconds, std::int32_t timescale = 600);
    static Time zero() { return make(0, 1); }
    static Time invalid() { return {}; }

    bool isValid() const { return (flags & kValid) && timescale > 0; }
    double seconds() const { return isValid() ? double(value) / double(timescale) : 0.0; }
    // Exact comparison across timescales; invalid times sort first.
    int compare(const Time& other) const;
    Time add(const Time& other) const;
    Time subtract(const Time& other) const;
    friend bool operator<(const Time& a, const Time& b) { return a.compare(b) < 0; }
    friend bool operator==(const Time& a, const Time& b) { return a.compare(b) == 0; }
};

struct TimeRange {
    Time start;
    Time duration;
    Time end() const { return start.add(duration); }
    bool isEmpty() const { return !duration.isValid() || duration.value <= 0; }
    bool containsTime(const Time& t) const { return !(t < start) && t < end(); }
    bool isValid() const { return start.isValid() && duration.isValid() && duration.value >= 0; }
    // The overlap of two valid ranges; when they do not overlap by a
    // non-zero duration, an empty range at the later start (invalid when
    // either is invalid).
    TimeRange intersection(const TimeRange& other) const;
    bool overlaps(const TimeRange& other) const { return !intersection(other).isEmpty(); }
    friend bool operator==(const TimeRange& a, const TimeRange& b) {
        return a.start == b.start && a.duration == b.duration;
    }
};

}  // namespace av

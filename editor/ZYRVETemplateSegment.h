#pragma once
// One segment of a template's music: the slot a clip of exactly `duration`
// seconds fills on the editor's timeline.

#include <cstdint>

// Segment kinds (type): only the logo slot means something.
inline constexpr std::uint32_t kZYRVETemplateSegmentTypeLogo = 2;

class ZYRVETemplateSegment {
public:
    ZYRVETemplateSegment() = default;
    ZYRVETemplateSegment(std::uint32_t type, double beginTime, double duration)
        : type_(type), beginTime_(beginTime), duration_(duration) {}

    // 2 a logo slot, which the editor fills with its built-in logo movie.
    std::uint32_t type() const { return type_; }
    void setType(std::uint32_t type) { type_ = type; }
    bool isLogo() const { return type_ == kZYRVETemplateSegmentTypeLogo; }
    // Seconds on the music.
    double beginTime() const { return beginTime_; }
    void setBeginTime(double seconds) { beginTime_ = seconds; }
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }

private:
    std::uint32_t type_ = 0;
    double beginTime_ = 0;
    double duration_ = 0;
};

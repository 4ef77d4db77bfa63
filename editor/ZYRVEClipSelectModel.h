#pragma once
// What the clip selection screen decides, without views: the timeline's
// scale for the screen, the range limits a slot's length sets (its length
// up to twice it), where play starts and what each tick of the playback
// observer does with the player's time (follow it, loop back to the
// range's start, or stop at the source's end).

#include <cstdint>
#include <optional>

class ZYRVEClipSelectModel {
public:
    // Points per second of the timeline.
    static constexpr float kTimelineScale = 35;
    static constexpr float kTimelineScalePad = 50;
    // The playback observer's period: 5 ms at time scale 1000.
    static constexpr std::int64_t kObserverValue = 5;
    static constexpr std::int32_t kObserverTimescale = 1000;
    // A time this far before the range's start still counts as in it.
    static constexpr double kLoopLead = 0.1;
    // The source's thumbnails, one each this many seconds.
    static constexpr double kThumbnailSpacing = 0.5;

    static float timelineScale(bool pad) { return pad ? kTimelineScalePad : kTimelineScale; }

    // The slot's template segment lasts `segmentDuration` seconds.
    explicit ZYRVEClipSelectModel(double segmentDuration) : segmentDuration_(segmentDuration) {}
    double minDuration() const { return segmentDuration_; }
    double maxDuration() const { return 2 * segmentDuration_; }

    // The range being played, seconds of the source.
    struct Range {
        double start = 0;
        double end = 0;
    };
    // Where playing starts: the range's start when `t` lies before or after
    // it; none plays on from `t`.
    static std::optional<double> playFrom(double t, const Range& range);

    enum class TickAction { Follow, Loop, Stop };
    struct Tick {
        TickAction action = TickAction::Follow;
        double cursor = 0;  // where the timeline's cursor goes
        bool operator==(const Tick&) const = default;
    };
    // One observer tick at the player's time `t` over a source of `total`
    // seconds: back to the range's start when `t` is well before it or at or
    // past its end or the source's end; without a range, a stop at the
    // source's end; else the cursor follows.
    static Tick tick(double t, const std::optional<Range>& range, double total);

private:
    double segmentDuration_;
};

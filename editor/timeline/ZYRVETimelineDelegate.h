#pragma once
// How the timeline talks to the screen that embeds it, and how the objects
// on its main track tell the timeline that their selection changed. Objects
// are named by the uuid of what they stand for; times are seconds. The
// timeline holds its delegate weakly, calls it on the main thread, and makes
// an optional call only when `respondsToCall` says the delegate takes it.

#include <optional>
#include <string>

// The optional calls of ZYRVETimelineDelegate.
enum class ZYRVETimelineCall {
    moveTimeAccuratelyTo,
    moveSegment,
    deleteSegment,
    didTapOnObject,
    canSelectSegment,
    selectSegment,
    selectSegmentDidChanged,
    rangeSelectMinDurationForObject,
    rangeSelectMaxDurationForObject,
    objectOnRangeSelectBegin,
    objectEndRangleSelectBegin,
    objectDidRangleTrimBegin,
    slotNeedRemoveContent,
    didDropSlot,
};

class ZYRVETimelineDelegate {
public:
    virtual ~ZYRVETimelineDelegate() = default;
    // A delegate answers none of the optional calls unless it says so.
    virtual bool respondsToCall(ZYRVETimelineCall) const { return false; }

    // Required. The screens' play buttons start playback (timeline status 5).
    virtual void playAction() = 0;
    // Stops playback and sets the timeline's status back to 0.
    virtual void pauseAction() = 0;
    // Seek the player to the film time, any tolerance.
    virtual void moveTimeTo(double time) = 0;

    // Optional.
    // Seek exactly (slow scrolling).
    virtual void moveTimeAccuratelyTo(double time) { (void)time; }
    // A moved section goes before `before` (none: to the end).
    virtual void moveSegment(const std::string& uuid, const std::optional<std::string>& before) {
        (void)uuid, (void)before;
    }
    // A section was dragged off the timeline.
    virtual void deleteSegment(const std::string& uuid) { (void)uuid; }
    // A tap on the main track; none for empty track. Sent before the selection changes.
    virtual void didTapOnObject(const std::optional<std::string>& uuid) { (void)uuid; }
    // NO keeps the tapped object from being selected.
    virtual bool canSelectSegment(const std::optional<std::string>& uuid) {
        (void)uuid;
        return true;
    }
    // An object's selection flag changed.
    virtual void selectSegment(const std::string& uuid, bool selected) { (void)uuid, (void)selected; }
    // The selected object changed; none for none.
    virtual void selectSegmentDidChanged(const std::optional<std::string>& uuid) { (void)uuid; }
    // Limits of a range select on the object, in seconds.
    virtual double rangeSelectMinDurationForObject(const std::string& uuid) {
        (void)uuid;
        return 0;
    }
    virtual double rangeSelectMaxDurationForObject(const std::string& uuid) {
        (void)uuid;
        return 0;
    }
    // Every step of a range select, and its end (start and length within the object).
    virtual void objectOnRangeSelectBegin(const std::string& uuid, double begin, double duration) {
        (void)uuid, (void)begin, (void)duration;
    }
    virtual void objectEndRangleSelectBegin(const std::string& uuid, double begin, double duration) {
        (void)uuid, (void)begin, (void)duration;
    }
    // A trim ended: the section's new in-point in its source and its duration.
    virtual void objectDidRangleTrimBegin(const std::string& uuid, double begin, double duration) {
        (void)uuid, (void)begin, (void)duration;
    }
    // Slot contents lifted off the timeline, or dropped on a slot (itself included).
    virtual void slotNeedRemoveContent(const std::string& uuid) { (void)uuid; }
    virtual void didDropSlot(const std::string& from, const std::string& to) { (void)from, (void)to; }
};

class ZYRVETimeLineObjectDelegate {
public:
    virtual ~ZYRVETimeLineObjectDelegate() = default;
    // Sent only when the flag really changes.
    virtual void objectSelected(const std::string& uuid, bool selected) = 0;
};

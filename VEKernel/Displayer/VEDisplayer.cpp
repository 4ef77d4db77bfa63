/*
 * Compares the segments in a display window with the copies shown after the previous pass and
 * announces the difference. displayWithManager() cuts the window to the track and stores it before
 * publish() makes the comparison; refresh() runs publish() again on the stored window. A change
 * goes into a record keyed by UUID, to the messenger, and to a hook that derived displayers can
 * override. displayWithTimeRange() empties the records at its end, so whatever needs them has to
 * read them before that.
 */
#include "VEKernel/Displayer/VEDisplayer.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "VEKernel/Displayer/VEOnMainThread.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

VEDisplayer::VEDisplayer(const std::shared_ptr<VEFilmSegmentManager>& manager,
                         const std::shared_ptr<VEVideoMessenger>& messenger)
    : manager_(manager), messenger_(messenger) {}

void VEDisplayer::displayWithTimeRange(const av::TimeRange& range) {
    displayWithManager(manager(), messenger(), range);
    clearAnnouncements();
}

void VEDisplayer::clearAnnouncements() {
    createObjects_.clear();
    updateObjects_.clear();
    removeObjects_.clear();
}

void VEDisplayer::displayWithManager(const std::shared_ptr<VEFilmSegmentManager>& manager,
                                     const std::shared_ptr<VEVideoMessenger>& messenger, const av::TimeRange& range) {
    if (!manager || !messenger) return;
    if (manager->segments().empty()) {
        // The range is kept uncut for a later refresh(), and this pass announces nothing.
        displayTimeRange_ = range;
        return;
    }
    av::TimeRange window = range;
    // A window that runs backwards is never intersected: it is empty at its start.
    if (window.duration < av::Time::zero()) window.duration = av::Time::zero();
    // With the track ending at 10 s, a window from 8 s lasting 5 s is cut to 2 s, while one
    // starting at 12 s gets duration zero.
    const av::Time trackEnd = manager->endTimeCM();
    if (trackEnd < window.end()) {
        // A window past the track's end would run backwards: it shows nothing.
        window.duration = trackEnd < window.start ? av::Time::zero() : trackEnd.subtract(window.start);
    }
    displayTimeRange_ = window;
    refreshTimeRange(window, manager, messenger);
}

void VEDisplayer::refreshTimeRange(const av::TimeRange& range, const std::shared_ptr<VEFilmSegmentManager>& manager,
                                   const std::shared_ptr<VEVideoMessenger>& messenger) {
    if (manager) publish(range, *manager, messenger, false);
}

void VEDisplayer::refresh() {
    ZYRLog("refresh:(%f-%f)", displayTimeRange_.start.seconds(), displayTimeRange_.duration.seconds());
    // Passing true skips the unchanged test in publish(), so copies with the same start and
    // duration are announced again.
    if (const auto m = manager()) publish(displayTimeRange_, *m, messenger(), true);
}

void VEDisplayer::publish(const av::TimeRange& range, VEFilmSegmentManager& manager,
                          const std::shared_ptr<VEVideoMessenger>& messenger, bool updateEveryShown) {
    const auto copies = manager.segmentsInRange(range);
    // Views of the copies' own UUIDs: a window move over a long track makes no string.
    std::unordered_set<std::string_view> visible;
    visible.reserve(copies.size());
    for (const auto& copy : copies) {
        visible.insert(copy->uuid());
        const auto shown = displayedObjects_.find(copy->uuid());
        if (shown == displayedObjects_.end()) {
            displayedObjects_[copy->uuid()] = copy;
            loadObjectForMessenger(messenger, copy);
            refreshContextInDetailForSegment(copy);
            continue;
        }
        const auto& old = *shown->second;
        // Only start and duration on the track are compared; when both are equal, the older copy
        // stays in the map.
        if (!updateEveryShown && copy->startTimeInTrack() == old.startTimeInTrack() &&
            copy->durationTime() == old.durationTime()) {
            continue;
        }
        updateObjectForMessenger(messenger, copy);
        updateContextInDetailForSegment(copy);
        // Replaced last: `old` refers to the earlier copy, and the update hook still finds that
        // copy in the map.
        shown->second = copy;
    }
    // The loop below erases from the map, so it walks a snapshot, whose pointers also keep each
    // segment alive once its entry is gone.
    std::vector<SegmentPtr> snapshot;
    snapshot.reserve(displayedObjects_.size());
    for (const auto& [uuid, segment] : displayedObjects_) snapshot.push_back(segment);
    // A copy made just now comes from a segment the manager holds: only the
    // shown ones without a copy are gone or outside.
    for (const auto& segment : snapshot) {
        if (visible.count(segment->uuid())) continue;
        removeObjectForMessenger(messenger, segment);
        removeContextInDetailForSegment(segment);
        displayedObjects_.erase(segment->uuid());
    }
}

void VEDisplayer::appendSegment(const SegmentPtr& segment) {
    if (!segment) return;
    // The copy enters the map whatever the window is; the next publish() removes it if its UUID is
    // not in range.
    const auto copy = segment->copy();
    displayedObjects_[copy->uuid()] = copy;
    createObjectForMessenger(messenger(), copy);
    refreshContextInDetailForSegment(copy);
}

namespace {

void announceSegment(const std::shared_ptr<VEVideoMessenger>& messenger, void (VEVideoMessenger::*call)(const VEDisplayer::SegmentPtr&),
              const VEDisplayer::SegmentPtr& segment) {
    if (!messenger) return;
    // Captured by value, because messenger and segment must outlive this function when the call
    // waits in the main queue.
    VEOnMainThread([messenger, call, segment] { ((*messenger).*call)(segment); });
}

}  // namespace

void VEDisplayer::createObjectForMessenger(const std::shared_ptr<VEVideoMessenger>& messenger, const SegmentPtr& segment) {
    // Recorded before the messenger is tested, so the record fills even without one. A second
    // entry for the same UUID replaces the first.
    createObjects_[segment->uuid()] = segment;
    announceSegment(messenger, &VEVideoMessenger::didCreateWithObject, segment);
}

void VEDisplayer::loadObjectForMessenger(const std::shared_ptr<VEVideoMessenger>& messenger, const SegmentPtr& segment) {
    createObjects_[segment->uuid()] = segment;
    announceSegment(messenger, &VEVideoMessenger::didLoadWithObject, segment);
}

void VEDisplayer::updateObjectForMessenger(const std::shared_ptr<VEVideoMessenger>& messenger, const SegmentPtr& segment) {
    updateObjects_[segment->uuid()] = segment;
    announceSegment(messenger, &VEVideoMessenger::didUpdateWithObject, segment);
}

void VEDisplayer::removeObjectForMessenger(const std::shared_ptr<VEVideoMessenger>& messenger, const SegmentPtr& segment) {
    removeObjects_[segment->uuid()] = segment;
    announceSegment(messenger, &VEVideoMessenger::didRemoveWithObject, segment);
}

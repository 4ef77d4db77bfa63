#pragma once
// Tells a track's messenger which of its segments lie in the timeline's
// display window and how they changed since it last told it: clipped
// copies are announced as loaded, updated and removed. Every announcement
// reaches the messenger on the main thread, in the order made. No lock:
// one thread at a time.

#include <map>
#include <memory>
#include <string>

#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Messenger/VEVideoMessenger.h"
#include "av/Time.h"

class VEDisplayer {
public:
    using SegmentPtr = VEFilmSegmentManager::SegmentPtr;
    using SegmentMap = std::map<std::string, SegmentPtr>;

    // Both held weakly.
    VEDisplayer(const std::shared_ptr<VEFilmSegmentManager>& manager, const std::shared_ptr<VEVideoMessenger>& messenger);
    virtual ~VEDisplayer() = default;
    VEDisplayer(const VEDisplayer&) = delete;
    VEDisplayer& operator=(const VEDisplayer&) = delete;

    // The window with the displayer's own manager and messenger; the three
    // announcement records are empty afterwards.
    virtual void displayWithTimeRange(const av::TimeRange& range);
    // Nothing without both; the window is cut at the track's end (a window
    // that begins at or after it, or runs backwards, is empty at its start
    // and shows nothing).
    void displayWithManager(const std::shared_ptr<VEFilmSegmentManager>& manager,
                            const std::shared_ptr<VEVideoMessenger>& messenger, const av::TimeRange& range);
    void refreshTimeRange(const av::TimeRange& range, const std::shared_ptr<VEFilmSegmentManager>& manager,
                          const std::shared_ptr<VEVideoMessenger>& messenger);
    // The stored window again, every shown copy announced as updated.
    void refresh();
    // Shown and announced as created, unclipped.
    void appendSegment(const SegmentPtr& segment);

    void createObjectForMessenger(const std::shared_ptr<VEVideoMessenger>& messenger, const SegmentPtr& segment);
    void loadObjectForMessenger(const std::shared_ptr<VEVideoMessenger>& messenger, const SegmentPtr& segment);
    void updateObjectForMessenger(const std::shared_ptr<VEVideoMessenger>& messenger, const SegmentPtr& segment);
    void removeObjectForMessenger(const std::shared_ptr<VEVideoMessenger>& messenger, const SegmentPtr& segment);

    const SegmentMap& displayedObjects() const { return displayedObjects_; }
    const SegmentMap& createObjects() const { return createObjects_; }
    const SegmentMap& updateObjects() const { return updateObjects_; }
    const SegmentMap& removeObjects() const { return removeObjects_; }
    const av::TimeRange& displayTimeRange() const { return displayTimeRange_; }
    std::shared_ptr<VEFilmSegmentManager> manager() const { return manager_.lock(); }
    void setManager(const std::shared_ptr<VEFilmSegmentManager>& v) { manager_ = v; }
    std::shared_ptr<VEVideoMessenger> messenger() const { return messenger_.lock(); }
    void setMessenger(const std::shared_ptr<VEVideoMessenger>& v) { messenger_ = v; }
    float scale() const { return scale_; }
    void setScale(float v) { scale_ = v; }

protected:
    // For derived displayers; nothing here.
    virtual void updateContextInDetailForSegment(const SegmentPtr&) {}
    virtual void refreshContextInDetailForSegment(const SegmentPtr&) {}
    virtual void removeContextInDetailForSegment(const SegmentPtr&) {}

    void clearAnnouncements();
    // What is shown, for a derived displayer's own publications (a split).
    SegmentMap& shownObjects() { return displayedObjects_; }

private:
    void publish(const av::TimeRange& range, VEFilmSegmentManager& manager,
                 const std::shared_ptr<VEVideoMessenger>& messenger, bool updateEveryShown);

    SegmentMap displayedObjects_;
    SegmentMap createObjects_;
    SegmentMap updateObjects_;
    SegmentMap removeObjects_;
    av::TimeRange displayTimeRange_;
    std::weak_ptr<VEFilmSegmentManager> manager_;
    std::weak_ptr<VEVideoMessenger> messenger_;
    float scale_ = 0;
};

#pragma once
// The base of everything drawn on the timeline's tracks: the object's place
// on the film's time line, its playback length, the part of its source it
// shows, its display-width limits, its selection flag and uuid, and its
// thumbnail records kept in `index` order. It maps between seconds from its
// start and points inside its frame.
//
// The records arrive on generator threads: the store is guarded by the
// object's own lock, and `thumbnailUpdated` is then called on the main queue
// while the object lives. Redraws read the records as a copy taken under the
// lock, so a record arriving during a relayout waits only for that copy,
// never for view work. Everything else is main thread only.

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "av/Time.h"
#include "editor/timeline/ZYRVETimelineDelegate.h"

class ZYRVESingleThumbnail;

class ZYRVETimeLineObject : public ZYRView {
public:
    using ThumbnailPtr = std::shared_ptr<ZYRVESingleThumbnail>;
    using Thumbnails = std::vector<ThumbnailPtr>;

    // Black, width limits 1 … the largest float, an empty store.
    ZYRVETimeLineObject();
    std::string className() const override { return "ZYRVETimeLineObject"; }

    bool selected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    float minDisplayWidth() const { return minDisplayWidth_; }
    void setMinDisplayWidth(float width) { minDisplayWidth_ = width; }
    float maxDisplayWidth() const { return maxDisplayWidth_; }
    void setMaxDisplayWidth(float width) { maxDisplayWidth_ = width; }
    // Also the accessibility identifier, so a view dump names the object.
    const std::string& uuid() const { return uuid_; }
    void setUuid(std::string uuid);
    const std::weak_ptr<ZYRVETimeLineObjectDelegate>& timelineDelegate() const { return timelineDelegate_; }
    void setTimelineDelegate(std::weak_ptr<ZYRVETimeLineObjectDelegate> delegate) {
        timelineDelegate_ = std::move(delegate);
    }

    const av::Time& startTime() const { return startTime_; }
    void setStartTime(const av::Time& time);
    const av::Time& playbackDuration() const { return playbackDuration_; }
    void setPlaybackDuration(const av::Time& time);
    const av::Time& endTime() const { return endTime_; }
    const av::Time& contentStartClip() const { return contentStartClip_; }
    void setContentStartClip(const av::Time& time);
    const av::Time& contentDuration() const { return contentDuration_; }
    void setContentDuration(const av::Time& time);
    double startTimeSec() const { return startTimeSec_; }
    double playbackDurationSec() const { return playbackDurationSec_; }
    double endTimeSec() const { return endTimeSec_; }
    double contentStartClipSec() const { return contentStartClipSec_; }
    double contentDurationSec() const { return contentDurationSec_; }

    // Points from the left edge of the time `t` seconds from the start (0 for
    // a zero duration), and back (0 for a zero width).
    float getUIoffsetByTime(double t) const;
    double getTimeByUIoffset(float x) const;

    // The store. A record whose index is stored already is dropped.
    void addThumbnail(ThumbnailPtr thumbnail);
    void removeThumbail(std::int32_t index);
    // Empties the store and redraws on the calling thread.
    void removeAllThumbnail();
    // The records with start ≤ timeSec ≤ start + duration; when none is, the
    // first after the window (or the last of all); none for an empty store.
    Thumbnails getThumbnails(double start, double duration) const;
    // A copy of the records in index order, taken under the lock.
    Thumbnails thumbnailArray() const;
    std::size_t thumbnailCount() const;

    // After the store changed; subclasses redraw.
    virtual void thumbnailUpdated() {}

    // Time marks: only section objects carry them.
    virtual std::int32_t addMarkAtTime(double start, double end);
    virtual bool isTimeMarked(double t) const;
    virtual void removeMark(std::int32_t markId);
    virtual void clearMark();

    // The longest the store's lock was held since the last reset, in
    // seconds, over every object (the benchmark's figure).
    static double longestThumbnailLockHold();
    static void resetLongestThumbnailLockHold();

protected:
    // A new empty store (objects built from a layout set theirs up again).
    void resetThumbnailStore();

private:
    // Holds the store's lock and keeps the longest hold.
    class ThumbnailLock {
    public:
        explicit ThumbnailLock(const ZYRVETimeLineObject& object);
        ~ThumbnailLock();
        ThumbnailLock(const ThumbnailLock&) = delete;
        ThumbnailLock& operator=(const ThumbnailLock&) = delete;

    private:
        std::unique_lock<std::mutex> lock_;
        std::int64_t since_;
    };
    void updatedOnMainQueue();

    bool selected_ = false;
    float minDisplayWidth_ = 1.0f;
    float maxDisplayWidth_ = std::numeric_limits<float>::max();
    std::string uuid_;
    std::weak_ptr<ZYRVETimeLineObjectDelegate> timelineDelegate_;

    mutable std::mutex thumbnailMutex_;
    std::unordered_map<std::int32_t, ThumbnailPtr> thumbnailDic_;
    Thumbnails thumbnails_;

    av::Time startTime_;
    av::Time playbackDuration_;
    av::Time endTime_;
    av::Time contentStartClip_;
    av::Time contentDuration_;
    double startTimeSec_ = 0;
    double playbackDurationSec_ = 0;
    double endTimeSec_ = 0;
    double contentStartClipSec_ = 0;
    double contentDurationSec_ = 0;
};

using ZYRVETimeLineObjectPtr = std::shared_ptr<ZYRVETimeLineObject>;

/*
 * Stores an object's place on the time line and its thumbnail records, and turns seconds into
 * points and back. Each time is held as an av::Time and as seconds, written together by one setter
 * so that the two agree. The records sit in a map by index, which finds duplicates, and in a
 * vector sorted by index, which readers walk; both change under one mutex. A change ends in
 * `thumbnailUpdated`, called after the lock is released.
 */
#include "editor/timeline/ZYRVETimeLineObject.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "dispatch/Dispatch.h"
#include "editor/ZYRVESingleThumbnail.h"

namespace {
std::atomic<std::int64_t>& longestHoldNanos() {
    static std::atomic<std::int64_t> nanos{0};
    return nanos;
}
std::int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// `lock_` is declared before `since_`, so the clock is read once the mutex is held and waiting for
// it is not counted.
ZYRVETimeLineObject::ThumbnailLock::ThumbnailLock(const ZYRVETimeLineObject& object)
    : lock_(object.thumbnailMutex_), since_(nowNanos()) {}

ZYRVETimeLineObject::ThumbnailLock::~ThumbnailLock() {
    // The body runs before `lock_` is destroyed, so the hold is measured and recorded while the
    // mutex is still held.
    auto held = nowNanos() - since_;
    auto& longest = longestHoldNanos();
    auto seen = longest.load(std::memory_order_relaxed);
    // A failed exchange loads the current maximum into `seen`, so the loop goes on only while this
    // hold is longer. With held 5 and seen 3, if another object has just stored 7, `seen` becomes
    // 7 and the loop ends.
    while (held > seen && !longest.compare_exchange_weak(seen, held, std::memory_order_relaxed)) {
    }
}

double ZYRVETimeLineObject::longestThumbnailLockHold() { return double(longestHoldNanos().load()) / 1e9; }
void ZYRVETimeLineObject::resetLongestThumbnailLockHold() { longestHoldNanos().store(0); }

ZYRVETimeLineObject::ZYRVETimeLineObject() { setBackgroundColor(ui::Color::black()); }

void ZYRVETimeLineObject::setUuid(std::string uuid) {
    uuid_ = std::move(uuid);
    setAccessibilityIdentifier(uuid_);
}

void ZYRVETimeLineObject::setStartTime(const av::Time& time) {
    startTime_ = time;
    startTimeSec_ = time.seconds();
    // Both this setter and setPlaybackDuration work out the end again, so they may be called in
    // either order: start 2 s and duration 3 s give 5 s.
    endTime_ = startTime_.add(playbackDuration_);
    endTimeSec_ = startTimeSec_ + playbackDurationSec_;
}

void ZYRVETimeLineObject::setPlaybackDuration(const av::Time& time) {
    playbackDuration_ = time;
    playbackDurationSec_ = time.seconds();
    endTime_ = startTime_.add(playbackDuration_);
    endTimeSec_ = startTimeSec_ + playbackDurationSec_;
}

void ZYRVETimeLineObject::setContentStartClip(const av::Time& time) {
    contentStartClip_ = time;
    contentStartClipSec_ = time.seconds();
}

void ZYRVETimeLineObject::setContentDuration(const av::Time& time) {
    contentDuration_ = time;
    contentDurationSec_ = time.seconds();
}

float ZYRVETimeLineObject::getUIoffsetByTime(double t) const {
    if (playbackDurationSec_ == 0) return 0;
    // Not clamped: at width 200 and duration 10 s, 2.5 s gives 50 points and 12 s gives 240.
    return float(frame().size.width * t / playbackDurationSec_);
}

double ZYRVETimeLineObject::getTimeByUIoffset(float x) const {
    double width = frame().size.width;
    return width > 0 ? playbackDurationSec_ * x / width : 0;
}

void ZYRVETimeLineObject::updatedOnMainQueue() {
    // The record may come from a generator thread; the redraw belongs to the main thread.
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    // The weak pointer lets the object die while the call is queued; the redraw is then dropped.
    dispatch::asyncMain([weak] {
        if (auto self = std::static_pointer_cast<ZYRVETimeLineObject>(weak.lock())) self->thumbnailUpdated();
    });
}

void ZYRVETimeLineObject::addThumbnail(ThumbnailPtr thumbnail) {
    if (!thumbnail) return;
    {
        ThumbnailLock lock(*this);
        auto index = thumbnail->index();
        // A duplicate index leaves before the vector is touched, and without a redraw.
        if (!thumbnailDic_.emplace(index, thumbnail).second) return;
        // Keeps the vector sorted whatever order the records arrive in: 5 added to 1, 4, 7 goes in
        // before 7.
        auto at = std::upper_bound(thumbnails_.begin(), thumbnails_.end(), index,
                                   [](std::int32_t i, const ThumbnailPtr& t) { return i < t->index(); });
        thumbnails_.insert(at, std::move(thumbnail));
    }
    updatedOnMainQueue();
}

void ZYRVETimeLineObject::removeThumbail(std::int32_t index) {
    {
        ThumbnailLock lock(*this);
        if (thumbnailDic_.erase(index) == 0) return;
        std::erase_if(thumbnails_, [index](const ThumbnailPtr& t) { return t->index() == index; });
    }
    updatedOnMainQueue();
}

void ZYRVETimeLineObject::removeAllThumbnail() {
    {
        ThumbnailLock lock(*this);
        thumbnailDic_.clear();
        thumbnails_.clear();
    }
    // Called outside the lock's scope: a redraw may read the store through thumbnailArray, and
    // locking this mutex twice on one thread would hang.
    thumbnailUpdated();
}

void ZYRVETimeLineObject::resetThumbnailStore() {
    ThumbnailLock lock(*this);
    thumbnailDic_.clear();
    thumbnails_.clear();
}

ZYRVETimeLineObject::Thumbnails ZYRVETimeLineObject::getThumbnails(double start, double duration) const {
    ThumbnailLock lock(*this);
    Thumbnails taken;
    ThumbnailPtr lastSeen;
    double end = start + duration;
    for (const auto& t : thumbnails_) {
        lastSeen = t;
        if (t->timeSec() >= start && t->timeSec() <= end) taken.push_back(t);
        // Stopping here relies on times not falling as the index rises. With records at 0, 2, 4
        // and 6 s, a window from 1 to 4 s takes 2 and 4, then stops.
        if (t->timeSec() >= end) break;
    }
    // For a window from 2.5 to 3.5 s over the same records nothing matches, and the walk stopped
    // at 4 s, so that record is returned.
    if (taken.empty() && lastSeen) taken.push_back(lastSeen);
    return taken;
}

ZYRVETimeLineObject::Thumbnails ZYRVETimeLineObject::thumbnailArray() const {
    ThumbnailLock lock(*this);
    // The copy is made before the lock is released; it shares the records themselves with the
    // store.
    return thumbnails_;
}

std::size_t ZYRVETimeLineObject::thumbnailCount() const {
    ThumbnailLock lock(*this);
    return thumbnails_.size();
}

std::int32_t ZYRVETimeLineObject::addMarkAtTime(double, double) { return -1; }
bool ZYRVETimeLineObject::isTimeMarked(double) const { return false; }
void ZYRVETimeLineObject::removeMark(std::int32_t) {}
void ZYRVETimeLineObject::clearMark() {}

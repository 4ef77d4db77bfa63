#pragma once
// The flown track as a map overlay: map points, oldest first, grown one at a
// time from the main thread while the map's overlay drawing reads them. The
// points sit behind a read-write lock; a reader holds the read side
// (lockForReading) for as long as it uses points() and pointCount(). Points
// not farther than minDistanceFilter from the last one are dropped. The
// bounding rect is fixed at creation (a quarter of the world round the first
// point) and never grows.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "geo/MapMath.h"
#include "geo/MapOverlay.h"
#include "ui/Color.h"

class CrumbPath : public geo::MapOverlay {
public:
    // initWithCenterCoordinate: a track holding that one point.
    explicit CrumbPath(const geo::Coordinate& center);
    ~CrumbPath() override = default;
    CrumbPath(const CrumbPath&) = delete;
    CrumbPath& operator=(const CrumbPath&) = delete;

    // The area to redraw, or the null rect when the point was dropped.
    geo::MapRect addCoordinate(const geo::Coordinate& c);
    // Replaces the last point; the area to redraw (null with one point, or
    // when the point before it is no more than 0.5 m away).
    geo::MapRect resetLastCoordinate(const geo::Coordinate& c);

    void lockForReading() const { lock_.lock_shared(); }
    void unlockForReading() const { lock_.unlock_shared(); }
    // Read under lockForReading.
    const geo::MapPoint* points() const { return points_.get(); }
    std::uint32_t pointCount() const { return pointCount_; }
    std::uint32_t pointSpace() const { return pointSpace_; }

    geo::MapRect boundingMapRect() const override { return boundingMapRect_; }
    // The first point.
    geo::Coordinate coordinate() const override;

    // Without the lock, from any thread.
    float lineWidth() const { return lineWidth_.load(); }
    void setLineWidth(float w) { lineWidth_.store(w); }
    std::optional<ui::Color> strokColor() const;
    void setStrokColor(std::optional<ui::Color> c);
    float minDistanceFilter() const { return minDistanceFilter_.load(); }
    void setMinDistanceFilter(float metres) { minDistanceFilter_.store(metres); }

    static constexpr std::uint32_t kInitialPointSpace = 1000;

protected:
    // Growth of the point storage to `space` points; false leaves it as it was
    // (the point is then dropped). Tests make it fail.
    virtual bool growStorage(std::uint32_t space);

private:
    mutable std::shared_mutex lock_;  // rwLock
    std::unique_ptr<geo::MapPoint[]> points_;
    std::uint32_t pointCount_ = 0;
    std::uint32_t pointSpace_ = 0;
    geo::MapRect boundingMapRect_;
    std::atomic<float> lineWidth_{0};
    std::atomic<float> minDistanceFilter_{0.5f};
    mutable std::mutex colorLock_;
    std::optional<ui::Color> strokColor_;
};

/*
 * Keeps the flown track in an array that doubles when full. Both writers convert the coordinate
 * before taking the exclusive lock, then return the rect of the changed last segment, so the
 * caller redraws only that. Readers need the shared side because growth replaces the whole array.
 * The stroke colour has its own mutex, so reading it does not wait for a point being added.
 */
#include "map/CrumbPath.h"

#include <cstring>
#include <new>

namespace {
// resetLastCoordinate's own threshold, not the filter.
constexpr double kResetMinimumMetres = 0.5;
}  // namespace

CrumbPath::CrumbPath(const geo::Coordinate& center) {
    pointSpace_ = kInitialPointSpace;
    points_.reset(new geo::MapPoint[pointSpace_]);
    const geo::MapPoint first = geo::mapPointForCoordinate(center);
    points_[0] = first;
    pointCount_ = 1;
    const double eighth = geo::kMapWorldSize / 8.0, quarter = geo::kMapWorldSize / 4.0;
    boundingMapRect_ = geo::mapRectIntersection({{first.x - eighth, first.y - eighth}, {quarter, quarter}},
                                                geo::kMapRectWorld);
}

// Takes the shared lock itself, so a thread already inside lockForReading must not call it.
geo::Coordinate CrumbPath::coordinate() const {
    std::shared_lock lock(lock_);
    return geo::coordinateForMapPoint(points_[0]);
}

std::optional<ui::Color> CrumbPath::strokColor() const {
    std::lock_guard lock(colorLock_);
    return strokColor_;
}

void CrumbPath::setStrokColor(std::optional<ui::Color> c) {
    std::lock_guard lock(colorLock_);
    strokColor_ = c;
}

bool CrumbPath::growStorage(std::uint32_t space) {
    std::unique_ptr<geo::MapPoint[]> grown(new (std::nothrow) geo::MapPoint[space]);
    if (!grown) return false;
    std::memcpy(grown.get(), points_.get(), sizeof(geo::MapPoint) * pointCount_);
    points_ = std::move(grown);
    pointSpace_ = space;
    return true;
}

geo::MapRect CrumbPath::addCoordinate(const geo::Coordinate& c) {
    const geo::MapPoint p = geo::mapPointForCoordinate(c);
    std::unique_lock lock(lock_);
    const geo::MapPoint last = points_[pointCount_ - 1];
    // Negated so that a NaN distance drops the point too, as does one exactly at the filter.
    if (!(geo::metersBetweenMapPoints(p, last) > minDistanceFilter())) return geo::kMapRectNull;
    if (pointCount_ == pointSpace_) {
        // Doubling from 1000 ends at 4,194,304,000 points, as twice that overflows 32 bits.
        if (pointSpace_ > UINT32_MAX / 2 || !growStorage(pointSpace_ * 2)) return geo::kMapRectNull;
    }
    points_[pointCount_++] = p;
    return geo::mapRectSpanning(last, p);
}

geo::MapRect CrumbPath::resetLastCoordinate(const geo::Coordinate& c) {
    const geo::MapPoint p = geo::mapPointForCoordinate(c);
    std::unique_lock lock(lock_);
    // Stored before either check, so a null rect does not mean the old point stayed.
    points_[pointCount_ - 1] = p;
    if (pointCount_ == 1) return geo::kMapRectNull;
    const geo::MapPoint before = points_[pointCount_ - 2];
    if (geo::metersBetweenMapPoints(before, p) > kResetMinimumMetres) return geo::mapRectSpanning(before, p);
    return geo::kMapRectNull;
}

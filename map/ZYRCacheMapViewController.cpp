/*
 * Drives a map through a grid of cells, with the map's own render reports as the clock. Loading
 * the view reads the saved progress and starts locating; the first valid fix either reports a
 * recent finished run or leads to startCache, which sizes the grid and requests a cell. Each full
 * render saves progress, advances the index and, after a pause, requests the next cell. The flags
 * for a built grid, an active run and an awaited render decide whether a report counts. A run ends
 * by finishing, by failing or by stopCache.
 */
#include "map/ZYRCacheMapViewController.h"

#include <cmath>

#include "dispatch/Dispatch.h"
#include "fnd/UserDefaults.h"
#include "fnd/Value.h"
#include "geo/MapMath.h"
#include "ui/LayoutResource.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapClasses.h"

namespace {
constexpr const char* kCacheLatitudeKey = "latitude";
constexpr const char* kCacheLongitudeKey = "longitude";
constexpr const char* kCacheDownloadFinishedKey = "downloadFinished";
constexpr const char* kCacheLastIndexXKey = "lastIndexX";
constexpr const char* kCacheLastIndexYKey = "lastIndexY";
constexpr const char* kCacheLastUpdateDateKey = "lastUpdateDate";
}  // namespace

// Its layout names the map's class.
ZYRCacheMapViewController::ZYRCacheMapViewController() { ZYRRegisterMapClasses(); }

ZYRCacheMapViewController::~ZYRCacheMapViewController() { invalidateTimer(); }

void ZYRCacheMapViewController::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRViewController::registerOutlets(outlets);
    outlets.outlet("mapView", mapView_);
}

// The lower bound keeps the step positive, as startCache divides by it. A visible height of 500 m
// gives 460, and one of 60 m gives 40 rather than 20.
float ZYRCacheMapViewController::stepForVisibleHeight(float metres) {
    return std::max(metres - kOverlapMetres, kOverlapMetres);
}

void ZYRCacheMapViewController::loadLastUpdateInfo() {
    const fnd::Dictionary info = fnd::UserDefaults::standard().dictionaryForKey(kZYRCacheLastUpdateInfoKey);
    const fnd::Value* lat = info.find(kCacheLatitudeKey);
    const fnd::Value* lon = info.find(kCacheLongitudeKey);
    // Without both coordinates as numbers the whole record is ignored, and lastUpdateCoordinate_
    // stays invalid, which rules out a resume.
    if (!lat || !lon || !lat->isNumber() || !lon->isNumber()) return;
    // Read back in single precision, as they were always read.
    lastUpdateCoordinate_ = {static_cast<float>(lat->toDouble()), static_cast<float>(lon->toDouble())};
    if (const auto* v = info.find(kCacheDownloadFinishedKey)) lastUpdateFinished_ = v->toBool();
    if (const auto* v = info.find(kCacheLastIndexXKey)) lastUpdateIndexX_ = static_cast<unsigned>(v->toInt());
    if (const auto* v = info.find(kCacheLastIndexYKey)) lastUpdateIndexY_ = static_cast<unsigned>(v->toInt());
    if (const auto* v = info.find(kCacheLastUpdateDateKey); v && v->isDate()) lastUpdateDate_ = v->date();
}

void ZYRCacheMapViewController::saveLastUpdateInfo() {
    // Without a valid centre the previous record stays untouched.
    if (!geo::isValid(centerCoordinate_)) return;
    fnd::Dictionary info;
    info.set(kCacheLatitudeKey, fnd::Value(centerCoordinate_.latitude));
    info.set(kCacheLongitudeKey, fnd::Value(centerCoordinate_.longitude));
    info.set(kCacheDownloadFinishedKey, fnd::Value(cacheFinished_));
    info.set(kCacheLastIndexXKey, fnd::Value(static_cast<long long>(currentXIndex_)));
    info.set(kCacheLastIndexYKey, fnd::Value(static_cast<long long>(currentYIndex_)));
    info.set(kCacheLastUpdateDateKey, fnd::Value(fnd::Date::now()));
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setObject(kZYRCacheLastUpdateInfoKey, fnd::Value(std::move(info)));
    defaults.synchronize();
}

void ZYRCacheMapViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    centerCoordinate_ = geo::kInvalidCoordinate;
    lastUpdateCoordinate_ = geo::kInvalidCoordinate;
    loadLastUpdateInfo();
    radius_ = kRadius;
    if (auto map = mapView()) {
        map->setMapType(geo::MapType::Hybrid);
        map->setDelegate(std::dynamic_pointer_cast<geo::MapViewDelegate>(self()));
        if (!map->tileProvider()) map->setTileProvider(geo::defaultTileProvider());
    }
    locationManager_ = std::make_unique<geo::LocationManager>();
    // The controller owns the location manager and the timer, so their callbacks hold it weakly; a
    // strong capture would form a cycle.
    std::weak_ptr<ZYRCacheMapViewController> weak = std::static_pointer_cast<ZYRCacheMapViewController>(self());
    locationManager_->onLocations = [weak](const std::vector<geo::Location>& locations) {
        if (auto me = weak.lock()) me->locationManagerDidUpdateLocations(locations);
    };
    locationManager_->startUpdatingLocation();
    // Started with the updates, so that a phone without a fix gives up.
    timeOutTimer_ = fnd::Timer::scheduled(kLocateTimeOut, false, [weak](fnd::Timer&) {
        if (auto me = weak.lock()) me->handleLocateTimeOut();
    });
}

void ZYRCacheMapViewController::invalidateTimer() {
    if (!timeOutTimer_) return;
    timeOutTimer_->invalidate();
    timeOutTimer_.reset();
}

void ZYRCacheMapViewController::handleLocateTimeOut() {
    // The delegate may release the controller during its callback; this reference keeps it alive
    // until the method returns.
    auto keep = self();
    invalidateTimer();
    if (locationManager_) locationManager_->stopUpdatingLocation();
    // Nothing is saved on this path, so progress from an earlier run survives a start without a
    // fix.
    if (auto d = delegate()) d->cacheMapViewControllerFailedCache(*this);
}

void ZYRCacheMapViewController::locationManagerDidUpdateLocations(const std::vector<geo::Location>& locations) {
    // Only the first location is looked at. When it is invalid the time-out keeps running and a
    // later update gets its chance.
    if (locations.empty() || !geo::isValid(locations.front().coordinate)) return;
    auto keep = self();
    invalidateTimer();
    centerCoordinate_ = locations.front().coordinate;
    if (geo::isValid(lastUpdateCoordinate_) && lastUpdateDate_ &&
        geo::distance(centerCoordinate_, lastUpdateCoordinate_) < kResumeDistance &&
        fnd::Date::now().timeIntervalSince(*lastUpdateDate_) < kResumeSeconds) {
        if (lastUpdateFinished_) {
            if (auto d = delegate()) d->cacheMapViewControllerFinishedCache(*this);
            return;
        }
        // The indices are applied to a grid built round the new fix, so a resumed cell can lie up
        // to 200 m from where it was before. Without a resume both stay at 0.
        currentXIndex_ = static_cast<int>(lastUpdateIndexX_);
        currentYIndex_ = static_cast<int>(lastUpdateIndexY_);
    }
    if (locationManager_) locationManager_->stopUpdatingLocation();
    startCache();
}

geo::MapRect ZYRCacheMapViewController::visibleMapRectForGrid() const {
    auto map = mapView();
    return map ? map->visibleMapRect() : geo::kMapRectNull;
}

void ZYRCacheMapViewController::startCache() {
    if (cacheing_ || !geo::isValid(centerCoordinate_)) return;
    auto keep = self();
    if (auto map = mapView())
        map->setCamera(geo::MapCamera::lookingAt(centerCoordinate_, centerCoordinate_, kStartAltitude));
    // Read after the camera is set, because the grid's step depends on the height visible from the
    // start altitude.
    const geo::MapRect visible = visibleMapRectForGrid();
    if (visible.isNull()) return;
    // The metres in a map point vary with latitude, so the scale is taken at the centre and used
    // for the whole grid.
    const double k = geo::metersPerMapPointAtLatitude(centerCoordinate_.latitude);
    const float v = stepForVisibleHeight(static_cast<float>(k * visible.size.height));
    // These are the highest indices, not counts. A step of 460 m gives 10000 / 460 = 21.7, rounded
    // up to 22, so the indices run from 0 to 22, which is 23 cells each way.
    maxXIndex_ = maxYIndex_ = static_cast<int>(std::ceil(radius_ * 2 / v));
    deltaPoints_ = static_cast<float>(v / k);
    gridBuilt_ = true;
    cacheing_ = true;
    cacheCurrenIndexRegion();
}

void ZYRCacheMapViewController::stopCache() {
    // Cleared first, so that work still waiting out the pause finds the run ended and requests no
    // further cell.
    cacheing_ = false;
    invalidateTimer();
    if (locationManager_) locationManager_->stopUpdatingLocation();
    // Only a run that built its grid has progress to keep.
    if (gridBuilt_) saveLastUpdateInfo();
}

geo::Coordinate ZYRCacheMapViewController::centerCoordinateForXIndex(int x, int y) const {
    const geo::MapPoint c = geo::mapPointForCoordinate(centerCoordinate_);
    // The halves are integer divisions. With a maximum of 22, index 11 is the centre and index 0
    // lies 11 steps away, 5060 m at a 460 m step. An odd maximum of 21 leaves 10 steps on the low
    // side and 11 on the high side.
    return geo::coordinateForMapPoint(
        {c.x + deltaPoints_ * (x - maxXIndex_ / 2), c.y + (y - maxYIndex_ / 2) * deltaPoints_});
}

void ZYRCacheMapViewController::cacheCurrenIndexRegion() {
    // Cells whose centre is not a valid coordinate are skipped without a render. The loop ends
    // because each skip moves the index on until the row passes the maximum.
    for (;;) {
        if (currentYIndex_ > maxYIndex_) {
            finishCache();
            return;
        }
        const geo::Coordinate cell = centerCoordinateForXIndex(currentXIndex_, currentYIndex_);
        if (geo::isValid(cell)) {
            // The zoom guard lifts the camera to 401 m, the height the cells are rendered from.
            awaitingRender_ = true;
            // The flag is raised before the camera moves, so a report delivered during setCamera
            // still counts.
            if (auto map = mapView()) map->setCamera(geo::MapCamera::lookingAt(cell, cell, kCellAltitude));
            return;
        }
        updateCurrentIndex();
    }
}

// Columns advance fastest and include the maximum: with a maximum of 22, (22, 0) is followed by
// (0, 1).
void ZYRCacheMapViewController::updateCurrentIndex() {
    if (currentXIndex_ < maxXIndex_) {
        ++currentXIndex_;
    } else {
        currentXIndex_ = 0;
        ++currentYIndex_;
    }
}

void ZYRCacheMapViewController::didFinishRenderingMap(geo::MapView&, bool fullyRendered) {
    // No grid yet (still locating), or the run has ended: nothing to retry or go on with.
    // A report that answers no request (during the pause) is no cell's.
    if (!gridBuilt_ || !cacheing_ || !awaitingRender_) return;
    // Cleared before anything else, so that one request takes one report and a retry below can
    // raise it again.
    awaitingRender_ = false;
    auto keep = self();
    if (!fullyRendered) {
        // The index is unchanged, so the same cell is requested again. Ten retries are allowed;
        // the eleventh incomplete render in a row fails the run.
        if (++retryTime_ <= kMaxRetries) cacheCurrenIndexRegion();
        else faileCache();
        return;
    }
    retryTime_ = 0;
    // Saved before the index advances, so the record names the cell just rendered and a resumed
    // run starts by repeating it.
    saveLastUpdateInfo();
    updateCurrentIndex();
    auto me = std::static_pointer_cast<ZYRCacheMapViewController>(keep);
    // The delayed work holds the controller strongly through the pause; the check on cacheing_ is
    // what lets stopCache end the walk in the meantime.
    dispatch::afterMain(kPauseSeconds, [me] {
        if (me->cacheing_) me->cacheCurrenIndexRegion();
    });
}

void ZYRCacheMapViewController::regionDidChange(geo::MapView& map, bool) {
    if (auto* customs = dynamic_cast<ZYRCustomsMapView*>(&map)) customs->checkAndResetZoomScale();
}

void ZYRCacheMapViewController::finishCache() {
    auto keep = self();
    cacheing_ = false;
    // Set before saving, so that the record marks the run as finished and a start soon after
    // nearby can report at once.
    cacheFinished_ = true;
    saveLastUpdateInfo();
    if (auto d = delegate()) d->cacheMapViewControllerFinishedCache(*this);
}

void ZYRCacheMapViewController::faileCache() {
    auto keep = self();
    cacheing_ = false;
    cacheFinished_ = false;
    // The index still names the cell that would not render, so a later resume tries that cell
    // first.
    saveLastUpdateInfo();
    if (auto d = delegate()) d->cacheMapViewControllerFailedCache(*this);
}

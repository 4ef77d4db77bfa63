#pragma once
// Map pre-caching: an unseen map (alpha 0, behind the home screen) walks a
// square grid of views round the phone's position, 5 km each way, one cell
// at a time with a 1 s pause after each fully rendered one, so that the tile
// cache holds the area's tiles. Progress is kept in "ZYRCacheLastUpdateInfo":
// a run cut short resumes at its cell, and a start within 200 m and a week of
// a finished run reports finished at once. Runs once; the owner releases it
// after any ending. Main thread.
//
// Where this differs from the run it follows: stopCache saves only once this
// run has built its grid (an owner's stop after the "recent run" report no
// longer writes a fresh unfinished run at cell 0); the step between cells is
// never below 40 m (max(v − 40, 40)); the 10 s locate time-out starts with the
// location updates and ends at the first valid fix; and render reports are
// ignored while no grid exists, after the run has ended, and while no cell
// is waiting for one (the 1 s pause).

#include <memory>
#include <optional>
#include <vector>

#include "fnd/Date.h"
#include "fnd/RunLoop.h"
#include "geo/LocationManager.h"
#include "geo/MapView.h"
#include "ZYRWidget/ZYRViewController.h"

class ZYRCacheMapViewController;
class ZYRCustomsMapView;

inline constexpr const char* kZYRCacheLastUpdateInfoKey = "ZYRCacheLastUpdateInfo";

class ZYRCacheMapViewControllerDelegate {
public:
    virtual ~ZYRCacheMapViewControllerDelegate() = default;
    virtual void cacheMapViewControllerFinishedCache(ZYRCacheMapViewController& controller) = 0;
    virtual void cacheMapViewControllerFailedCache(ZYRCacheMapViewController& controller) = 0;
};

class ZYRCacheMapViewController : public ZYRViewController, public geo::MapViewDelegate {
public:
    ZYRCacheMapViewController();
    ~ZYRCacheMapViewController() override;
    std::string className() const override { return "ZYRCacheMapViewController"; }
    std::shared_ptr<ZYRCacheMapViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRCacheMapViewControllerDelegate> d) { delegate_ = std::move(d); }

    void registerOutlets(ui::OutletRegistry& outlets) override;
    // Loads the saved progress, makes the map hybrid and starts locating (and the time-out).
    void viewDidLoad() override;
    // Walks the grid round centerCoordinate; nothing while a run is active or without a centre.
    virtual void startCache();
    // Ends a run: no report follows; saves when this run built its grid.
    void stopCache();

    // geo::MapViewDelegate
    void didFinishRenderingMap(geo::MapView& map, bool fullyRendered) override;
    void regionDidChange(geo::MapView& map, bool animated) override;
    // The location manager's fixes (the first valid one counts).
    void locationManagerDidUpdateLocations(const std::vector<geo::Location>& locations);
    void handleLocateTimeOut();

    std::shared_ptr<ZYRCustomsMapView> mapView() const { return mapView_.lock(); }
    float radius() const { return radius_; }
    geo::Coordinate centerCoordinate() const { return centerCoordinate_; }
    int maxXIndex() const { return maxXIndex_; }
    int maxYIndex() const { return maxYIndex_; }
    int currentXIndex() const { return currentXIndex_; }
    int currentYIndex() const { return currentYIndex_; }
    float deltaPoints() const { return deltaPoints_; }
    int retryTime() const { return retryTime_; }
    bool isCacheing() const { return cacheing_; }
    bool isCacheFinished() const { return cacheFinished_; }
    geo::Coordinate lastUpdateCoordinate() const { return lastUpdateCoordinate_; }
    bool lastUpdateFinished() const { return lastUpdateFinished_; }
    unsigned lastUpdateIndexX() const { return lastUpdateIndexX_; }
    unsigned lastUpdateIndexY() const { return lastUpdateIndexY_; }
    std::optional<fnd::Date> lastUpdateDate() const { return lastUpdateDate_; }
    bool hasLocateTimer() const { return timeOutTimer_ != nullptr; }
    geo::LocationManager* locationManager() const { return locationManager_.get(); }

    // The centre of a cell: column 0 the western edge, row 0 the northern one.
    geo::Coordinate centerCoordinateForXIndex(int x, int y) const;
    // Metres between cell centres for a visible height: 40 m less, never below 40 m.
    static float stepForVisibleHeight(float metres);

    static constexpr float kRadius = 5000.0f;
    static constexpr double kStartAltitude = 400.0;
    static constexpr double kCellAltitude = 1.0;
    static constexpr float kOverlapMetres = 40.0f;
    static constexpr int kMaxRetries = 10;
    static constexpr double kPauseSeconds = 1.0;
    static constexpr double kLocateTimeOut = 10.0;
    static constexpr double kResumeDistance = 200.0;
    static constexpr double kResumeSeconds = 604800.0;

protected:
    void setCacheing(bool c) { cacheing_ = c; }
    // The visible rect the grid's step comes from, right after the 400 m camera.
    virtual geo::MapRect visibleMapRectForGrid() const;

private:
    void cacheCurrenIndexRegion();
    void updateCurrentIndex();
    void finishCache();
    void faileCache();
    void saveLastUpdateInfo();
    void loadLastUpdateInfo();
    void invalidateTimer();

    std::weak_ptr<ZYRCacheMapViewControllerDelegate> delegate_;
    std::weak_ptr<ZYRCustomsMapView> mapView_;
    std::unique_ptr<geo::LocationManager> locationManager_;
    float radius_ = kRadius;
    geo::Coordinate centerCoordinate_ = geo::kInvalidCoordinate;
    int maxXIndex_ = 0, maxYIndex_ = 0;
    int currentXIndex_ = 0, currentYIndex_ = 0;
    float deltaPoints_ = 0;
    int retryTime_ = 0;
    bool cacheing_ = false;
    bool cacheFinished_ = false;
    bool gridBuilt_ = false;
    bool awaitingRender_ = false;  // a cell was requested and has not reported
    geo::Coordinate lastUpdateCoordinate_ = geo::kInvalidCoordinate;
    bool lastUpdateFinished_ = false;
    unsigned lastUpdateIndexX_ = 0, lastUpdateIndexY_ = 0;
    std::optional<fnd::Date> lastUpdateDate_;
    std::shared_ptr<fnd::Timer> timeOutTimer_;
};

/*
 * Drives the weather widget from location fixes. initializeSteps must run first: it creates the
 * client and the location manager and subscribes to app activation. A location update starts a
 * reverse geocode for the city and a weather query, whose answers come later and fill the labels
 * through updateCurrentCity and updateWeatherTemp. The fan runs beside this on its own timer. The
 * geocode, weather and timer callbacks hold a weak copy of alive_ and do nothing once the view is
 * gone.
 */
#include "app/home/ZYRWeatherView.h"

#include <cmath>
#include <limits>

#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "geo/Geocoder.h"
#include "ui/Animation.h"
#include "ui/Image.h"

ZYRWeatherView::ZYRWeatherView() = default;

// Stays hidden until updateWeatherTemp shows it, which initializeSteps already brings about with
// empty values.
ZYRWeatherView::ZYRWeatherView(const ui::Rect& frame) : ZYRView(frame) { setHidden(true); }

ZYRWeatherView::~ZYRWeatherView() {
    // Both are stopped here, while the members their callbacks use still exist.
    if (weatherRequest_) weatherRequest_->cancel();
    if (fanTimer_) fanTimer_->invalidate();
}

void ZYRWeatherView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("weatherImageView", weatherImageView_);
    r.outlet("tempLabel", tempLabel_);
    r.outlet("cityLabel", cityLabel_);
    r.outlet("windSpeedLabel", windSpeedLabel_);
    r.outlet("windDirectionLabel", windDirectionLabel_);
    r.outlet("windFanImageView", windFanImageView_);
}

void ZYRWeatherView::initializeSteps() {
    ZYR_ASSERT_MAIN_THREAD();
    // Made before locating starts, since a fix that finds no client sends no weather query.
    weatherAPI_ = ZYRWeatherAPI::fromUserDefaults();
    locationManager_ = std::make_unique<geo::LocationManager>();
    // The handler is in place before updates start, so that no early fix is missed.
    locationManager_->onLocations = [this](const std::vector<geo::Location>& l) { locationManagerDidUpdateLocations(l); };
    locationManager_->startUpdatingLocation();
    // The fan stops after its spin time, so each activation starts it again and asks for locations
    // anew.
    becameActive_ = fnd::NotificationCenter::defaultCenter().addObserver(
        fnd::kApplicationDidBecomeActiveNotification,
        [this](const fnd::Notification&) { rotateFanImageViewAndUpdateLocation(); }, fnd::Delivery::MainQueue);
    rotateFanImageView();
    updateWeatherTemp(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    updateCurrentCity(ZYRWeatherModel::kMissingText);
}

void ZYRWeatherView::rotateFanImageView() {
    auto fan = windFanImageView();
    if (!fan) return;
    // One full turn in radians every three seconds at even speed, so a spin of ten seconds makes a
    // little over three turns.
    auto rotation = ui::BasicAnimation::make("transform.rotation.z", std::nullopt, ui::AnimValue(6.2831855), 3.0,
                                             ui::TimingFunction::linear());
    rotation->cumulative = true;
    rotation->repeatCount = std::numeric_limits<float>::infinity();
    fan->layer()->addAnimation(rotation, kZYRWeatherFanAnimationKey);  // replaces a running one
    // Without end it would draw the screen at every display interval while the weather cannot load.
    if (fanTimer_) fanTimer_->invalidate();
    std::weak_ptr<bool> alive = alive_;
    fanTimer_ = fnd::Timer::scheduled(kZYRWeatherFanSpinSeconds, false, [this, alive](fnd::Timer&) {
        if (!alive.expired()) stopRotateFanImageView();
    });
}

void ZYRWeatherView::stopRotateFanImageView() {
    if (fanTimer_) {
        fanTimer_->invalidate();
        fanTimer_.reset();
    }
    // This clears every animation on the fan's layer, not only the rotation, so another one added
    // there would end too.
    if (auto fan = windFanImageView()) fan->layer()->removeAllAnimations();
}

void ZYRWeatherView::beginUpdatingLocation() {
    // Before initializeSteps there is no manager, and the call does nothing.
    if (locationManager_) locationManager_->startUpdatingLocation();
}

void ZYRWeatherView::stopUpdatingLocation() {
    if (locationManager_) locationManager_->stopUpdatingLocation();
}

void ZYRWeatherView::rotateFanImageViewAndUpdateLocation() {
    rotateFanImageView();
    beginUpdatingLocation();
}

void ZYRWeatherView::locationManagerDidUpdateLocations(const std::vector<geo::Location>& locations) {
    // back() on an empty list is undefined. Otherwise the last entry is taken as the current
    // place.
    if (locations.empty()) return;
    const auto& coordinate = locations.back().coordinate;
    updateLocationNameWithCoordinate(coordinate);
    getCurrentWeatherWithCoordinate(coordinate);
}

void ZYRWeatherView::updateLocationNameWithCoordinate(const geo::Coordinate& coordinate) {
    // alive_ is destroyed with the view, so an expired copy means that this must not be touched;
    // the callback tests it first.
    std::weak_ptr<bool> alive = alive_;
    geo::reverseGeocode(coordinate, [this, alive](const std::vector<geo::Placemark>& placemarks,
                                                  const std::optional<fnd::Error>& error) {
        if (alive.expired() || error || placemarks.empty()) return;  // a failure keeps the last name
        updateCurrentCity(placemarks.front().locality);
    });
}

void ZYRWeatherView::getCurrentWeatherWithCoordinate(const geo::Coordinate& coordinate) {
    if (!weatherAPI_) return;
    // One query in flight: a slow service must not pile them up at a fix a second.
    if (weatherRequest_) weatherRequest_->cancel();
    std::weak_ptr<bool> alive = alive_;
    // The handle must stay in the member: if it were let go, the answer would be dropped.
    weatherRequest_ = weatherAPI_->currentWeather(
        coordinate, [this, alive](const std::optional<ZYRWeatherReport>& report, const std::optional<fnd::Error>& error) {
            if (alive.expired()) return;
            if (error || !report) {
                // A failure replaces the old readings with placeholders, so stale weather is not
                // shown; the city name stays.
                updateWeatherTemp(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
                stopRotateFanImageView();  // nothing more is loading
                return;
            }
            // After a success the fan is left turning until its timer ends.
            updateWeatherTemp(report->temperature, report->windSpeed, report->windDirection,
                              ZYRWeatherModel::weatherIconName(report->conditionCode));
        });
}

void ZYRWeatherView::updateWeatherTemp(std::optional<double> temp, std::optional<double> windSpeed,
                                       std::optional<double> windDirection,
                                       std::optional<std::string> weatherIconName) {
    // Any result shows the view, even one in which every value is missing.
    setHidden(false);
    if (auto l = tempLabel()) l->setText(ZYRWeatherModel::temperatureText(temp));
    if (auto l = windSpeedLabel()) l->setText(ZYRWeatherModel::windSpeedText(windSpeed));
    if (auto l = windDirectionLabel()) l->setText(ZYRWeatherModel::windDirectionText(windDirection));
    // Without a name the image is set to null, so an old icon does not stay beside new values.
    if (auto icon = weatherImageView())
        icon->setImage(weatherIconName ? ui::Image::named(*weatherIconName) : nullptr);
}

void ZYRWeatherView::updateCurrentCity(const std::string& city) {
    if (auto l = cityLabel()) l->setText(city);
}

std::string ZYRWeatherView::getWindDirectionStringWithDegree(float degree) {
    // A degree is present in every call, so a bearing outside the circle gives "None" and not the
    // text for a missing value.
    return ZYRWeatherModel::windDirectionText(static_cast<double>(degree));
}

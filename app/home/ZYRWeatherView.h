#pragma once
// The home screen's weather widget: follows the location, names the city,
// asks the weather service for the current weather there and shows
// temperature, wind speed, wind direction and a condition icon, with a fan
// that spins while the home screen is visible, for a bounded time and not
// past a failed load, so that an idle home screen draws nothing.

#include <memory>
#include <optional>
#include <string>

#include "app/home/ZYRWeatherAPI.h"
#include "fnd/Observation.h"
#include "geo/LocationManager.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ZYRWidget/ZYRView.h"

inline constexpr const char* kZYRWeatherFanAnimationKey = "rotationAnimation";
inline constexpr const char* kZYRWeatherFanImageName = "weather_wind_fan";
// How long the fan spins from its start at most.
inline constexpr double kZYRWeatherFanSpinSeconds = 10.0;

namespace fnd {
class Timer;
}

class ZYRWeatherView : public ZYRView {
public:
    ZYRWeatherView();
    explicit ZYRWeatherView(const ui::Rect& frame);  // made in code: starts hidden
    ~ZYRWeatherView() override;
    std::string className() const override { return "ZYRWeatherView"; }
    void registerOutlets(ui::OutletRegistry& r) override;

    // Once, when the home screen starts its services.
    void initializeSteps();
    void rotateFanImageView();
    void stopRotateFanImageView();
    void beginUpdatingLocation();
    void stopUpdatingLocation();
    void rotateFanImageViewAndUpdateLocation();

    void locationManagerDidUpdateLocations(const std::vector<geo::Location>& locations);
    void updateLocationNameWithCoordinate(const geo::Coordinate& coordinate);
    void getCurrentWeatherWithCoordinate(const geo::Coordinate& coordinate);
    // Each value on its own; a missing one shows "N/A" (no icon).
    void updateWeatherTemp(std::optional<double> temp, std::optional<double> windSpeed,
                           std::optional<double> windDirection, std::optional<std::string> weatherIconName);
    void updateCurrentCity(const std::string& city);
    static std::string getWindDirectionStringWithDegree(float degree);

    std::shared_ptr<ui::ImageView> weatherImageView() const { return weatherImageView_.lock(); }
    std::shared_ptr<ui::Label> tempLabel() const { return tempLabel_.lock(); }
    std::shared_ptr<ui::Label> cityLabel() const { return cityLabel_.lock(); }
    std::shared_ptr<ui::Label> windSpeedLabel() const { return windSpeedLabel_.lock(); }
    std::shared_ptr<ui::Label> windDirectionLabel() const { return windDirectionLabel_.lock(); }
    std::shared_ptr<ui::ImageView> windFanImageView() const { return windFanImageView_.lock(); }
    geo::LocationManager* locationManager() const { return locationManager_.get(); }
    const std::shared_ptr<ZYRWeatherAPI>& weatherAPI() const { return weatherAPI_; }

private:
    std::weak_ptr<ui::ImageView> weatherImageView_, windFanImageView_;
    std::weak_ptr<ui::Label> tempLabel_, cityLabel_, windSpeedLabel_, windDirectionLabel_;
    std::unique_ptr<geo::LocationManager> locationManager_;
    std::shared_ptr<ZYRWeatherAPI> weatherAPI_;
    std::shared_ptr<ZYRWeatherAPI::Request> weatherRequest_;
    fnd::Observation becameActive_;
    std::shared_ptr<fnd::Timer> fanTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

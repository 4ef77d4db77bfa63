#pragma once
// The flight screen's instrument cluster: the radar centred on the pilot
// (aircraft and home placed by bearing and distance, turned to the phone's
// heading, range rings), the attitude ball with the gimbal-yaw arcs, the
// distance, height and speed read-outs in the user's units, the gimbal
// heading, the vision-positioning panel and the camera strip; on the pad two
// speed gauges. Raises "aircraft_isbehind_self" when the aircraft moves
// behind the pilot. The hub's instruments controller creates it, feeds it
// from the flight state and is its delegate. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "fnd/Observation.h"
#include "geo/Location.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "telemetry/ZYRFlightState.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

class AttitudeBall;
class ZYRAircraftView;
class ZYRAttitudeBallYawDrawView;
class ZYRAttitudeIndicateView;
class ZYRAttitudeRadarScaleView;
class ZYRAttitudeVisionView;
class ZYRAttitudeView;
class ZYRCameraOsdView;
class ZYRGimbalScaleView;

class ZYRAttitudeViewDelegate {
public:
    virtual ~ZYRAttitudeViewDelegate() = default;
    // attitudeView:didUpdateDistance: metres between the home point and the aircraft.
    virtual void attitudeViewDidUpdateDistance(ZYRAttitudeView& view, float distance) = 0;
};

class ZYRAttitudeView : public ZYRView {
public:
    ZYRAttitudeView();
    std::string className() const override { return "ZYRAttitudeView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;
    // initWithDefaultNib, then setup.
    static std::shared_ptr<ZYRAttitudeView> create();

    // ---- Fed by the instruments controller
    // An OSD push (OsdPush): the read-outs, the ball, the aircraft on the
    // radar and the vision panel; a recorded home point (HomePush); then the
    // distance to home, when the state knows it.
    void updateFlightState(const ZYRFlightState& state, ZYRFlightFields changed);
    // A record read as the flight state model reads it (ZYRFlightStateRecords),
    // for what draws the view without the model (pictures, tests).
    void updateOsdData(const ZYROsdStruct& osd);
    void updateHomePoint(const OsdHomeData& home);
    void setIsLeft(bool left) { isLeft_ = left; }
    bool isLeft() const { return isLeft_; }
    void updateGimbalAtti(const GimbalData& gimbal);
    void updateHeading(const geo::Heading& heading);
    void updateDeviceCoordinate(const geo::Coordinate& c) { deviceCoordinate_ = c; }
    void updateRemoteControlCoordinate(const geo::Coordinate& c) { rcCoordinate_ = c; }
    // 0 normal, 1 ground-station artwork (pad); others change nothing.
    void changeBgType(unsigned type);
    void reset();

    void setDelegate(std::weak_ptr<ZYRAttitudeViewDelegate> d) { delegate_ = std::move(d); }

    // ---- Vision panel and flags
    void setIsVisionWork(bool open);
    bool isUltrasonicUsed() const { return isUltrasonicUsed_; }
    void setIsBehindSelf(bool behind);
    bool isBehindSelf() const { return isBehindSelf_; }
    bool isCameraOsdVisible() const { return isCameraOsdVisible_; }
    void setIsCameraOsdVisible(bool) {}  // the strip stays where the layout puts it
    void expandedBtnAction() { setIsCameraOsdVisible(!isCameraOsdVisible_); }

    // ---- Geometry (degrees clockwise from north; metres)
    // Bearing from p to t; 0 when either is invalid or they coincide. The
    // ratio under the arccos is clamped to [-1, 1] (rounding can put it over).
    static double bearing(const geo::Coordinate& p, const geo::Coordinate& t);
    // The same from the two distances: f from the pilot to the point at the
    // target's latitude and the pilot's longitude, e to the target.
    static double bearingForDistances(double f, double e, bool northOrLevel, bool eastOrLevel);
    geo::Coordinate pilotPoint() const;
    double angleOfHome() const { return bearing(pilotPoint(), homeCoordinate_); }
    double angleOfDrone() const { return bearing(pilotPoint(), droneCoordinate_); }
    double distanceOfHome() const;
    double distanceOfDrone() const;
    // The aircraft icon's y on the disc for a distance; the home icon's offset.
    float aircraftScale(double distance) const;
    float homeScale(double distance) const;

    // ---- State read back
    bool hasHomePoint() const { return hasHomePoint_; }
    bool hasAircraftPoint() const { return hasAircraftPoint_; }
    bool hasMotion() const { return hasMotion_; }
    bool hasGimbalYaw() const { return hasGimbalYaw_; }
    float aircraftYaw() const { return aircraftYaw_; }
    float gimbalYaw() const { return gimbalYaw_; }
    float yawAngleOppositeDrone() const { return yawAngleOppositeDrone_; }
    float deviceHeading() const { return deviceHeading_; }
    float radarRadius() const { return radarRadius_; }
    float topOffset() const { return topOffset_; }
    const geo::Coordinate& rcCoordinate() const { return rcCoordinate_; }
    const geo::Coordinate& deviceCoordinate() const { return deviceCoordinate_; }
    const geo::Coordinate& droneCoordinate() const { return droneCoordinate_; }
    const geo::Coordinate& homeCoordinate() const { return homeCoordinate_; }

    // ---- Outlets
    std::shared_ptr<ui::View> view() const { return view_; }
    std::shared_ptr<ui::View> aircraftSuperView() const { return aircraftSuperView_.lock(); }
    std::shared_ptr<ZYRAircraftView> aircraftView() const { return aircraftView_.lock(); }
    std::shared_ptr<ui::ImageView> radarView() const { return radarView_.lock(); }
    std::shared_ptr<ZYRAttitudeRadarScaleView> radarScaleView() const { return radarScaleView_.lock(); }
    std::shared_ptr<ui::View> homeSuperView() const { return homeSuperView_.lock(); }
    std::shared_ptr<ui::ImageView> homeView() const { return homeView_.lock(); }
    std::shared_ptr<AttitudeBall> attitudeBall() const { return attitudeBall_.lock(); }
    std::shared_ptr<ZYRAttitudeBallYawDrawView> attitudeBallYawDrawView() const {
        return attitudeBallYawDrawView_.lock();
    }
    std::shared_ptr<ZYRGimbalScaleView> gimbalScaleView() const { return gimbalScaleView_.lock(); }
    std::shared_ptr<ui::Label> gimbalDegreeLabel() const { return gimbalDegreeLabel_.lock(); }
    std::shared_ptr<ui::Label> distanceLabel() const { return distanceLabel_.lock(); }
    std::shared_ptr<ui::Label> heightLabel() const { return heightLabel_.lock(); }
    std::shared_ptr<ZYRLabel> verticalSpeedLabel() const { return verticalSpeedLabel_.lock(); }
    std::shared_ptr<ZYRLabel> horizontalSpeedLabel() const { return horizontalSpeedLabel_.lock(); }
    std::shared_ptr<ZYRImageView> speedDirectionImageView() const { return speedDirectionImageView_.lock(); }
    std::shared_ptr<ZYRAttitudeVisionView> visionView() const { return visionView_.lock(); }
    std::shared_ptr<ZYRImageView> lineSeperatorView() const { return lineSeperatorView_.lock(); }
    std::shared_ptr<ui::ImageView> rightBgView() const { return rightBgView_.lock(); }
    std::shared_ptr<ui::ImageView> radarBackgroundImageView() const { return radarBackgroundImageView_.lock(); }
    std::shared_ptr<ui::ImageView> speedBackgroundImageView() const { return speedBackgroundImageView_.lock(); }
    std::shared_ptr<ui::ImageView> visionBackgroundImageView() const { return visionBackgroundImageView_.lock(); }
    std::shared_ptr<ZYRCameraOsdView> cameraOsdView() const { return cameraOsdView_.lock(); }
    const std::shared_ptr<ZYRAttitudeIndicateView>& vsAttitudeIndicateView() const { return vsAttitudeIndicateView_; }
    const std::shared_ptr<ZYRAttitudeIndicateView>& hsAttitudeIndicateView() const { return hsAttitudeIndicateView_; }
    // The names the camera strip shows.
    static const std::vector<std::string>& cameraOsdParamNames();

private:
    void initView();
    void showReadouts(const ZYRFlightState& state);
    void showVision(const ZYRFlightState::Vision& vision);
    void updateDistance(float homeDistance);
    void updateAttitude();
    void updateYaw();
    void freshVisionCameraOsd();
    void showBehindWarning();

    std::weak_ptr<ZYRAttitudeViewDelegate> delegate_;
    bool hasHomePoint_ = false, hasAircraftPoint_ = false, hasMotion_ = false, hasGimbalYaw_ = false;
    float aircraftYaw_ = 0, gimbalYaw_ = 0, yawAngleOppositeDrone_ = 0, deviceHeading_ = 0;
    geo::Location homeLocation_, aircraftLocation_;
    geo::Coordinate rcCoordinate_ = geo::kInvalidCoordinate, deviceCoordinate_ = geo::kInvalidCoordinate;
    geo::Coordinate droneCoordinate_ = geo::kInvalidCoordinate, homeCoordinate_ = geo::kInvalidCoordinate;
    float radarRadius_ = 0, topOffset_ = 0;
    bool isLeft_ = false;
    bool isUltrasonicUsed_ = false;
    bool isCameraOsdVisible_ = false;
    bool isBehindSelf_ = false;
    ui::Rect visionViewFrame_, rightBgViewFrame_, cameraOsdViewFrame_, cameraOsdVisibleBtnFrame_;

    std::shared_ptr<ui::View> view_;
    std::weak_ptr<ui::View> aircraftSuperView_;
    std::weak_ptr<ZYRAircraftView> aircraftView_;
    std::weak_ptr<ui::ImageView> radarView_;
    std::weak_ptr<ZYRAttitudeRadarScaleView> radarScaleView_;
    std::weak_ptr<ui::View> homeSuperView_;
    std::weak_ptr<ui::ImageView> homeView_;
    std::weak_ptr<AttitudeBall> attitudeBall_;
    std::weak_ptr<ZYRAttitudeBallYawDrawView> attitudeBallYawDrawView_;
    std::weak_ptr<ZYRGimbalScaleView> gimbalScaleView_;
    std::weak_ptr<ui::Label> gimbalDegreeLabel_, distanceLabel_, heightLabel_;
    std::weak_ptr<ZYRLabel> verticalSpeedLabel_, horizontalSpeedLabel_;
    std::weak_ptr<ZYRImageView> speedDirectionImageView_;
    std::weak_ptr<ZYRAttitudeVisionView> visionView_;
    std::weak_ptr<ZYRImageView> lineSeperatorView_;
    std::weak_ptr<ui::ImageView> rightBgView_;
    std::weak_ptr<ui::ImageView> radarBackgroundImageView_, speedBackgroundImageView_, visionBackgroundImageView_;
    std::weak_ptr<ZYRCameraOsdView> cameraOsdView_;
    std::weak_ptr<ZYRView> cameraOsdVisibleBtn_;
    std::weak_ptr<ZYRImageView> cameraOsdVisibleIcon_;
    std::shared_ptr<ZYRAttitudeIndicateView> vsAttitudeIndicateView_, hsAttitudeIndicateView_;
    std::vector<fnd::Observation> paramRefreshes_;
    ZYRFlightState fedRecords_;  // what updateOsdData and updateHomePoint read into
};

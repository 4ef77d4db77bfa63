/*
 * Turns flight state, magnetic heading and gimbal data into read-outs and a radar. The feeds store
 * their part (yaws, heading, coordinates), and updateAttitude places the home icon, aircraft, disc
 * and yaw arcs from whatever is stored, once initView has measured the layout. In a flight-state
 * push the read-outs come first, since they store the aircraft's point that the distance step
 * needs, and placement comes last. While the simulator runs, speeds and height come from the
 * flight record instead.
 */
#include "flight/ZYRAttitudeView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/gimbal/ZYRGimbalScaleView.h"
#include "camera/bar/ZYRCameraOsdView.h"
#include "flight/AttitudeBall.h"
#include "flight/ZYRAttitudeBallYawDrawView.h"
#include "flight/ZYRAttitudeIndicateView.h"
#include "flight/ZYRAttitudeRadarScaleView.h"
#include "flight/ZYRAttitudeReadouts.h"
#include "flight/ZYRAttitudeVisionView.h"
#include "flight/ZYRFlightClasses.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/ThreadCheck.h"
#include "map/ZYRAircraftView.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "telemetry/ZYRFlightStateRecords.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Screen.h"

namespace {
constexpr double kAttPi = std::numbers::pi;
constexpr double kAttDegree = kAttPi / 180.0;
constexpr double kRadarRange = 500.0;          // metres to the rim
constexpr double kVisionSimulatorCeiling = 3.0;  // metres: the simulator's sensor height limit
constexpr float kVisionAnimation = 0.3f;
constexpr const char* kAttitudeNotAvailable = "N/A";
constexpr const char* kBehindWarning = "aircraft_isbehind_self";
constexpr const char* kGimbalDegreeUnit = "\u02DA";  // ring above
constexpr ZYRReadoutFontSizes kGimbalDegreeSizes{15, 13};
constexpr ui::Size kAttitudeGaugeSize{85, 35};

// Valid and not (0, 0): either magnitude 1e-10 or more.
bool attitudeIsUsable(const geo::Coordinate& c) {
    // One coordinate at zero is fine: latitude 0, longitude 20 passes, while both under 1e-10
    // counts as no position.
    return geo::isValid(c) && (std::fabs(c.latitude) >= 1e-10 || std::fabs(c.longitude) >= 1e-10);
}

// Degrees clockwise from north from the arccos of f / e (clamped: rounding
// can put the ratio just over 1, and the arccos would give NaN).
double bearingFromRatio(double f, double e, bool northOrLevel, bool eastOrLevel, bool westOrLevel) {
    // f is the north-south leg and e the straight distance, so f / e is the cosine of the angle
    // off the meridian. With f = 1 and e = 2 that is 60 degrees, giving 60 to the north-east, 300
    // north-west, 120 south-east and 240 south-west.
    const double a = std::acos(std::clamp(f / e, -1.0, 1.0));
    double rad;
    // Level counts as east here, so a target due north gives 0, not 360.
    if (northOrLevel) rad = eastOrLevel ? a : 2 * kAttPi - a;
    else rad = westOrLevel ? kAttPi + a : kAttPi - a;
    return rad / kAttDegree;
}

void attitudeSetImage(const std::shared_ptr<ui::ImageView>& v, const char* name) {
    if (v) v->setImage(ui::Image::named(name));
}

// The frame of a view in another's coordinates (the transforms are identity at setup).
ui::Rect attitudeFrameIn(const std::shared_ptr<ui::View>& v, const ui::View* in) {
    return v ? v->convertRectTo(v->bounds(), in) : ui::Rect{};
}
}  // namespace

ZYRAttitudeView::ZYRAttitudeView() { ZYRRegisterFlightClasses(); }

std::shared_ptr<ZYRAttitudeView> ZYRAttitudeView::create() { return ZYRView::create<ZYRAttitudeView>(); }

const std::vector<std::string>& ZYRAttitudeView::cameraOsdParamNames() {
    static const std::vector<std::string> names = {
        kParam_Camera_ImageSize,   kParam_Camera_ImageQuality, kParam_Camera_ImageFormat, kParam_Camera_WhiteBalance,
        kParam_Camera_VideoFormat, kParam_Camera_VideoQuality, kParam_Camera_Metering,    kParam_Camera_DigitalFilter};
    return names;
}

void ZYRAttitudeView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("view", view_);
    r.outlet("aircraftSuperView", aircraftSuperView_);
    r.outlet("aircraftView", aircraftView_);
    r.outlet("radarView", radarView_);
    r.outlet("radarScaleView", radarScaleView_);
    r.outlet("homeSuperView", homeSuperView_);
    r.outlet("homeView", homeView_);
    r.outlet("attitudeBall", attitudeBall_);
    r.outlet("attitudeBallYawDrawView", attitudeBallYawDrawView_);
    r.outlet("gimbalScaleView", gimbalScaleView_);
    r.outlet("gimbalDegreeLabel", gimbalDegreeLabel_);
    r.outlet("distanceLabel", distanceLabel_);
    r.outlet("heightLabel", heightLabel_);
    r.outlet("verticalSpeedLabel", verticalSpeedLabel_);
    r.outlet("horizontalSpeedLabel", horizontalSpeedLabel_);
    r.outlet("speedDirectionImageView", speedDirectionImageView_);
    r.outlet("visionView", visionView_);
    r.outlet("lineSeperatorView", lineSeperatorView_);
    r.outlet("rightBgView", rightBgView_);
    r.outlet("radarBackgroundImageView", radarBackgroundImageView_);
    r.outlet("speedBackgroundImageView", speedBackgroundImageView_);
    r.outlet("visionBackgroundImageView", visionBackgroundImageView_);
    r.outlet("cameraOsdView", cameraOsdView_);
    r.outlet("cameraOsdVisibleBtn", cameraOsdVisibleBtn_);
    r.outlet("cameraOsdVisibleIcon", cameraOsdVisibleIcon_);
}

void ZYRAttitudeView::viewDidInit() {
    ZYRView::viewDidInit();
    initView();
}

// The order matters: the radar's measures and the saved frames must be in place before
// setIsVisionWork and reset at the end, which animate to those frames and place the icons by those
// measures.
void ZYRAttitudeView::initView() {
    setUserInteractionEnabled(false);
    if (UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad && view_) {
        const ui::Rect s = attitudeFrameIn(speedBackgroundImageView(), view_.get());
        auto gauge = [&](double dx, const char* head, int type) {
            auto g = std::make_shared<ZYRAttitudeIndicateView>(
                ui::Rect{s.origin.x + dx, s.origin.y + 33, kAttitudeGaugeSize.width, kAttitudeGaugeSize.height});
            g->headTipLabel()->setText(head);
            g->headTipLabel()->setFont(ui::Font::systemFont(12));
            g->configureIndicateSectorViewType(type);
            g->setBackgroundColor(ui::Color::clear());
            view_->addSubview(g);
            return g;
        };
        vsAttitudeIndicateView_ = gauge(4, "V.S", 0);
        hsAttitudeIndicateView_ = gauge(96, "H.S", 1);
    }
    isBehindSelf_ = false;
    aircraftYaw_ = 0;
    gimbalYaw_ = 0;
    if (auto disc = aircraftSuperView()) {
        radarRadius_ = static_cast<float>(disc->frame().size.width / 2);
        // How far the ring view's top lies below the disc's top. aircraftScale uses it as the
        // smallest y, so the aircraft icon stops there.
        topOffset_ = static_cast<float>(attitudeFrameIn(radarScaleView(), view_.get()).origin.y -
                                        attitudeFrameIn(disc, view_.get()).origin.y);
    }
    rcCoordinate_ = deviceCoordinate_ = droneCoordinate_ = homeCoordinate_ = geo::kInvalidCoordinate;

    if (auto strip = cameraOsdView()) {
        strip->setNeedDisplayParams(cameraOsdParamNames());
        // The callback holds the strip weakly, so a refresh doesn't keep it alive, and one that
        // comes after it is gone does nothing.
        std::weak_ptr<ZYRCameraOsdView> weakStrip = strip;
        for (const std::string& name : strip->needDisplayParams()) {
            paramRefreshes_.push_back(ZYRDataManager::autoRefreshByName(
                name, [weakStrip, name](const std::shared_ptr<ZYRParamValue>& v, ParamState state) {
                    auto s = weakStrip.lock();
                    if (!s || state != ParamStateSuccess || !v || !v->isInit()) return;
                    if (name == kParam_Camera_VideoFormat) {
                        std::uint8_t b[2] = {0, 0};
                        v->readBytesValue(b, 2);
                        // The video format is read as two bytes, low byte first: 0x0A, 0x03
                        // becomes 0x030A, or 778.
                        s->refreshOsdParam(name, fnd::Value(static_cast<unsigned>(b[0] | (b[1] << 8))));
                    } else {
                        s->refreshOsdParam(name, v->numberValue());
                    }
                }));
        }
    }
    if (auto v = visionView()) visionViewFrame_ = v->frame();
    if (auto v = cameraOsdView()) cameraOsdViewFrame_ = v->frame();
    if (auto v = cameraOsdVisibleBtn_.lock()) cameraOsdVisibleBtnFrame_ = v->frame();
    if (auto v = rightBgView()) rightBgViewFrame_ = v->frame();

    // Set to true first so that setIsVisionWork(false) sees a change; starting from false it would
    // return early and leave the panel open.
    isUltrasonicUsed_ = true;
    isCameraOsdVisible_ = true;
    setIsVisionWork(false);
    reset();
}

// ---- Feeds

void ZYRAttitudeView::updateFlightState(const ZYRFlightState& s, ZYRFlightFields changed) {
    ZYR_ASSERT_MAIN_THREAD();
    bool moved = false;
    if (changed.contains(ZYRFlightField::OsdPush) && s.records.osd) {
        // Must run before updateDistance, which needs the aircraft's point and flag stored here.
        showReadouts(s);
        moved = true;
    }
    if (changed.contains(ZYRFlightField::HomePush) && s.homePoint.recorded) {
        homeLocation_.coordinate = {s.homePoint.coordinate.latitude, s.homePoint.coordinate.longitude};
        hasHomePoint_ = true;
        moved = true;
    }
    if (!moved) return;
    if (s.known.contains(ZYRFlightField::DistanceToHome)) updateDistance(s.distanceToHome);
    // updateDistance places the icons only when home and aircraft are both known, so an OSD push
    // places them here in any case, with the new yaw.
    if (changed.contains(ZYRFlightField::OsdPush) && s.records.osd) {
        updateYaw();
        showVision(s.vision);
        updateAttitude();
    }
}

void ZYRAttitudeView::updateOsdData(const ZYROsdStruct& osd) {
    // The state goes by reference, so updateFlightState reads fedRecords_ as applyOsd leaves it;
    // the returned fields say what changed.
    updateFlightState(fedRecords_, ZYRFlightStateRecords::applyOsd(fedRecords_, osd, -1));
}

void ZYRAttitudeView::updateHomePoint(const OsdHomeData& home) {
    updateFlightState(fedRecords_, ZYRFlightStateRecords::applyHome(fedRecords_, home));
}

void ZYRAttitudeView::showReadouts(const ZYRFlightState& s) {
    // While the simulator runs the aircraft stands on the ground: the readouts are the simulated flight's.
    auto record = ZYRFlightRecordReceiverBinary::sharedInstance();
    const bool simulated = record->simulatorIsOn();
    const float v = simulated ? record->simulatorVerticalSpeed() : s.verticalSpeed;
    const float h = simulated ? record->simulatorHorizontalSpeed() : s.horizontalSpeed;
    if (vsAttitudeIndicateView_) vsAttitudeIndicateView_->updateAttitudeViewWithSpeed(v);
    if (hsAttitudeIndicateView_) hsAttitudeIndicateView_->updateAttitudeViewWithSpeed(h);
    const ZYRReadoutFontSizes sizes = attitudeReadoutSizes();
    if (auto l = verticalSpeedLabel()) l->setAttributedText(attitudeSpeedReadout(std::fabs(v), sizes));
    if (auto l = horizontalSpeedLabel()) l->setAttributedText(attitudeSpeedReadout(h, sizes));
    if (auto arrow = speedDirectionImageView()) {
        // Under 0.001 m/s either way counts as level: -0.0005 hides the arrow, -0.5 shows it
        // highlighted.
        if (std::fabs(v) < 0.001f) {
            arrow->setHidden(true);
        } else {
            arrow->setHidden(false);
            arrow->setHighlighted(v < 0);  // sinking
        }
    }
    const float height = simulated ? record->simulatorHeight() : s.height;
    if (auto l = heightLabel()) l->setAttributedText(attitudeMeterReadout(height, sizes));
    // setPitch only stores its value, so the new fill needs the redraw request; setRoll turns the
    // view at once. The attitude comes from s even while the simulator runs.
    if (auto ball = attitudeBall()) {
        ball->setPitch(s.attitude.pitch);
        ball->setRoll(s.attitude.roll);
        ball->setNeedsDisplay();
    }
    aircraftYaw_ = s.attitude.yaw;

    const geo::Coordinate drone{s.position.latitude, s.position.longitude};
    // droneCoordinate_ takes the position, usable or not, but aircraftLocation_ keeps the last
    // usable one, so distances go on from the last good point when a fix is lost.
    droneCoordinate_ = drone;
    if (attitudeIsUsable(drone)) {
        hasAircraftPoint_ = true;
        aircraftLocation_.coordinate = drone;
    }
}

void ZYRAttitudeView::showVision(const ZYRFlightState::Vision& vision) {
    if (vision.used) {
        auto record = ZYRFlightRecordReceiverBinary::sharedInstance();
        if (record->simulatorIsOn() && record->simulatorHeight() > kVisionSimulatorCeiling) {
            setIsVisionWork(false);
        } else {
            setIsVisionWork(true);
            if (auto view = visionView()) view->setVisionHeight(vision.height);
        }
    } else {
        setIsVisionWork(false);
    }
}

void ZYRAttitudeView::updateHeading(const geo::Heading& heading) {
    ZYR_ASSERT_MAIN_THREAD();
    const double m = heading.magneticHeading;
    if (!std::isfinite(m)) return;  // no NaN into the disc's turn
    hasMotion_ = true;
    updateYaw();
    // A quarter turn allows for the way the screen is held: 300 + 90 = 390 gives 30, and at
    // orientation 4 a heading of 30 gives -60. A negative result is fine, as updateAttitude uses
    // it in a sine, a cosine and a rotation, or brings it into 0 to 360 first.
    deviceHeading_ = static_cast<float>(ui::Device::statusBarOrientation() == 4 ? std::fmod(m - 90.0, 360.0)
                                                                               : std::fmod(m + 90.0, 360.0));
    updateAttitude();
}

void ZYRAttitudeView::updateGimbalAtti(const GimbalData& gimbal) {
    ZYR_ASSERT_MAIN_THREAD();
    hasGimbalYaw_ = true;
    // Gimbal angles come in tenths of a degree, so -450 is -45; the simulator's relative yaw is
    // used undivided.
    gimbalYaw_ = gimbal.yawAngleValue / 10.0f;
    auto record = ZYRFlightRecordReceiverBinary::sharedInstance();
    yawAngleOppositeDrone_ =
        record->simulatorIsOn() ? record->simulatorYawAngleOppositeDrone() : gimbal.yawAngleOppositeDrone / 10.0f;
    if (auto scale = gimbalScaleView()) scale->setScaleRate(gimbal.pitchAngleValue / 10.0);
    // Refreshes the degree label; the arcs and the direction view take the stored yaw at the next
    // updateAttitude.
    updateYaw();
}

// ---- Distances and placement

geo::Coordinate ZYRAttitudeView::pilotPoint() const {
    return geo::isValid(rcCoordinate_) ? rcCoordinate_ : deviceCoordinate_;
}

double ZYRAttitudeView::bearing(const geo::Coordinate& p, const geo::Coordinate& t) {
    if (!geo::isValid(p) || !geo::isValid(t)) return 0;
    const double e = geo::distance(p, t);
    if (!(e > 0)) return 0;
    // The corner point has the target's latitude and the start's longitude, which makes this the
    // north-south leg. A target 300 m north and 400 m east has e = 500 and acos(0.6), about 53
    // degrees.
    const double f = geo::distance(p, {t.latitude, p.longitude});
    return bearingFromRatio(f, e, t.latitude >= p.latitude, t.longitude >= p.longitude, t.longitude <= p.longitude);
}

double ZYRAttitudeView::bearingForDistances(double f, double e, bool northOrLevel, bool eastOrLevel) {
    if (!(e > 0)) return 0;
    return bearingFromRatio(f, e, northOrLevel, eastOrLevel, !eastOrLevel);
}

double ZYRAttitudeView::distanceOfHome() const {
    const geo::Coordinate p = pilotPoint();
    if (!geo::isValid(p) || !geo::isValid(homeCoordinate_)) return 0;
    return geo::distance(p, homeCoordinate_);
}

// Measures from the first usable of the three points. With none, or no aircraft point, the result
// is 0, which stands for the centre.
double ZYRAttitudeView::distanceOfDrone() const {
    if (!hasAircraftPoint_) return 0;
    for (const geo::Coordinate* from : {&rcCoordinate_, &deviceCoordinate_, &homeCoordinate_})
        if (attitudeIsUsable(*from)) return std::max(0.0, geo::distance(*from, aircraftLocation_.coordinate));
    return 0;
}

// Points from the centre: with a half height of 100, 250 m gives 50, and 500 m or more gives 100,
// the rim.
float ZYRAttitudeView::homeScale(double distance) const {
    auto disc = homeSuperView();
    const double half = disc ? disc->bounds().size.height / 2 : 0;
    return static_cast<float>(std::min(distance, kRadarRange) * half / kRadarRange);
}

// Gives a y on the disc, not a length: the centre is radarRadius_, and further away means nearer
// the top. With radius 100, 250 m gives 50; 800 m is held to 500, gives 0 and is raised to
// topOffset_.
float ZYRAttitudeView::aircraftScale(double distance) const {
    double y = radarRadius_ - std::min(distance, kRadarRange) * radarRadius_ / kRadarRange;
    if (std::isnan(y)) y = radarRadius_;
    return static_cast<float>(std::max(y, static_cast<double>(topOffset_)));
}

// Two distances are in play: the label shows the one from rcCoordinate_ or deviceCoordinate_ when
// usable, while the delegate and the rings get the home distance as passed in. Nothing happens
// until both home and aircraft are known.
void ZYRAttitudeView::updateDistance(float homeDistance) {
    if (!hasHomePoint_ || !hasAircraftPoint_ || !geo::isValid(homeLocation_.coordinate) ||
        !geo::isValid(aircraftLocation_.coordinate))
        return;
    double shown = homeDistance;
    if (attitudeIsUsable(rcCoordinate_)) shown = geo::distance(rcCoordinate_, aircraftLocation_.coordinate);
    else if (attitudeIsUsable(deviceCoordinate_))
        shown = geo::distance(deviceCoordinate_, aircraftLocation_.coordinate);
    if (auto l = distanceLabel())
        l->setAttributedText(attitudeMeterReadout(static_cast<float>(shown), attitudeReadoutSizes()));
    if (auto d = delegate_.lock()) d->attitudeViewDidUpdateDistance(*this, homeDistance);
    if (auto rings = radarScaleView()) rings->setDistance(homeDistance);
    droneCoordinate_ = aircraftLocation_.coordinate;
    homeCoordinate_ = homeLocation_.coordinate;
    updateAttitude();
}

// Home is placed by angle and distance on a disc that stays unturned. The aircraft is placed on
// the vertical line through its disc's centre, and that whole disc is then turned.
void ZYRAttitudeView::updateAttitude() {
    // Home icon: its bottom centre on the spot.
    if (auto disc = homeSuperView(); disc && homeView()) {
        const double theta = (angleOfHome() - deviceHeading_) * kAttDegree;
        const double p = homeScale(distanceOfHome());
        const ui::Size s = disc->bounds().size;
        // Screen y grows downward, hence the minus: theta 0 is straight up, 90 degrees is to the
        // right.
        homeView()->setCenter({s.width / 2 + p * std::sin(theta),
                               s.height / 2 - p * std::cos(theta) - homeView()->bounds().size.height / 2});
    }
    const double k = angleOfDrone();
    const float y = aircraftScale(distanceOfDrone());
    if (auto plane = aircraftView()) {
        plane->setTransform(ui::AffineTransform());
        plane->setCenter({radarRadius_, y});
        // The disc's turn below adds k - deviceHeading_, so taking k off here leaves yaw minus
        // heading on screen. With yaw 90, k 60 and heading 20 the icon turns 30 and the disc 40,
        // together 70. This call takes radians, the next one degrees.
        plane->aircraftRotateWithRads(static_cast<float>((aircraftYaw_ - k) * kAttDegree));
        plane->directionViewRotateWithAngle(static_cast<float>(yawAngleOppositeDrone_ + aircraftYaw_ - k));
    }
    // The aircraft's direction relative to the heading, brought into 0 to 360 because fmod keeps
    // the sign: 10 - 200 = -190 becomes 170.
    double s = std::fmod(k - deviceHeading_, 360.0);
    if (s < 0) s += 360.0;
    // Behind means more than an eighth of the radius from the centre, 62.5 m on the 500 m range,
    // and more than 90 degrees off the heading. An icon below the centre ends up on the opposite
    // side after the turn, so it uses the mirrored range.
    const bool behind = (y > 1.125 * radarRadius_ && (s < 90 || s > 270)) ||
                        (y < 0.875 * radarRadius_ && s > 90 && s < 270);
    setIsBehindSelf(behind);
    if (auto disc = aircraftSuperView()) {
        disc->setTransform(ui::AffineTransform());
        disc->setTransform(ui::AffineTransform::rotation((k - deviceHeading_) * kAttDegree));
    }
    if (auto arcs = attitudeBallYawDrawView())
        arcs->updateGimbalYawAngle(static_cast<float>(yawAngleOppositeDrone_ * kAttDegree));
}

void ZYRAttitudeView::setIsBehindSelf(bool behind) {
    // Warns on the change to behind, not on each update. The flag is stored during simulation too,
    // so if the simulator ends with the aircraft still behind, no warning follows until the flag
    // has cleared once.
    const bool raised = behind && !isBehindSelf_;
    isBehindSelf_ = behind;
    if (raised && !ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn()) showBehindWarning();
}

void ZYRAttitudeView::updateYaw() {
    // Waits for both a gimbal push and a heading, so "N/A" stays until then. A yaw of -45 is shown
    // as 135.
    if (!hasGimbalYaw_ || !hasMotion_) return;
    if (auto l = gimbalDegreeLabel())
        l->setAttributedText(attitudeReadout(gimbalYaw_ + 180.0f, kGimbalDegreeUnit, kGimbalDegreeSizes, "%.0f"));
}

// ---- Vision panel, backgrounds, reset

void ZYRAttitudeView::setIsVisionWork(bool open) {
    // An OSD push ends up here, so without this test each one would start the animation again.
    if (open == isUltrasonicUsed_) return;
    isUltrasonicUsed_ = open;
    freshVisionCameraOsd();
}

void ZYRAttitudeView::freshVisionCameraOsd() {
    auto vision = visionView();
    auto right = rightBgView();
    if (auto line = lineSeperatorView()) line->setHidden(!isUltrasonicUsed_);
    ui::Rect visionTo = visionViewFrame_;
    ui::Rect rightTo = rightBgViewFrame_;
    // Targets are worked out from the frames saved in initView, not the current ones, so repeated
    // toggles don't drift. Closing with vision at x 100 and right at 160 shrinks the first to
    // width 0 and slides the second to 100.
    if (!isUltrasonicUsed_) {
        visionTo.size.width = 0;
        rightTo.origin.x = visionViewFrame_.origin.x;
    }
    if (vision) animateFrameTo(*vision, visionTo, kVisionAnimation);
    if (right) animateFrameTo(*right, rightTo, kVisionAnimation);
}

void ZYRAttitudeView::changeBgType(unsigned type) {
    // Guards the index into kPad, which has two sets. The type makes a difference on the pad
    // alone; the other screens have one set.
    if (type > 1) return;
    struct Art {
        const char *radar, *speed, *right, *vision;
    };
    static constexpr Art kPad[2] = {
        {"osd_attitude_bg_normal", "fpv_attitude_speed_bg_left", "fpv_attitude_speed_bg_right",
         "fpv_attitude_speed_bg_middle"},
        {"osd_attitude_bg_normal_gs", "fpv_attitude_speed_bg_left_gs", "fpv_attitude_speed_bg_right_gs",
         "fpv_attitude_speed_bg_middle_gs"}};
    static constexpr Art kPlus = {"osd_attitude_bg_normal_iPhone6+", "fpv_attitude_speed_bg_middle_iPhone6+",
                                  "fpv_attitude_speed_bg_right_iPhone6+", "fpv_attitude_speed_bg_middle_iPhone6+"};
    static constexpr Art kPhone = {"osd_attitude_bg_normal_iPhone", "fpv_attitude_speed_bg_middle_iPhone",
                                   "fpv_attitude_speed_bg_right_iPhone", "fpv_attitude_speed_bg_middle_iPhone"};
    const ZYRScreenType screen = UIDeviceZYRUIKit::currentScreen();
    const Art& art = screen == ZYRScreenTypeIPad ? kPad[type] : screen == ZYRScreenTypeIPhone6Plus ? kPlus : kPhone;
    attitudeSetImage(radarBackgroundImageView(), art.radar);
    attitudeSetImage(speedBackgroundImageView(), art.speed);
    attitudeSetImage(rightBgView(), art.right);
    attitudeSetImage(visionBackgroundImageView(), art.vision);
}

void ZYRAttitudeView::reset() {
    ZYR_ASSERT_MAIN_THREAD();
    if (vsAttitudeIndicateView_) vsAttitudeIndicateView_->reset();
    if (hsAttitudeIndicateView_) hsAttitudeIndicateView_->reset();
    // Clearing the flags and, below, the coordinates before updateAttitude makes the distances 0,
    // so both icons go back to the centre. It also holds off updateDistance until new points
    // arrive.
    hasHomePoint_ = hasAircraftPoint_ = hasMotion_ = false;
    fedRecords_ = ZYRFlightState{};
    for (auto label : {distanceLabel(), heightLabel(), gimbalDegreeLabel()})
        if (label) label->setText(kAttitudeNotAvailable);
    if (auto vision = visionView(); vision && vision->heightLabel())
        vision->heightLabel()->setText(kAttitudeNotAvailable);
    aircraftYaw_ = gimbalYaw_ = yawAngleOppositeDrone_ = 0;
    rcCoordinate_ = deviceCoordinate_ = droneCoordinate_ = homeCoordinate_ = geo::kInvalidCoordinate;
    updateAttitude();
    if (auto ball = attitudeBall()) {
        ball->setRoll(0);
        ball->setPitch(0);
        ball->setNeedsDisplay();
    }
}

void ZYRAttitudeView::showBehindWarning() { ZYRTipsManager::showWarning(kBehindWarning); }

/*
 * Draws the remaining charge as a bar of three adjoining parts, land, go-home and fly, with a time
 * box at its end and two warning marks. Charge and thresholds come in as shares from 0 to 1, are
 * limited, turned into widths and animated into place. The limited values are then stored, both to
 * skip an update that changes nothing and to decide whether a warning mark shows. The warning
 * levels, by contrast, are whole percentages.
 */
#include "aircraft/battery/ZYRSmartElectricityView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ui/Image.h"

namespace {
// Shares run from 0 to 1, so differences under a tenth of a percent count as no change and start
// no animation.
constexpr float kSmartBarEpsilon = 0.001f;
constexpr double kSmartBarAnimation = 0.3;
// The time box's caps: within this many points of an edge it turns to that side.
constexpr double kSmartBarTimeEdge = 9;

bool smartBarSame(float a, float b) { return std::fabs(a - b) < kSmartBarEpsilon; }

void moveCenterX(ui::View& view, double x) {
    ui::Point c = view.center();
    if (c.x == x) return;
    animatePosition(view, {x, c.y}, float(kSmartBarAnimation));
}

void moveFrame(ui::View& view, const ui::Rect& r) {
    if (view.frame() == r) return;
    animateFrameTo(view, r, float(kSmartBarAnimation));
}
}  // namespace

ZYRSmartElectricityView::ZYRSmartElectricityView() { commonInit(); }
ZYRSmartElectricityView::ZYRSmartElectricityView(const ui::Rect& frame) : ZYRView(frame) { commonInit(); }

// Hidden until a charge is reported.
void ZYRSmartElectricityView::commonInit() { setHidden(true); }

void ZYRSmartElectricityView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("view", view_);
    r.outlet("landBarView", landBarView_);
    r.outlet("gohomeBarView", gohomeBarView_);
    r.outlet("flyElectricityBarView", flyElectricityBarView_);
    r.outlet("ghomeCircleView", ghomeCircleView_);
    r.outlet("batteryWarningCircleView", batteryWarningCircleView_);
    r.outlet("seriousCircleView", seriousCircleView_);
    r.outlet("timeLabelSeperator", timeLabelSeperator_);
    r.outlet("timeView", timeView_);
    r.outlet("timeBackgroundImageView", timeBackgroundImageView_);
    r.outlet("timeLabel", timeLabel_);
}

void ZYRSmartElectricityView::viewDidInit() {
    if (view_) view_->setFrame(bounds());
    if (auto label = timeLabel())
        setFontByName(*label, "AvantGardeCE-Demi",
                      UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? 15.f : 12.f);
}

// Minutes are not carried into hours: 3725 gives "62:05". Zero stands for an unknown time.
std::string ZYRSmartElectricityView::timeText(std::uint32_t t) {
    if (t == 0) return "--/--";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u", unsigned(t / 60), unsigned(t % 60));
    return buf;
}

void ZYRSmartElectricityView::updateElectricityWithTotalTime(std::uint32_t t, float land, float home, float power,
                                                             std::int32_t first, std::int32_t second) {
    // The bar goes first, because the marks are compared with the powerPercent_ it stores.
    updateElectricityWithTotalTime(t, land, home, power);
    updatePositionOfFirstWarningMark(first, second);
}

void ZYRSmartElectricityView::updateElectricityWithTotalTime(std::uint32_t t, float land, float home, float power) {
    // NaN from a broken record counts as nothing.
    if (std::isnan(land)) land = 0;
    if (std::isnan(home)) home = 0;
    if (std::isnan(power)) power = 0;
    // Comes before the early return, so a charge equal to the stored one still shows the view.
    if (power > kSmartBarEpsilon) setHidden(false);
    if (t == totalTime_ && smartBarSame(land, landPercent_) && smartBarSame(home, goHomePercent_) &&
        smartBarSame(power, powerPercent_))
        return;
    land = std::clamp(land, 0.f, 1.f);
    power = std::clamp(power, 0.f, 1.f);
    // Needs land already limited. Raising home to at least land keeps the go-home width from going
    // negative.
    home = std::max(std::min(home, 1.f), land);

    double w = bounds().width();
    double landW = land * w, powerW = power * w, homeW = (home - land) * w, flyW = (power - home) * w;
    // A charge below the landing share shortens the land part to the charge: land 0.3 and power
    // 0.2 on 200 points give 40, not 60.
    if (landW > powerW) {
        landW = powerW;
        flyW = 0;
    }
    homeW = std::max(0.0, homeW);
    // Negative whenever the charge is below the go-home share: home 0.3 and power 0.2 on 200
    // points give -20, which becomes an empty part.
    flyW = std::max(0.0, flyW);

    double flyRight = landW + homeW + flyW;
    if (auto v = landBarView()) {
        ui::Rect f = v->frame();
        moveFrame(*v, {f.x(), f.y(), landW, f.height()});
    }
    if (auto v = gohomeBarView()) moveFrame(*v, {landW, v->frame().y(), homeW, v->frame().height()});
    if (auto v = flyElectricityBarView()) moveFrame(*v, {landW + homeW, v->frame().y(), flyW, v->frame().height()});
    double endX = flyRight;
    if (auto v = timeLabelSeperator()) {
        // Half its width to the right, so the separator's left edge touches the end of the bar.
        endX = flyRight + v->bounds().width() / 2;
        moveCenterX(*v, endX);
    }
    if (auto v = ghomeCircleView()) moveCenterX(*v, landW + homeW);

    if (auto box = timeView()) {
        // The shift that leaves the bar's end 9 points inside the box's edge. For a box 40 wide, u
        // is 11; with w = 200 and endX = 196 the centre moves to 185, so the box spans 165 to 205.
        // A box too narrow for this is not shifted.
        double u = std::max(0.0, std::trunc(box->bounds().width() / 2 - kSmartBarTimeEdge));
        const char* image = "osd_electricity_time_label_bg_center";
        double x = endX;
        if (w - endX < kSmartBarTimeEdge) {
            image = "osd_electricity_time_label_bg_right";
            x = endX - u;
        } else if (endX < kSmartBarTimeEdge) {
            image = "osd_electricity_time_label_bg_left";
            x = endX + u;
        }
        if (auto bg = timeBackgroundImageView()) bg->setImage(ui::Image::named(image));
        moveCenterX(*box, x);
    }

    // Stored after limiting, so an input outside 0 to 1 differs from the stored value and is laid
    // out again on the next call.
    totalTime_ = t;
    landPercent_ = land;
    goHomePercent_ = home;
    powerPercent_ = power;
    if (auto label = timeLabel()) label->setText(timeText(t));
    if (auto mark = ghomeCircleView()) mark->setHidden(home < kSmartBarEpsilon);
}

void ZYRSmartElectricityView::updatePositionOfFirstWarningMark(std::int32_t first, std::int32_t second) {
    double w = bounds().width();
    auto place = [&](const std::shared_ptr<ZYRImageView>& mark, std::int32_t percent) {
        if (!mark) return;
        // A level the charge has already passed downwards hides its mark.
        bool hidden = percent == 0 || percent / 100.0 > powerPercent_;
        mark->setHidden(hidden);
        if (hidden) return;
        ui::Rect f = mark->frame();
        // The level sets the mark's left edge, not its centre, and without animation: 30 percent
        // of 200 points puts it at 60. With a charge of 0.25 the same level would be hidden, as
        // 0.30 is above it.
        mark->setFrame({std::trunc(percent * w / 100.0), f.y(), f.width(), f.height()});
    };
    place(batteryWarningCircleView(), first);
    place(seriousCircleView(), second);
    firstBatteryWarning_ = first;
    secondBatteryWarning_ = second;
}

/*
 * Lays out and animates a round menu: a handle turns the main ring of buttons, and two of those
 * buttons unfold an arc of further choices. Taps pass through toggleArc or the open and close
 * methods, which move circles, masks and buttons together and record the state in circleStatus_.
 * Each switch takes a new number from transition_, so that an animation overtaken by a later
 * switch cannot record its own end state. Taps unfold an arc only from the open state, and closing
 * folds it back first. Choices are reported to handlers; the pictures change through the setters
 * near the end.
 */
#include "flight/ZYRExtraMenuBarView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "ui/Animation.h"
#include "ui/Path.h"

namespace {

// Layer key of the path animation that rotateButton adds; the switches made without animation
// remove it under the same key.
constexpr const char* kCurveAnimationKey = "curveAnimation";
constexpr const char* kLinear = "linear";
constexpr const char* kEaseInEaseOut = "easeInEaseOut";
// The arc's angles, in degrees.
constexpr float kMainStepDegree = 26;
// Half a step, which centres each choice in a 26-degree sector of its own: 13, 39, 65 and 91
// degrees from the circle's top.
constexpr float kChoiceFirstDegree = 13;
// How far each choice circle is turned. Turn and arc add up to the same end for both: 52 + 104 and
// 78 + 78 are 156 degrees.
constexpr float kGimbalTurnDegree = 52;
constexpr float kHomeTurnDegree = 78;
// An arc is as wide as its number of choices times the 26-degree step: four for the gimbal make
// 104, three for home make 78.
constexpr float kGimbalArcDegree = 104;
constexpr float kHomeArcDegree = 78;
constexpr float kHandleTurnDegree = 90;
// The closed handle sits this far right of the circle's top.
constexpr double kHandleClosedOffset = 8;

float rad(float degree) { return degree * std::numbers::pi_v<float> / 180.0f; }

template <class T>
int indexIn(const std::vector<std::shared_ptr<T>>& list, const ui::View& v) {
    // Compares addresses, so only the very same view matches; -1 tells the callers that the view
    // is not in the list.
    auto it = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<T>& b) { return b.get() == &v; });
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void postNotice(const char* name) { fnd::NotificationCenter::defaultCenter().post(name); }

}  // namespace

void ZYRExtraMenuBarView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRFPVMutexView::registerOutlets(outlets);
    outlets.outlet("mainCircleView", mainCircleView_);
    outlets.outlet("gimbalCircleView", gimbalCircleView_);
    outlets.outlet("homeCircleView", homeCircleView_);
    outlets.outlet("mainCircleBackgroundImageView", mainCircleBackgroundImageView_);
    outlets.outlet("takeOffAndLandButton", takeOffAndLandButton_);
    outlets.outlet("goHomeButton", goHomeButton_);
    outlets.outlet("gimbalButton", gimbalButton_);
    outlets.outlet("homePointButton", homePointButton_);
    outlets.outlet("gimbalFollowButton", gimbalFollowButton_);
    outlets.outlet("gimbalFPVButton", gimbalFPVButton_);
    outlets.outlet("gimbalNotFollowButton", gimbalNotFollowButton_);
    outlets.outlet("gimbalResetButton", gimbalResetButton_);
    outlets.outlet("homeAirCraftButton", homeAirCraftButton_);
    outlets.outlet("homeMobileButton", homeMobileButton_);
    outlets.outlet("homeFollowButton", homeFollowButton_);
    // The main buttons get their actions from the layout; the choice buttons are wired in
    // setupChoiceArc and the handle in setupUI.
    outlets.action("clickGoHomeButton:", [this](ui::Control& c, const ui::Event*) { clickGoHomeButton(c); });
    outlets.action("clickHomePointButton:", [this](ui::Control& c, const ui::Event*) { clickHomePointButton(c); });
    outlets.action("clickGimbalButton:", [this](ui::Control& c, const ui::Event*) { clickGimbalButton(c); });
    outlets.action("clickTakeOffButton:", [this](ui::Control& c, const ui::Event*) { clickTakeOffButton(c); });
}

void ZYRExtraMenuBarView::viewDidInit() {
    ZYRFPVMutexView::viewDidInit();
    setupUI();
    setTranslatesAutoresizingMaskIntoConstraints(false);
}

// Handed to the animation callbacks, so that a running animation neither keeps the menu alive nor
// calls into a destroyed one.
std::weak_ptr<ZYRExtraMenuBarView> ZYRExtraMenuBarView::weakSelf() {
    return std::static_pointer_cast<ZYRExtraMenuBarView>(self());
}

// The order matters: the circles need the radius and the handle, and the two index setters return
// without effect while their image lists are empty.
void ZYRExtraMenuBarView::setupUI() {
    raidus_ = 95.0f;
    handleButton_ = std::make_shared<ZYRButton>(ui::Rect(0, 0, kHandleSize, kHandleSize));
    handleButton_->setImage(ui::Image::named(kZYRExtraMenuHandleImage), ui::ControlStateNormal);
    handleButton_->addTarget(this, "clickHandler:", [this](ui::Control& c, const ui::Event*) { clickHandler(c); },
                             ui::ControlEventTouchUpInside);
    setupMainCircle();
    setupGimbalCircle();
    setupHomeCircle();
    // The pictures stand in the order of the buttons in setupGimbalCircle, so with the four
    // buttons bound one index names both the choice and its picture. The home list below follows
    // setupHomeCircle in the same way.
    gimbalControlImages_.clear();
    for (const char* name : {"gimbal_control_button_follow", "gimbal_control_button_fpv",
                             "gimbal_control_button_notfollow", "gimbal_control_button_reset"})
        gimbalControlImages_.push_back(ui::Image::named(name));
    homeControlImages_.clear();
    for (const char* name : {"home_control_button_aircraft", "home_control_button_mobile", "home_control_button_follow"})
        homeControlImages_.push_back(ui::Image::named(name));
    setSelectedGoHome(true);
    setSelectedLanding(false);
    setGimbalSelectedIndex(0);
    setHomeControlSelectedIndex(0);
    setExpandedElement(kZYRExpandedElementGimbal);
}

// Cuts a circle down to one half. In a circle 200 wide the right half covers x from 100 to 200,
// and its anchor (0, 0.5) falls on x = 100, so a later rotation sweeps the visible half round the
// centre.
std::shared_ptr<ui::Layer> ZYRExtraMenuBarView::makeHalfMask(ui::View& circle, bool rightHalf) {
    const double w = circle.bounds().width(), h = circle.bounds().height();
    auto mask = ui::Layer::make();
    mask->setBackgroundColor(ui::Color::black());
    // The anchor on the circle's centre: the mask turns about it.
    if (rightHalf) {
        mask->setAnchorPoint({0, 0.5});
        mask->setFrame({w / 2, 0, w / 2, h});
    } else {
        mask->setAnchorPoint({1, 0.5});
        mask->setFrame({0, 0, w / 2, h});
    }
    circle.layer()->setMask(mask);
    return mask;
}

void ZYRExtraMenuBarView::setupMainCircle() {
    mainCircleButtons_.clear();
    // The place in this list fixes the place on the ring: offDegreeOfButton gives 26, 52, 78 and
    // 104 degrees for go home, home point, gimbal and take-off. An unbound button is left out, and
    // those after it move up one step.
    for (const auto& b : {goHomeButton(), homePointButton(), gimbalButton(), takeOffAndLandButton()})
        if (b) mainCircleButtons_.push_back(b);
    for (std::size_t i = 0; i < mainCircleButtons_.size(); ++i) {
        auto& b = *mainCircleButtons_[i];
        // The minus sign puts the buttons anticlockwise of the circle's top. With the radius of 95
        // the first one, at -26 degrees, sits about 42 left of the centre and 85 above it.
        b.setCenter(positionOfButton(b, -offDegreeOfButton(b, 0)));
    }
    auto main = mainCircleView();
    if (!main) return;
    mainCircleMaskLayer_ = makeHalfMask(*main, true);
    // The mask turns with its circle. Set back by the opening angle here, it is exactly the right
    // half once openMenuCircleWithAnimation has turned the circle forward by that angle.
    mainCircleMaskLayer_->setTransform(ui::Transform3D::rotation(rad(-mainCircleRotateDegree_), 0, 0, 1));
    const double w = main->bounds().width();
    // The handle's closed pose. switchToCloseModeWithAnimated brings it back to the same offset
    // and turn, so the two places must agree.
    handleButton_->setCenter({w / 2 + kHandleClosedOffset, handleButton_->bounds().height() / 2});
    setRotation(*handleButton_, rad(kHandleTurnDegree));
    if (auto background = mainCircleBackgroundImageView()) {
        // The handle lives in the background: it must pass touches on.
        background->setUserInteractionEnabled(true);
        background->addSubview(handleButton_);
    }
}

// Places and wires the choices of one arc, then masks them. The mask leaves the circle's left half
// visible, while the choices' centres lie to the right of its top. Turning the gimbal mask by 104
// degrees later uncovers the sector from 0 to 104, which holds the centres at 13, 39, 65 and 91.
std::shared_ptr<ui::Layer> ZYRExtraMenuBarView::setupChoiceArc(ZYRView* circle, const std::vector<ButtonPtr>& buttons,
                                                              float turn,
                                                              void (ZYRExtraMenuBarView::*action)(ui::Control&),
                                                              const char* name) {
    const double W = bounds().width(), H = bounds().height(), r = raidus_;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto& b = *buttons[i];
        const float a = rad(kChoiceFirstDegree + kMainStepDegree * static_cast<float>(i));
        b.setCenter({W + r * std::sin(a), H / 2 - r * std::cos(a)});
        // Undoes the turn given to the whole circle below, so that the icons stand upright.
        setRotation(b, rad(-turn));
        b.addTarget(this, name, [this, action](ui::Control& c, const ui::Event*) { (this->*action)(c); },
                    ui::ControlEventTouchUpInside);
    }
    // Without the circle view there is no mask to return; the arc switches test for a null mask.
    if (!circle) return nullptr;
    auto mask = makeHalfMask(*circle, false);
    setRotation(*circle, rad(turn));
    return mask;
}

void ZYRExtraMenuBarView::setupGimbalCircle() {
    gimbalCircleButtons_.clear();
    for (const auto& b : {gimbalFollowButton(), gimbalFPVButton(), gimbalNotFollowButton(), gimbalResetButton()})
        if (b) gimbalCircleButtons_.push_back(b);
    gimbalCircleMaskLayer_ = setupChoiceArc(gimbalCircleView().get(), gimbalCircleButtons_, kGimbalTurnDegree,
                                            &ZYRExtraMenuBarView::changeGimbalButton, "changeGimbalButton:");
}

void ZYRExtraMenuBarView::setupHomeCircle() {
    homeCircleButtons_.clear();
    for (const auto& b : {homeAirCraftButton(), homeMobileButton(), homeFollowButton()})
        if (b) homeCircleButtons_.push_back(b);
    homeCircleMaskLayer_ = setupChoiceArc(homeCircleView().get(), homeCircleButtons_, kHomeTurnDegree,
                                          &ZYRExtraMenuBarView::changeHomeControl, "changeHomeControl:");
}

// ---------------------------------------------------------------- taps

void ZYRExtraMenuBarView::clickHandler(ui::Control&) {
    analytics::logEvent(kZYRExtraMenuClickHandlerEvent);
    // Nothing happens while an arc is out. The status changes only when an opening or closing
    // ends, so a tap during an opening starts the opening again, and a tap during a closing starts
    // the closing again.
    if (circleStatus_ == kZYRExtraMenuClosed) openMenuCircleWithAnimation(true);
    else if (circleStatus_ == kZYRExtraMenuOpen) closeMenuCircleWithAnimation(true);
}

void ZYRExtraMenuBarView::clickGimbalButton(ui::Control&) {
    analytics::logEvent(kZYRExtraMenuClickGimbalEvent);
    toggleArc(kZYRExtraMenuGimbal);
}

void ZYRExtraMenuBarView::clickHomePointButton(ui::Control&) {
    analytics::logEvent(kZYRExtraMenuClickHomePointEvent);
    toggleArc(kZYRExtraMenuHome);
}

// The arc numbers double as status values, so circleStatus_ == arc means that this very arc is out
// and the tap folds it. In the closed state a tap changes nothing.
void ZYRExtraMenuBarView::toggleArc(int arc) {
    if (circleStatus_ == kZYRExtraMenuOpen) {
        switchToArcModeWithAnimated(arc, true, {});
    } else if (circleStatus_ == arc) {
        switchToNormalModeWithAnimated(true);
    } else if (circleStatus_ == kZYRExtraMenuGimbal || circleStatus_ == kZYRExtraMenuHome) {
        // The other arc closes first.
        auto weak = weakSelf();
        switchToNormalModeWithAnimated(true, [weak, arc](bool finished) {
            auto me = weak.lock();
            // A fold overtaken by another switch reports false, and the second arc then stays
            // folded.
            if (me && finished) me->switchToArcModeWithAnimated(arc, true, {});
        });
    }
}

void ZYRExtraMenuBarView::clickGoHomeButton(ui::Control&) {
    analytics::logEvent(kZYRExtraMenuClickGoHomeEvent);
    // Called through a copy, so that a handler which replaces or clears the member does not
    // destroy the function it is running in.
    if (auto handler = clickGoHomeHandler_) handler();
}

void ZYRExtraMenuBarView::clickTakeOffButton(ui::Control&) {
    analytics::logEvent(kZYRExtraMenuClickTakeOffEvent);
    if (auto handler = clickLandingHandler_) handler();
}

// Only reports the choice. The picture and gimbalSelectedIndex_ stay as they are until
// setGimbalSelectedIndex is called.
void ZYRExtraMenuBarView::changeGimbalButton(ui::Control& sender) {
    const int index = indexIn(gimbalCircleButtons_, sender);
    if (index < 0) return;
    if (auto handler = changeGimbalControlHandler_) handler(index);
}

void ZYRExtraMenuBarView::changeHomeControl(ui::Control& sender) {
    const int index = indexIn(homeCircleButtons_, sender);
    if (index < 0) return;
    if (auto handler = changeHomeControlHandler_) handler(index);
}

// ---------------------------------------------------------------- states

void ZYRExtraMenuBarView::changeStatus(int status) {
    preCircleStatus_ = circleStatus_;
    circleStatus_ = status;
}

// Tells a callback whether its switch is still the latest. If folding an arc took number 5 and a
// second tap during the fold started number 6, the end of the first finds 5 out of date and leaves
// the status to the second.
bool ZYRExtraMenuBarView::isCurrentTransition(unsigned transition) const { return transition == transition_; }

namespace {
// An end state set at once replaces what still runs towards another one.
void stopRotation(ui::View& v) { v.layer()->removeAnimation(kZYRPopKeyRotate); }
}  // namespace

// The circle turns one way and its buttons the other by the same angle, which keeps the icons
// upright. The handle goes from 90 to -90 degrees and loses its offset of 8. Status and notice
// follow when the turn ends, or at once without animation.
void ZYRExtraMenuBarView::openMenuCircleWithAnimation(bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    auto main = mainCircleView();
    if (!main) return;
    const unsigned transition = ++transition_;
    const float turn = rad(mainCircleRotateDegree_);
    const ui::Point handleCenter{main->bounds().width() / 2, handleButton_->bounds().height() / 2};
    if (!animated) {
        stopRotation(*main);
        setRotation(*main, turn);
        for (const auto& b : mainCircleButtons_) {
            stopRotation(*b);
            setRotation(*b, -turn);
        }
        stopRotation(*handleButton_);
        handleButton_->layer()->removeAnimation(kZYRPopKeyPosition);
        setRotation(*handleButton_, rad(-kHandleTurnDegree));
        handleButton_->setCenter(handleCenter);
        changeStatus(kZYRExtraMenuOpen);
        postNotice(kZYRExtraBarOpenNotificationName);
        return;
    }
    auto weak = weakSelf();
    // The finished flag is not used: unless a later switch has begun, the menu counts as open
    // however the animation ended.
    animateRotateTo(*main, turn, kAnimationSeconds, kLinear, [weak, transition](bool) {
        auto me = weak.lock();
        if (!me || !me->isCurrentTransition(transition)) return;
        me->changeStatus(kZYRExtraMenuOpen);
        postNotice(kZYRExtraBarOpenNotificationName);
    });
    for (const auto& b : mainCircleButtons_) animateRotateTo(*b, -turn, kAnimationSeconds, kLinear);
    animateRotateTo(*handleButton_, rad(-kHandleTurnDegree), kAnimationSeconds, kLinear);
    animatePosition(*handleButton_, handleCenter, kAnimationSeconds);
}

void ZYRExtraMenuBarView::closeMenuCircleWithAnimation(bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    // An arc must be folded first, because switchToCloseModeWithAnimated moves only the main
    // circle, its buttons and the handle. Without animation it all happens within this call: from
    // the gimbal arc the status goes to open and then to closed, which leaves open in
    // preCircleStatus_.
    if (circleStatus_ == kZYRExtraMenuGimbal || circleStatus_ == kZYRExtraMenuHome) {
        auto weak = weakSelf();
        switchToNormalModeWithAnimated(animated, [weak, animated](bool finished) {
            auto me = weak.lock();
            if (!me || !finished) return;
            me->switchToCloseModeWithAnimated(animated);
            postNotice(kZYRExtraBarCloseNotificationName);
        });
    } else if (circleStatus_ == kZYRExtraMenuOpen) {
        switchToCloseModeWithAnimated(animated);
        // With animation the notice goes out as the closing starts, while circleStatus_ still says
        // open.
        postNotice(kZYRExtraBarCloseNotificationName);
    } else {
        preCircleStatus_ = kZYRExtraMenuClosed;
    }
}

void ZYRExtraMenuBarView::switchToCloseModeWithAnimated(bool animated, Completion completion) {
    auto main = mainCircleView();
    if (!main) return;
    const unsigned transition = ++transition_;
    const ui::Point handleCenter{main->bounds().width() / 2 + kHandleClosedOffset, handleButton_->bounds().height() / 2};
    if (!animated) {
        stopRotation(*main);
        setRotation(*main, 0);
        for (const auto& b : mainCircleButtons_) {
            stopRotation(*b);
            setRotation(*b, 0);
        }
        stopRotation(*handleButton_);
        handleButton_->layer()->removeAnimation(kZYRPopKeyPosition);
        setRotation(*handleButton_, rad(kHandleTurnDegree));
        handleButton_->setCenter(handleCenter);
        changeStatus(kZYRExtraMenuClosed);
        if (completion) completion(true);
        return;
    }
    auto weak = weakSelf();
    animateRotateTo(*main, 0, kAnimationSeconds, kEaseInEaseOut, [weak, transition, completion](bool finished) {
        auto me = weak.lock();
        if (!me) return;
        // An overtaken closing leaves the status alone but still calls its completion, with false,
        // so that a waiting step learns that it must not go on.
        if (me->isCurrentTransition(transition)) me->changeStatus(kZYRExtraMenuClosed);
        else finished = false;
        if (completion) completion(finished);
    });
    for (const auto& b : mainCircleButtons_) animateRotateTo(*b, 0, kAnimationSeconds, kEaseInEaseOut);
    animateRotateTo(*handleButton_, rad(kHandleTurnDegree), kAnimationSeconds, kLinear);
    animatePosition(*handleButton_, handleCenter, kAnimationSeconds);
}

// The buttons clockwise of the arc's own button, which have to make room for it. The ring holds
// take-off at -104 degrees, gimbal at -78, home point at -52 and go home at -26, so the gimbal arc
// pushes two buttons and the home arc one.
std::vector<ZYRExtraMenuBarView::ButtonPtr> ZYRExtraMenuBarView::movedButtons(int status) const {
    std::vector<ButtonPtr> moved;
    if (status == kZYRExtraMenuGimbal)
        if (auto b = homePointButton()) moved.push_back(b);
    if (auto b = goHomeButton()) moved.push_back(b);
    return moved;
}

// Whatever is not the gimbal status gets the home values, here and in arcMask, so callers must
// pass one of the two arc states.
float ZYRExtraMenuBarView::arcAngle(int status) {
    return status == kZYRExtraMenuGimbal ? kGimbalArcDegree : kHomeArcDegree;
}

std::shared_ptr<ui::Layer> ZYRExtraMenuBarView::arcMask(int status) const {
    return status == kZYRExtraMenuGimbal ? gimbalCircleMaskLayer_ : homeCircleMaskLayer_;
}

// Turns the arc's mask, the background and the buttons in the way by one common angle, so that the
// choices are uncovered as the others move off.
void ZYRExtraMenuBarView::switchToArcModeWithAnimated(int status, bool animated, Completion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    const float angle = arcAngle(status);
    auto mask = arcMask(status);
    auto background = mainCircleBackgroundImageView();
    // The number need not be kept: raising it makes the pending ends of earlier switches stale,
    // and the callback of this switch does not touch the status.
    ++transition_;
    if (!animated) {
        if (mask) {
            mask->removeAnimation(kZYRPopKeyRotate);
            mask->setAffineTransform(ui::AffineTransform::rotation(rad(angle)));
        }
        if (background) {
            stopRotation(*background);
            setRotation(*background, rad(angle));
        }
        for (const auto& b : movedButtons(status)) {
            b->layer()->removeAnimation(kCurveAnimationKey);
            // Go home has an offset of 26, so the gimbal arc takes it from -26 to 104 - 26 = 78
            // degrees.
            b->setCenter(positionOfButton(*b, angle - offDegreeOfButton(*b, status)));
        }
        changeStatus(status);
        if (completion) completion(true);
        return;
    }
    if (mask) {
        animateRotateTo(*mask, rad(angle), kAnimationSeconds, kLinear, [completion](bool finished) {
            if (completion) completion(finished);
        });
    }
    if (background) animateRotateTo(*background, rad(angle), kAnimationSeconds, kLinear);
    for (const auto& b : movedButtons(status)) {
        const float off = offDegreeOfButton(*b, status);
        // rotateButton counts 90 degrees ahead of positionOfButton, so 90 - off is the button's
        // resting place at -off.
        rotateButton(*b, 90 - off, 90 - off + angle, kAnimationSeconds, true);
    }
    // Recorded while the animation still runs, unlike in the other switches, so a second tap on
    // the same button already folds the arc again.
    changeStatus(status);
}

void ZYRExtraMenuBarView::switchToGimbalModeWithAnimated(bool animated, Completion completion) {
    switchToArcModeWithAnimated(kZYRExtraMenuGimbal, animated, std::move(completion));
}

void ZYRExtraMenuBarView::switchToHomeModeWithAnimated(bool animated, Completion completion) {
    switchToArcModeWithAnimated(kZYRExtraMenuHome, animated, std::move(completion));
}

void ZYRExtraMenuBarView::switchToNormalModeWithAnimated(bool animated, Completion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    const int from = circleStatus_;
    // With no arc out there is nothing to fold, and the completion is not called. Callers with a
    // following step check the status beforehand.
    if (from != kZYRExtraMenuGimbal && from != kZYRExtraMenuHome) return;
    const float angle = arcAngle(from);
    auto mask = arcMask(from);
    auto background = mainCircleBackgroundImageView();
    const unsigned transition = ++transition_;
    if (!animated) {
        if (mask) {
            mask->removeAnimation(kZYRPopKeyRotate);
            mask->setAffineTransform(ui::AffineTransform());
        }
        if (background) {
            stopRotation(*background);
            setRotation(*background, 0);
        }
        for (const auto& b : movedButtons(from)) {
            b->layer()->removeAnimation(kCurveAnimationKey);
            // Back to the resting place that setupMainCircle gave the button.
            b->setCenter(positionOfButton(*b, -offDegreeOfButton(*b, from)));
        }
        changeStatus(kZYRExtraMenuOpen);
        if (completion) completion(true);
        return;
    }
    auto weak = weakSelf();
    auto done = [weak, transition, completion](bool finished) {
        auto me = weak.lock();
        if (!me) return;
        if (me->isCurrentTransition(transition)) me->changeStatus(kZYRExtraMenuOpen);
        else finished = false;
        if (completion) completion(finished);
    };
    if (mask) animateRotateTo(*mask, 0, kAnimationSeconds, kLinear, done);
    if (background) animateRotateTo(*background, 0, kAnimationSeconds, kLinear);
    for (const auto& b : movedButtons(from)) {
        const float off = offDegreeOfButton(*b, from);
        rotateButton(*b, angle + 90 - off, 90 - off, kAnimationSeconds, false);
    }
    // Without a mask no animation reports the end, so the switch is completed here; otherwise the
    // status would stay on the arc.
    if (!mask) done(true);
}

// ---------------------------------------------------------------- geometry

void ZYRExtraMenuBarView::rotateButton(ui::View& button, float startAngle, float toAngle, float duration,
                                       bool clockwise) {
    const ui::Point center{bounds().width(), bounds().height() / 2};
    auto curve = std::make_shared<ui::KeyframeAnimation>();
    curve->keyPath = "position";
    // The added 180 degrees turn the caller's angles into ones counted from the x axis. For go
    // home under the gimbal arc 64 and 168 become 244 and 348, which are -26 and 78 counted from
    // the circle's top.
    curve->path = ui::Path::arc(center, raidus_, rad(startAngle + 180), rad(toAngle + 180), clockwise);
    curve->duration = duration;
    curve->calculationMode = ui::CalculationMode::CubicPaced;
    curve->timing = ui::TimingFunction::linear();
    curve->fillMode = ui::FillMode::Forwards;
    // The ended animation stays on the layer and holds the button at the end of its path. That is
    // why the switches without animation remove it before they set a new centre.
    curve->removedOnCompletion = false;
    button.layer()->addAnimation(curve, kCurveAnimationKey);
    // The button's real centre jumps to the end of the path at once, and the animation only shows
    // the way there. Subtracting 90 returns to the angles of positionOfButton.
    button.setCenter(positionOfButton(button, toAngle - 90));
}

// The status argument has no influence. A view that is not on the main ring gets 0.
float ZYRExtraMenuBarView::offDegreeOfButton(const ui::View& button, int) const {
    const int index = indexIn(mainCircleButtons_, button);
    return index < 0 ? 0.0f : kMainStepDegree + kMainStepDegree * static_cast<float>(index);
}

// Degrees run clockwise from the top of a circle round (W, H / 2), whereas pointInside measures
// from (0, H / 2) of the menu. A view that is not a main button gets its present centre back and
// so does not move.
ui::Point ZYRExtraMenuBarView::positionOfButton(const ui::View& button, float angle) const {
    if (indexIn(mainCircleButtons_, button) < 0) return button.center();
    const double W = bounds().width(), H = bounds().height(), r = raidus_;
    return {W + r * std::sin(rad(angle)), H / 2 - r * std::cos(rad(angle))};
}

// ---------------------------------------------------------------- images

void ZYRExtraMenuBarView::setGimbalSelectedIndex(int index, bool) {
    // An empty list would give std::clamp an upper bound of -1, below its lower bound, which it
    // does not allow.
    if (gimbalControlImages_.empty()) return;
    const int clamped = std::clamp(index, 0, static_cast<int>(gimbalControlImages_.size()) - 1);
    if (auto b = gimbalButton()) b->setImage(gimbalControlImages_[static_cast<std::size_t>(clamped)], ui::ControlStateNormal);
    // Keeps the index actually shown: with four pictures a 7 is stored as 3 and a -1 as 0.
    gimbalSelectedIndex_ = clamped;
}

void ZYRExtraMenuBarView::setHomeControlSelectedIndex(int index, bool) {
    if (homeControlImages_.empty()) return;
    const int clamped = std::clamp(index, 0, static_cast<int>(homeControlImages_.size()) - 1);
    if (auto b = homePointButton()) b->setImage(homeControlImages_[static_cast<std::size_t>(clamped)], ui::ControlStateNormal);
    homeControlSelectedIndex_ = clamped;
}

// True shows the go-home picture, false the one for cancelling it; the flag is kept even when the
// button is not bound.
void ZYRExtraMenuBarView::setSelectedGoHome(bool selected) {
    if (auto b = goHomeButton())
        b->setImage(ui::Image::named(selected ? kZYRExtraMenuGoHomeImage : kZYRExtraMenuGoHomeCancelImage),
                    ui::ControlStateNormal);
    selectedGoHome_ = selected;
}

// True shows the landing picture, false the take-off one.
void ZYRExtraMenuBarView::setSelectedLanding(bool selected) {
    if (auto b = takeOffAndLandButton())
        b->setImage(ui::Image::named(selected ? kZYRExtraMenuLandingImage : kZYRExtraMenuTakeOffImage),
                    ui::ControlStateNormal);
    selectedLanding_ = selected;
}

// ---------------------------------------------------------------- touches

std::shared_ptr<ui::View> ZYRExtraMenuBarView::hitTest(ui::Point p, const ui::Event* event) {
    // The inherited search decides first whether the menu is hit at all. Then the main ring is
    // asked before the unfolded arc, so a main button wins where they overlap, and the inherited
    // result serves when neither has a match.
    auto hit = ZYRFPVMutexView::hitTest(p, event);
    if (!hit) return nullptr;
    // The ring reaches beyond the menu's left edge, where its content is clipped:
    // a button waiting or masked there must not take the touch.
    if (!bounds().contains(p)) return nullptr;
    auto inCircle = [&](const std::shared_ptr<ZYRView>& circle, auto&& skip) -> std::shared_ptr<ui::View> {
        if (!circle) return nullptr;
        auto found = circle->hitTest(circle->convertPointFrom(p, this), event);
        // The bare surface of a circle does not count as a hit, or it would keep the touch from
        // the arc searched after it.
        if (!found || found == circle || skip(*found)) return nullptr;
        return found;
    };
    auto background = mainCircleBackgroundImageView();
    // Only the background itself is passed over; the handle inside it can still be found.
    if (auto found = inCircle(mainCircleView(), [&](const ui::View& v) { return &v == background.get(); }))
        return found;
    auto isImageView = [](const ui::View& v) { return dynamic_cast<const ui::ImageView*>(&v) != nullptr; };
    // An arc is searched only while it is the current status, because the buttons of a folded one
    // are still in place behind its mask.
    if (circleStatus_ == kZYRExtraMenuGimbal)
        if (auto found = inCircle(gimbalCircleView(), isImageView)) return found;
    if (circleStatus_ == kZYRExtraMenuHome)
        if (auto found = inCircle(homeCircleView(), isImageView)) return found;
    return hit;
}

bool ZYRExtraMenuBarView::pointInside(ui::Point p, const ui::Event* event) const {
    const double W = bounds().width(), H = bounds().height();
    // Kept at zero or more because it is squared below. If W were 50 and the ring 60 wide, -10
    // would become 100 and cut a hole in the middle; with 0 the whole disc counts.
    const double inner = std::max(0.0, W - kTouchRingWidth);
    const double d2 = p.x * p.x + (p.y - H / 2) * (p.y - H / 2);
    const bool inside = inner * inner <= d2 && d2 <= W * W;
    // Only a touch closes the menu, not a plain question about a point.
    if (!inside && event) const_cast<ZYRExtraMenuBarView*>(this)->closeMenuCircleWithAnimation(true);
    return inside;
}

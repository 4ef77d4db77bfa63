#pragma once
// The flight screen's circular pop-out menu. A round handle opens an arc of
// four main buttons (take-off or landing, gimbal, home point, go home) around
// the centre of its three circle views; the gimbal and home-point buttons
// each open a second arc of choice buttons while the main buttons behind them
// move on along the arc. Each circle view turns about its centre and shows
// only what its half-plane mask lets through. The menu decides nothing: taps
// go to the host's handlers, and the host says which images to show.
//
// Geometry (W, H the menu's bounds, r the radius): the arcs are centred at
// (W, H/2) of the circle views, which are 2W by H with the menu's left
// middle point as their centre, so that the arcs open to the right of the
// menu's left edge (place the menu at the screen's left edge). Touches count
// inside a ring 40 points wide, of outer radius W, around that point.
//
// States (circleStatus): 0 closed (the handle only), 1 open, 2 the gimbal
// arc, 3 the home-point arc. A panel of the flight screen's framework with
// side-element id 1, whose expanded state it records but does not draw.
// Built from its layout. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRView.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/Layer.h"

// Posted (no object) when the menu has opened and when it closes.
inline constexpr const char* kZYRExtraBarOpenNotificationName = "ZYRExtraBarOpenNotificationName";
inline constexpr const char* kZYRExtraBarCloseNotificationName = "ZYRExtraBarCloseNotificationName";

// The analytics events of the five taps.
inline constexpr const char* kZYRExtraMenuClickHandlerEvent = "FPV_ZYRExtraMenuBarView_clickHandler";
inline constexpr const char* kZYRExtraMenuClickGimbalEvent = "FPV_ZYRExtraMenuBarView_clickGimbalButton";
inline constexpr const char* kZYRExtraMenuClickHomePointEvent = "FPV_ZYRExtraMenuBarView_clickHomePointButton";
inline constexpr const char* kZYRExtraMenuClickGoHomeEvent = "FPV_ZYRExtraMenuBarView_clickGoHomeButton";
inline constexpr const char* kZYRExtraMenuClickTakeOffEvent = "FPV_ZYRExtraMenuBarView_clickTakeOffButton";

// The images the menu sets itself.
inline constexpr const char* kZYRExtraMenuHandleImage = "circlemenu_btn_up";
inline constexpr const char* kZYRExtraMenuGoHomeImage = "gohome_control_button";
inline constexpr const char* kZYRExtraMenuGoHomeCancelImage = "gohome_control_cancel_button";
inline constexpr const char* kZYRExtraMenuLandingImage = "circlemenu_icon_landing";
inline constexpr const char* kZYRExtraMenuTakeOffImage = "circlemenu_icon_takeoff";

// The values of circleStatus.
inline constexpr int kZYRExtraMenuClosed = 0;
inline constexpr int kZYRExtraMenuOpen = 1;
inline constexpr int kZYRExtraMenuGimbal = 2;
inline constexpr int kZYRExtraMenuHome = 3;

class ZYRExtraMenuBarView : public ZYRFPVMutexView {
public:
    using Completion = std::function<void(bool finished)>;
    using ButtonPtr = std::shared_ptr<ZYRButton>;

    // Seconds of every animation, the handle's side and the ring's width in points.
    static constexpr float kAnimationSeconds = 0.3f;
    static constexpr double kHandleSize = 40.0;
    static constexpr double kTouchRingWidth = 40.0;

    ZYRExtraMenuBarView() = default;
    std::string className() const override { return "ZYRExtraMenuBarView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // initWithCoder: the framework's init, then setupUI.
    void viewDidInit() override;

    void setupUI();
    void setupMainCircle();
    void setupGimbalCircle();
    void setupHomeCircle();

    // ---- Taps (each logs its analytics event first)
    void clickHandler(ui::Control& sender);
    void clickGimbalButton(ui::Control& sender);
    void clickHomePointButton(ui::Control& sender);
    void clickGoHomeButton(ui::Control& sender);
    void clickTakeOffButton(ui::Control& sender);
    // A choice button: the handler gets its index in its arc (nothing for a button of no arc).
    void changeGimbalButton(ui::Control& sender);
    void changeHomeControl(ui::Control& sender);

    // ---- The states
    void openMenuCircleWithAnimation(bool animated);
    void closeMenuCircleWithAnimation(bool animated);
    void switchToCloseModeWithAnimated(bool animated, Completion completion = {});
    // Only from states 2 and 3; otherwise nothing happens and the completion is not called.
    void switchToNormalModeWithAnimated(bool animated, Completion completion = {});
    void switchToGimbalModeWithAnimated(bool animated, Completion completion = {});
    void switchToHomeModeWithAnimated(bool animated, Completion completion = {});

    // ---- Geometry (degrees)
    // Moves a button along the arc from angle s to e and centres it at its position for e - 90.
    void rotateButton(ui::View& button, float startAngle, float toAngle, float duration, bool clockwise);
    // 26 + 26 * index for a main button, 0 for any other (the mode plays no part).
    float offDegreeOfButton(const ui::View& button, int mode) const;
    // (W + r sin a, H/2 - r cos a) for a main button; any other keeps its centre.
    ui::Point positionOfButton(const ui::View& button, float angle) const;

    // ---- What the host keeps in step with the aircraft
    // Clamped to the image array and shown on the gimbal (home-point) button;
    // nothing while the array is empty. The flag plays no part.
    void setGimbalSelectedIndex(int index, bool animated);
    void setHomeControlSelectedIndex(int index, bool animated);
    // Only store.
    void setGimbalSelectedIndex(int index) { gimbalSelectedIndex_ = index; }
    void setHomeControlSelectedIndex(int index) { homeControlSelectedIndex_ = index; }
    int gimbalSelectedIndex() const { return gimbalSelectedIndex_; }
    int homeControlSelectedIndex() const { return homeControlSelectedIndex_; }
    // Go home (true) or its cancel (false) on the go-home button.
    void setSelectedGoHome(bool selected);
    bool selectedGoHome() const { return selectedGoHome_; }
    // Landing (true) or take-off (false) on the take-off button.
    void setSelectedLanding(bool selected);
    bool selectedLanding() const { return selectedLanding_; }

    void setClickLandingHandler(std::function<void()> handler) { clickLandingHandler_ = std::move(handler); }
    void setClickGoHomeHandler(std::function<void()> handler) { clickGoHomeHandler_ = std::move(handler); }
    void setChangeGimbalControlHandler(std::function<void(int index)> handler) {
        changeGimbalControlHandler_ = std::move(handler);
    }
    void setChangeHomeControlHandler(std::function<void(int index)> handler) {
        changeHomeControlHandler_ = std::move(handler);
    }

    // ---- Touches
    // The main circle's buttons first, then the open arc's; else the plain hit.
    // Nothing outside the menu's bounds (the clipped half of the circles).
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;
    // Inside the ring; a touch (an event given) outside it closes the menu, animated.
    bool pointInside(ui::Point p, const ui::Event* event) const override;

    // ---- State
    int circleStatus() const { return circleStatus_; }
    int preCircleStatus() const { return preCircleStatus_; }
    float raidus() const { return raidus_; }
    float mainCircleRotateDegree() const { return mainCircleRotateDegree_; }
    const ButtonPtr& handleButton() const { return handleButton_; }
    const std::vector<ButtonPtr>& mainCircleButtons() const { return mainCircleButtons_; }
    const std::vector<ButtonPtr>& gimbalCircleButtons() const { return gimbalCircleButtons_; }
    const std::vector<ButtonPtr>& homeCircleButtons() const { return homeCircleButtons_; }
    const std::shared_ptr<ui::Layer>& mainCircleMaskLayer() const { return mainCircleMaskLayer_; }
    const std::shared_ptr<ui::Layer>& gimbalCircleMaskLayer() const { return gimbalCircleMaskLayer_; }
    const std::shared_ptr<ui::Layer>& homeCircleMaskLayer() const { return homeCircleMaskLayer_; }
    const std::vector<ui::ImagePtr>& gimbalControlImages() const { return gimbalControlImages_; }
    void setGimbalControlImages(std::vector<ui::ImagePtr> images) { gimbalControlImages_ = std::move(images); }
    const std::vector<ui::ImagePtr>& homeControlImages() const { return homeControlImages_; }
    void setHomeControlImages(std::vector<ui::ImagePtr> images) { homeControlImages_ = std::move(images); }

    // ---- Outlets
    std::shared_ptr<ZYRView> mainCircleView() const { return mainCircleView_.lock(); }
    std::shared_ptr<ZYRView> gimbalCircleView() const { return gimbalCircleView_.lock(); }
    std::shared_ptr<ZYRView> homeCircleView() const { return homeCircleView_.lock(); }
    std::shared_ptr<ZYRImageView> mainCircleBackgroundImageView() const { return mainCircleBackgroundImageView_.lock(); }
    ButtonPtr takeOffAndLandButton() const { return takeOffAndLandButton_.lock(); }
    ButtonPtr goHomeButton() const { return goHomeButton_.lock(); }
    ButtonPtr gimbalButton() const { return gimbalButton_.lock(); }
    ButtonPtr homePointButton() const { return homePointButton_.lock(); }
    ButtonPtr gimbalFollowButton() const { return gimbalFollowButton_.lock(); }
    ButtonPtr gimbalFPVButton() const { return gimbalFPVButton_.lock(); }
    ButtonPtr gimbalNotFollowButton() const { return gimbalNotFollowButton_.lock(); }
    ButtonPtr gimbalResetButton() const { return gimbalResetButton_.lock(); }
    ButtonPtr homeAirCraftButton() const { return homeAirCraftButton_.lock(); }
    ButtonPtr homeMobileButton() const { return homeMobileButton_.lock(); }
    ButtonPtr homeFollowButton() const { return homeFollowButton_.lock(); }

private:
    // Records a change of state (the old one in preCircleStatus).
    void changeStatus(int status);
    // The buttons that the gimbal arc (2) or the home arc (3) moves along, and its angle.
    std::vector<ButtonPtr> movedButtons(int status) const;
    static float arcAngle(int status);
    std::shared_ptr<ui::Layer> arcMask(int status) const;
    void switchToArcModeWithAnimated(int status, bool animated, Completion completion);
    // The gimbal (2) or home-point (3) button: opens its arc, closes it, or closes the other one first.
    void toggleArc(int arc);
    // A black half-plane mask of a circle view, turning about the view's centre.
    static std::shared_ptr<ui::Layer> makeHalfMask(ui::View& circle, bool rightHalf);
    // Places a choice arc's buttons (turned against the circle's `turn`) and wires them to
    // `action`; turns the circle and gives it its mask (returned).
    std::shared_ptr<ui::Layer> setupChoiceArc(ZYRView* circle, const std::vector<ButtonPtr>& buttons, float turn,
                                              void (ZYRExtraMenuBarView::*action)(ui::Control&), const char* name);
    std::weak_ptr<ZYRExtraMenuBarView> weakSelf();
    // Each change of state counts one transition; an animation's end changes
    // the state only while no later transition has begun.
    bool isCurrentTransition(unsigned transition) const;

    float raidus_ = 95.0f;
    float mainCircleRotateDegree_ = 117.0f;
    ButtonPtr handleButton_;
    std::vector<ButtonPtr> mainCircleButtons_;
    std::vector<ButtonPtr> gimbalCircleButtons_;
    std::vector<ButtonPtr> homeCircleButtons_;
    std::shared_ptr<ui::Layer> mainCircleMaskLayer_;
    std::shared_ptr<ui::Layer> gimbalCircleMaskLayer_;
    std::shared_ptr<ui::Layer> homeCircleMaskLayer_;
    std::vector<ui::ImagePtr> gimbalControlImages_;
    std::vector<ui::ImagePtr> homeControlImages_;
    int gimbalSelectedIndex_ = 0;
    int homeControlSelectedIndex_ = 0;
    bool selectedGoHome_ = true;
    bool selectedLanding_ = false;
    int circleStatus_ = kZYRExtraMenuClosed;
    int preCircleStatus_ = kZYRExtraMenuClosed;
    unsigned transition_ = 0;
    std::function<void()> clickLandingHandler_;
    std::function<void()> clickGoHomeHandler_;
    std::function<void(int)> changeGimbalControlHandler_;
    std::function<void(int)> changeHomeControlHandler_;

    std::weak_ptr<ZYRView> mainCircleView_;
    std::weak_ptr<ZYRView> gimbalCircleView_;
    std::weak_ptr<ZYRView> homeCircleView_;
    std::weak_ptr<ZYRImageView> mainCircleBackgroundImageView_;
    std::weak_ptr<ZYRButton> takeOffAndLandButton_;
    std::weak_ptr<ZYRButton> goHomeButton_;
    std::weak_ptr<ZYRButton> gimbalButton_;
    std::weak_ptr<ZYRButton> homePointButton_;
    std::weak_ptr<ZYRButton> gimbalFollowButton_;
    std::weak_ptr<ZYRButton> gimbalFPVButton_;
    std::weak_ptr<ZYRButton> gimbalNotFollowButton_;
    std::weak_ptr<ZYRButton> gimbalResetButton_;
    std::weak_ptr<ZYRButton> homeAirCraftButton_;
    std::weak_ptr<ZYRButton> homeMobileButton_;
    std::weak_ptr<ZYRButton> homeFollowButton_;
};

/*
 * Builds the child controllers of the flight display, connects them to one another, and decides
 * when the top bar and the attitude view can be seen. The setters for background, camera mode and
 * controls each store their input and end in updateControllerViewStatus(), which works out
 * visibility afresh from those fields and the shared panel model. The displays go straight into
 * the flight screen's container, while the hub's own view lies hidden beside them. Button presses
 * pass through ZYROsdPanelsModel's routing, which is told whether that hidden view has a
 * superview.
 */
#include "flight/ZYROsdController.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRStretchIntroView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/gimbal/ZYRGimbalRollAdjustView.h"
#include "flight/ZYRAttitudeView.h"
#include "flight/ZYRDebugPanels.h"
#include "flight/ZYROsdBatteryLinkController.h"
#include "flight/ZYROsdCameraBarController.h"
#include "flight/ZYROsdFlightStatusController.h"
#include "flight/ZYROsdGoHomePromptsController.h"
#include "flight/ZYROsdHubPlace.h"
#include "flight/ZYROsdInstrumentsController.h"
#include "flight/ZYROsdPanelsController.h"
#include "flight/ZYROsdPanelsModel.h"
#include "flight/ZYROsdPreflightPromptsController.h"
#include "flight/ZYROsdSnrController.h"
#include "flight/ZYROsdStatusBarController.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "flightkit/ZYRFlyLimitStateView.h"
#include "fnd/NotificationCenter.h"
#include "remote/ZYRRCLogic.h"
#include "ui/ImageView.h"
#include "ui/Screen.h"

namespace osd_hub {

// UIKit's interface orientation of this name is 4; the device orientation of the same name is 3,
// so the two must not be mixed.
constexpr int kOrientationLandscapeLeft = 4;
constexpr double kRollAdjustHeight = 0.75;  // the roll view's centre, as a share of the screen's height

bool hubIsPad() { return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad; }

}  // namespace osd_hub

// The children are made after construction because shared_from_this() finds no owner inside the
// constructor. Routing comes second, since it dereferences the children.
std::shared_ptr<ZYROsdController> ZYROsdController::create() {
    auto hub = std::make_shared<ZYROsdController>();
    hub->makeChildren();
    hub->routeChildren();
    return hub;
}

ZYROsdController::ZYROsdController() = default;

ZYROsdController::~ZYROsdController() { observers_.clear(); }

// ---- The areas

void ZYROsdController::makeChildren() {
    std::weak_ptr<ZYROsdController> weak = std::static_pointer_cast<ZYROsdController>(shared_from_this());
    // Gives null before the hub's view is loaded and after the hub is gone. Testing isViewLoaded()
    // first means that asking for the place never touches view() too early.
    place_ = std::make_shared<ZYROsdHubPlace>([weak]() -> std::shared_ptr<ui::View> {
        auto hub = weak.lock();
        return hub && hub->isViewLoaded() ? hub->view() : nullptr;
    });
    // Made in the order they hear each push: the battery level's bits come
    // before the flight status, the go-home check before the displays, the
    // check list last.
    batteryLink_ = ZYROsdBatteryLinkController::create();
    flightStatus_ = ZYROsdFlightStatusController::create();
    goHomePrompts_ = ZYROsdGoHomePromptsController::create();
    statusBar_ = ZYROsdStatusBarController::create();
    // Takes the status bar's top bar view, so statusBar_ has to exist by now; the panels, prompts
    // and SNR displays need place_ in the same way.
    cameraBar_ = ZYROsdCameraBarController::create(statusBar_->osdTopBarView());
    instruments_ = ZYROsdInstrumentsController::create();
    panels_ = ZYROsdPanelsController::create(place_);
    preflightPrompts_ = ZYROsdPreflightPromptsController::create(place_);
    snrDisplays_ = ZYROsdSnrController::create(place_);
    for (const std::shared_ptr<ZYRViewController>& child : std::initializer_list<std::shared_ptr<ZYRViewController>>{
             batteryLink_, flightStatus_, goHomePrompts_, statusBar_, cameraBar_, instruments_, panels_,
             preflightPrompts_, snrDisplays_})
        addChild(child);
}

void ZYROsdController::routeChildren() {
    std::weak_ptr<ZYROsdController> weak = std::static_pointer_cast<ZYROsdController>(shared_from_this());
    if (auto bar = statusBar_->osdTopBarView()) bar->setDelegate(std::weak_ptr<ZYROsdTopBarViewDelegate>(weak.lock()));
    cameraBar_->setCameraWorkModeBlock([weak](int mode) {
        if (auto hub = weak.lock()) hub->setCameraWorkMode(mode);
    });
    // Held weakly, so the block stored in the instruments does not keep the flight status area
    // alive; once that area is gone, a distance is dropped.
    std::weak_ptr<ZYROsdFlightStatusController> status = flightStatus_;
    instruments_->setDistanceBlock([status](float distance) {
        if (auto s = status.lock()) s->showDistance(distance);
    });
    panels_->setInnerPanelDelegate(snrDisplays_);
    std::weak_ptr<ZYROsdPanelsController> panels = panels_;
    // The panel view is looked up at each call, not captured here, so the charts get whichever
    // inner view the panels hold at that moment.
    snrDisplays_->setPanelAboveCharts([panels]() -> std::shared_ptr<ui::View> {
        auto p = panels.lock();
        return p ? p->innerSettingView() : nullptr;
    });
}

void ZYROsdController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    // Their own views lie in the hub's (hidden) one, so they hear its appearance.
    for (const auto& child : children()) {
        // Hiding a child's root view does not hide its displays, because layoutIn() moves those
        // into the container.
        child->view()->setHidden(true);
        view()->addSubview(child->view());
    }
    auto weak = std::weak_ptr<ZYROsdController>(std::static_pointer_cast<ZYROsdController>(shared_from_this()));
    // Panels opening or closing elsewhere change the answer of the visibility rules, so they are
    // run again on this notification. The weak capture turns a late one into a no-op.
    observers_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRFPVMutexUIElementNotification, [weak](const fnd::Notification&) {
            if (auto hub = weak.lock()) hub->updateControllerViewStatus();
        }));
}

// ---- Layout and visibility

void ZYROsdController::layoutInController(ui::ViewController& parent) {
    // Leaving the old parent first lets the hub be laid out again in another screen.
    auto& own = view();
    own->removeFromSuperview();
    removeFromParent();
    own->setHidden(true);
    parent.view()->addSubview(own);
    parent.addChild(self());
    layoutIn(*parent.view());
}

void ZYROsdController::layoutIn(ui::View& container) {
    auto attitude = instruments_->attitudeView();
    auto tips = flightStatus_->flightTipsView();
    auto flyLimit = flightStatus_->flyLimitStateView();
    auto bar = statusBar_->osdTopBarView();
    auto roll = panels_->gimbalRollAdjustView();
    auto left = batteryLink_->gimbalLeftLimitWarningView(), right = batteryLink_->gimbalRightLimitWarningView();
    auto background = batteryLink_->warningBgImageView();
    auto intro = cameraBar_->cameraIntroLabelView();
    const std::vector<std::shared_ptr<ui::View>> placed = {attitude, tips, bar, roll, background, left, right, intro};
    // Detached first, so that the adding at the end of this method stacks them afresh in the
    // listed order.
    for (const auto& v : placed)
        if (v) v->removeFromSuperview();
    const double W = container.bounds().width(), H = container.bounds().height();
    view()->setCenter({W / 2, H / 2});
    // Keeps the view's size and moves only its origin: a 200 by 100 view in a 600 by 400 container
    // lands at (200, 150).
    auto centred = [&](ui::View& v) {
        const double w = v.frame().width(), h = v.frame().height();
        v.setFrame(ui::Rect((W - w) / 2, (H - h) / 2, w, h));
    };
    if (attitude) {
        const auto f = attitude->frame();
        attitude->setFrame(ui::Rect(0, H - f.height(), f.width(), f.height()));
    }
    if (tips) centred(*tips);
    // Starts hidden and fully transparent; the flight status area shows it when a limit area is
    // entered.
    if (flyLimit) {
        centred(*flyLimit);
        flyLimit->setHidden(true);
        flyLimit->setAlpha(0);
    }
    // A centre at half its own height puts the bar's top edge at 0. The side warnings below use
    // half their width in the same way to touch the left and right edges.
    if (bar) bar->setCenter({W / 2, bar->frame().height() / 2});
    if (roll) roll->setCenter({W / 2, osd_hub::kRollAdjustHeight * H});
    if (background) {
        background->setFrame(ui::Rect(0, 0, W, H));
        background->setHidden(true);
    }
    if (left) left->setCenter({left->frame().width() / 2, H / 2});
    if (right) right->setCenter({W - right->frame().width() / 2, H / 2});

    // Later views lie above earlier ones, so the warning background covers the instruments and the
    // camera's intro label stays on top.
    const std::vector<std::shared_ptr<ui::View>> order = {attitude, tips,  flyLimit,   bar,  roll,
                                                          left,     right, background, intro};
    for (const auto& v : order)
        if (v) container.addSubview(v);
    if (attitude) attitude->setIsLeft(ui::Device::statusBarOrientation() == osd_hub::kOrientationLandscapeLeft);
}

void ZYROsdController::setBgType(unsigned type) {
    if (type == bgType_) return;
    // Stored before the call at the end, which reads it.
    bgType_ = type;
    // The station's bar goes with the station into the widget.
    if (type == 0) attitudeHiddenByGroundStation_ = false;
    // The attitude view knows two backgrounds only, so any map type, 2 for instance, reaches it as
    // 1.
    if (auto attitude = attitudeView()) attitude->changeBgType(type != 0 ? 1 : 0);
    if (auto bar = osdTopBarView(); bar && !osd_hub::hubIsPad()) {
        if (auto photo = bar->photoNumSuperView()) photo->setHidden(type == 1);
    }
    updateControllerViewStatus();
}

void ZYROsdController::setCameraWorkMode(int mode) {
    cameraWorkMode_ = mode;
    updateControllerViewStatus();
}

void ZYROsdController::setControlsHidden(bool hidden) {
    controlsHidden_ = hidden;
    updateControllerViewStatus();
}

void ZYROsdController::updateControllerViewStatus() {
    // Modes 2 and 6 count only over the live view. With background 0 and mode 2 both displays go;
    // with background 1 and mode 2 they stay, and hidden controls are likewise ignored over the
    // map.
    const bool playback = bgType_ == 0 && (cameraWorkMode_ == 2 || cameraWorkMode_ == 6);
    const bool shown = !playback && !(controlsHidden_ && bgType_ == 0);
    bool topBarShown = shown, attitudeShown = shown;
    if (!osd_hub::hubIsPad()) {
        auto model = ZYRFPVModelManager::sharedInstance();
        // On phones an open top bar panel hides both displays, while the expanded camera control
        // hides the attitude view alone, and only over the live view. An iPad skips these rules.
        const bool topbarPanel = model->topbarElementIsShown() != 0;
        const bool expanded = (model->cameraControlElementIsShown() & 1) != 0 && model->expandedElementIsShown() == 6 &&
                              bgType_ == 0;
        topBarShown = shown && !topbarPanel;
        attitudeShown = shown && !topbarPanel && !expanded;
    }
    // Comes after the other rules so that none of them can bring the view back while the station's
    // bar is in its place.
    if (attitudeHiddenByGroundStation_) attitudeShown = false;
    // The leading :: picks the free function that animates, not a member of the same name.
    if (auto attitude = attitudeView()) ::setHidden(*attitude, !attitudeShown, ZYRPopTransitionDown);
    if (auto bar = osdTopBarView()) ::setHidden(*bar, !topBarShown, ZYRPopTransitionUp);
    // A panel left open would outlast the bar it belongs to, which playback has just hidden.
    if (playback && ZYRFPVMutexView::isTopbarViewShow()) ZYRFPVMutexView::closeTopbarView();
}

std::shared_ptr<ZYROsdTopBarView> ZYROsdController::osdTopBarView() const {
    return statusBar_ ? statusBar_->osdTopBarView() : nullptr;
}

std::shared_ptr<ZYRAttitudeView> ZYROsdController::attitudeView() const {
    return instruments_ ? instruments_->attitudeView() : nullptr;
}

void ZYROsdController::setAttitudeViewHiddenByGroundStation(bool hidden, bool animated) {
    // Recorded even when there is no view to change, so the next visibility pass still obeys it.
    attitudeHiddenByGroundStation_ = hidden;
    auto attitude = attitudeView();
    if (!attitude) return;
    if (animated) ::setHidden(*attitude, hidden, std::string("push"), std::string("fromBottom"), 0.3f);
    else attitude->setHidden(hidden);
}

// ---- The top bar's buttons

void ZYROsdController::buttonActionInZYROsdTopBarView(ZYROsdTopBarView& view, unsigned type) {
    (void)view;
    auto rc = ZYRRCLogic::sharedInstance();
    // The lock needs both the slave function open and a remote type other than 0.
    const bool slaveLocked = rc->isSlaverFuncOpen() && rc->rcType() != 0;
    switch (
        ZYROsdPanelsModel::route(type, this->view()->superview() != nullptr, slaveLocked, ZYRDebugPanelsEnabled())) {
        case ZYROsdButtonRoute::Back:
            // Panel state is cleared before the delegate is told, since the delegate may leave the
            // flight screen. Without a delegate only the reset happens.
            ZYRFPVMutexView::resetAllElements();
            if (auto d = delegate_.lock()) d->backButtonActionFromOsdController(*this);
            break;
        case ZYROsdButtonRoute::CheckList: preflightPrompts_->showCheckListView(); break;
        case ZYROsdButtonRoute::AELock: cameraBar_->aelockAction(); break;
        case ZYROsdButtonRoute::Panel: panels_->togglePanel(type); break;
        // The log panel opens on a long press, so a plain press that routes there does nothing.
        // Naming each route without a default lets the compiler point out a new one.
        case ZYROsdButtonRoute::LogPanel:
        case ZYROsdButtonRoute::None: break;
    }
}

void ZYROsdController::longPressActionInZYROsdTopBarView(ZYROsdTopBarView& view, unsigned type) {
    (void)view;
    if (ZYROsdPanelsModel::longPressRoute(type, this->view()->superview() != nullptr, ZYRDebugPanelsEnabled()) ==
        ZYROsdButtonRoute::LogPanel)
        panels_->toggleLogPanel();
}

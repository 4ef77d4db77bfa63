/*
 * Holds two contents, the camera's view and the ground station's map, and swaps them between the
 * whole screen and a small widget. type_ names the content that is big, and bigContainer and
 * smallContainer derive both roles from it. A switch runs from switchToType, which updates the
 * shared managers, through switchChildViewControllers, which animates, to finishSwitch, which sets
 * the end state; isSwitching_ refuses another one while an animation runs. Widget visibility is
 * worked out afresh by updateControllerViewsStatus when the camera's mode, an open panel or the
 * end of an animated switch may have changed it. The last part leaves the screen, with or without
 * a running simulator.
 */
#include "flight/ZYRMainController.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "app/ZYRTutorialManager.h"
#include "flight/ZYRFPVContentController.h"
#include "flight/ZYRFPVController.h"
#include "flight/ZYRFlightContainerModel.h"
#include "flightkit/ZYRErrorTipsGroupView.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "map/LXMapScaleView.h"
#include "map/simulator/ZYRFlySimulatorViewController.h"
#include "map/ZYRGSController.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "ui/Storyboard.h"

namespace containerRules = ZYRFlightContainerModel;

namespace {

// Systems before 8 dismissed without animation behind a fade of the host's layer.
bool systemBefore8() { return UIDeviceZYRUIKit::currentVersion() < 8.0f; }

// The fade goes on the host's layer because the view itself is about to leave it. A null view or
// one without a superview gets no fade.
void addFadeToSuperviewOf(const std::shared_ptr<ui::View>& view) {
    if (!view) return;
    if (auto host = view->superview()) host->layer()->addAnimation(transitionFadeWith(), "transition");
}

ui::Point midOf(const ui::Rect& r) { return {r.midX(), r.midY()}; }

}  // namespace

ZYRMainController::ZYRMainController() = default;

ZYRMainController::~ZYRMainController() = default;

std::weak_ptr<ZYRMainController> ZYRMainController::weakSelf() {
    // Without a shared_ptr owner, as during construction, the lock gives null and the result is an
    // empty weak pointer.
    return std::static_pointer_cast<ZYRMainController>(weak_from_this().lock());
}

void ZYRMainController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("fpvContainerView", fpvContainerView_);
    outlets.outlet("gsContainerView", gsContainerView_);
    outlets.outlet("widgetContainerView", widgetContainerView_);
    outlets.outlet("widgetView", widgetView_);
}

// The storyboard hands over the two content controllers here, told apart by their type; other
// destinations are ignored. Until that has happened, videoController and groundStation return
// null, which is why their callers check.
void ZYRMainController::prepareForSegue(ui::StoryboardSegue& segue) {
    const auto& destination = segue.destinationViewController();
    if (auto gs = std::dynamic_pointer_cast<ZYRGSContentController>(destination)) gsController_ = gs;
    else if (auto fpv = std::dynamic_pointer_cast<ZYRFPVContentController>(destination)) fpvController_ = fpv;
}

// The pointer is borrowed: the content controller keeps the ownership, so it must not be stored
// beyond that controller's life.
ZYRFPVController* ZYRMainController::videoController() const {
    return fpvController_ ? fpvController_->videoController().get() : nullptr;
}

ZYRGSController* ZYRMainController::groundStation() const {
    return gsController_ ? gsController_->gsController().get() : nullptr;
}

// Every type except the ground station counts as the camera's view, so this and smallContainer
// always return opposite containers.
std::shared_ptr<ui::View> ZYRMainController::bigContainer(unsigned type) const {
    return type == containerRules::kTypeGroundStation ? gsContainerView() : fpvContainerView();
}

std::shared_ptr<ui::View> ZYRMainController::smallContainer(unsigned type) const {
    return type == containerRules::kTypeGroundStation ? fpvContainerView() : gsContainerView();
}

// ---------------------------------------------------------------- loading

void ZYRMainController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    initObject();
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Posted on the link's thread.
    serviceSuccessToken_ = center.addObserver(
        ZYRServiceNotificationSuccess, [this](const fnd::Notification&) { serviceNotificationConnectSuccess(); },
        fnd::Delivery::MainQueue);
    mutexToken_ = center.addObserver(
        kZYRFPVMutexUIElementNotification, [this](const fnd::Notification&) { updateFPVUIElementNotification(); },
        fnd::Delivery::MainQueue);
    ZYRTutorialManager::sharedInstance()->fpvTutorialViewLayoutInView(view());
}

// Needs the outlets to be connected, and runs once from viewDidLoad. The OSD controller is created
// first because both contents are given the same instance. The handlers stored in other objects
// hold this controller weakly, so they neither keep it alive nor run on it after its end.
void ZYRMainController::initObject() {
    auto weak = weakSelf();
    osdController_ = ZYROsdController::create();
    osdController_->setDelegate(weak);
    osdController_->layoutInController(*this);

    if (auto* video = videoController()) {
        video->setOsdController(osdController_);
        video->setMainControllerView(view());
    }
    if (auto* gs = groundStation()) gs->setOsdController(std::dynamic_pointer_cast<ZYRGSOsdControllerInterface>(osdController_));

    auto widget = widgetView();
    if (widget) widget->setDelegate(weak);
    type_ = containerRules::kTypeFPV;
    ZYRTutorialManager::sharedInstance()->setMainControllerView(view());
    isSwitching_ = false;

    // Taken before a switch or a shrink can move the container. Later layouts start from this
    // frame, so reading it again after a move would let the shifts add up.
    if (auto wc = widgetContainerView()) originalSmallViewFrame_ = wc->frame();
    if (widget) {
        widget->setControlActionHandler([weak](bool hide, double duration, double delay, unsigned options) {
            if (auto me = weak.lock()) me->controlAction(hide, duration, delay, options);
        });
    }

    // The camera's view starts big, so the map is placed at the widget's size from the start.
    if (auto gsView = gsContainerView()) gsView->setFrame(containerRules::smallContainerFrame(originalSmallViewFrame_));
    if (gsController_) gsController_->setControlsHidden(true, false);
    if (auto* gs = groundStation()) {
        gs->setBottomControlsShinkHandler([weak](bool hidden, double duration) {
            if (auto me = weak.lock()) me->bottomControlsShink(hidden, duration);
        });
    }
    if (auto* video = videoController()) {
        video->setPlaybackReturnButtonAction([weak] {
            if (auto me = weak.lock()) me->setCameraWorkMode(0);
        });
    }
    // An uninitialised value is passed on as 0 together with valid == false, and the simulator's
    // state is weighed in as well. When the rules return no mode, the last one stays in force.
    cameraModeToken_ = ZYRDataManager::autoRefreshByName(
        kParam_Camera_Mode, [weak](const std::shared_ptr<ZYRParamValue>& value, ParamState) {
            auto me = weak.lock();
            if (!me || !value) return;
            const bool valid = value->isInit();
            const auto mode = containerRules::cameraWorkModeFrom(
                valid, valid ? value->numberValue().toUInt() : 0,
                ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn());
            if (mode) me->setCameraWorkMode(*mode);
        });
}

// ---------------------------------------------------------------- the switch

void ZYRMainController::switchToType(unsigned type, bool animated, SwitchCompletion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    // Loading runs initObject, which sets type_ to the camera's view. It has to happen before the
    // new type is stored below, or a late load would overwrite it.
    loadViewIfNeeded();
    // A refused switch still ends its caller's wait (the widget's swap mark).
    if (isSwitching_ || type > containerRules::kTypeGroundStation) {
        if (completion) completion(false);
        return;
    }
    // Set before the animation starts, so a widget update that arrives while it runs already works
    // with the new roles.
    type_ = type;
    auto panels = ZYRFPVModelManager::sharedInstance();
    panels->setMainControllerTopControllerType(type);

    auto tutorial = ZYRTutorialManager::sharedInstance();
    auto* video = videoController();
    auto* gs = groundStation();
    if (type == containerRules::kTypeGroundStation) {
        if (gs) ZYRErrorTipsGroupView::placeInView(gs->errorTipsPlaceView());
        tutorial->setCurrentViewType(ZYRTutorialManager::ViewGroundStation);
        tutorial->groundStationTutorialViewLayoutInView(view());
    } else {
        if (video) ZYRErrorTipsGroupView::placeInView(video->errorTipsPlaceView());
        tutorial->setCurrentViewType(ZYRTutorialManager::ViewFPV);
        tutorial->fpvTutorialViewLayoutInView(view());
    }
    if (osdController_) osdController_->setBgType(type);
    if (video) video->setControllerType(type);
    switchChildViewControllers(type, animated, std::move(completion));
}

// An animated switch has three stages: the new big content grows over the old one, finishSwitch
// reorders and shrinks the old one, and the old one fades in inside the widget. isSwitching_ stays
// set until the last stage ends.
void ZYRMainController::switchChildViewControllers(unsigned type, bool animated, SwitchCompletion completion) {
    auto big = bigContainer(type);
    auto small = smallContainer(type);
    auto widget = widgetView();
    auto wc = widgetContainerView();
    auto* gs = groundStation();
    const bool toGroundStation = type == containerRules::kTypeGroundStation;
    if (widget) widget->setIsShowMap(!toGroundStation);
    if (gs) {
        if (toGroundStation) {
            gs->willSwitchToGS();
            // The map gets its full size before the container grows, so it is not resized step by
            // step during the animation.
            gs->updateMapViewFrameWithSuperViewSize(view()->bounds().size);
        } else {
            gs->willSwitchToWidget();
            gs->addMapGestureToView(widget);
        }
    }
    const ui::Rect root = view()->bounds();
    const ui::Rect original = originalSmallViewFrame_;
    // Shared by the animated and the immediate path, and captures by value because the animation
    // may outlive this call. The widget's container also returns to its loaded place, since
    // bottomControlsShink may have moved it.
    auto grow = [big, wc, root, original] {
        if (big) {
            big->setBounds({0, 0, root.width(), root.height()});
            big->setCenter(midOf(root));
        }
        if (wc) {
            wc->setBounds({0, 0, original.width(), original.height()});
            wc->setCenter(midOf(original));
        }
    };
    // Nothing stays in flight on this path, so isSwitching_ is left alone and the end state is in
    // place on return.
    if (!animated) {
        grow();
        if (gs && toGroundStation) gs->setWidgetButtonHidden(true, false);
        finishSwitch(type, false);
        if (small) small->setAlpha(1);
        return;
    }
    // Refuses further switches and turns off touches on the widget until the fade-in below is
    // over.
    setIsSwitching(true);
    auto weak = weakSelf();
    ui::View::animate(
        kSwitchDuration,
        [grow, gs, toGroundStation] {
            grow();
            if (gs && toGroundStation) gs->setWidgetButtonHidden(true);
        },
        [weak, type, small, completion = std::move(completion)](bool) {
            auto me = weak.lock();
            if (!me) return;
            me->finishSwitch(type, true);
            // With no small content there is no fade to wait for, so the switch ends here.
            if (!small) {
                me->setIsSwitching(false);
                if (completion) completion(true);
                return;
            }
            // finishSwitch has just moved this content from full size to the widget in one step.
            // Starting from transparent hides the jump.
            small->setAlpha(0);
            ui::View::animate(
                kSmallFadeInDuration, [small] { small->setAlpha(1); },
                [weak, completion](bool finished) {
                    auto still = weak.lock();
                    if (!still) return;
                    // Releasing the mark also works out the widget's visibility again, for the
                    // type that is now big.
                    still->setIsSwitching(false);
                    if (completion) completion(finished);
                });
        });
}

// The end state of a switch: the big content at the back, the small one in the widget.
void ZYRMainController::finishSwitch(unsigned type, bool animated) {
    auto big = bigContainer(type);
    auto small = smallContainer(type);
    auto* gs = groundStation();
    // Done only after the growth: until then the new content has to lie in front to cover the old
    // one. Sending it back afterwards uncovers the old content, now at the widget's size.
    if (big) view()->sendSubviewToBack(big.get());
    if (small) {
        const ui::Rect inset = containerRules::smallContainerFrame(originalSmallViewFrame_);
        // Bounds and centre: a folded content keeps its shrink transform.
        small->setBounds({0, 0, inset.width(), inset.height()});
        small->setCenter(midOf(inset));
    }
    if (gs) {
        if (type == containerRules::kTypeGroundStation) {
            gs->setControlsHidden(false, animated);
            gs->switchToGroundStation();
        } else {
            gs->switchToWidget();
            gs->setWidgetButtonHidden(false, animated);
        }
    }
    ZYRFPVModelManager::sharedInstance()->setMainControllerTopControllerType(type);
}

// Ending a switch refreshes the visibility, because a camera mode or panel change during the
// animation was applied to views that were still moving.
void ZYRMainController::setIsSwitching(bool switching) {
    isSwitching_ = switching;
    if (auto wc = widgetContainerView()) wc->setUserInteractionEnabled(!switching);
    if (!switching) updateControllerViewsStatus();
}

// The tap on the widget closes an open top-bar panel first, then switches to the other content.
// The widget's callback takes no result, so it is called in the same way for a finished and for a
// refused switch.
void ZYRMainController::switchActionToBigViewController(ZYRMapWidgetView&, std::function<void()> completion) {
    ZYRFPVModelManager::sharedInstance()->setTopbarElementIsShown(0);
    ZYRFPVMutexView::updateMutexUIViewStatus();
    const unsigned other = type_ == containerRules::kTypeFPV ? containerRules::kTypeGroundStation : containerRules::kTypeFPV;
    switchToType(other, true, [completion = std::move(completion)](bool) {
        if (completion) completion();
    });
}

// ---------------------------------------------------------------- the widget

void ZYRMainController::setCameraWorkMode(int mode) {
    cameraWorkMode_ = mode;
    updateControllerViewsStatus();
}

void ZYRMainController::updateControllerViewsStatus() {
    const bool isPad = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad;
    const uint32_t expanded = ZYRFPVModelManager::sharedInstance()->expandedElementIsShown();
    // These two side panels are passed to the rules as one condition, next to the screen kind, the
    // camera's mode and the big content.
    const bool sidePanelOpen = expanded == kZYRExpandedElementCaptureSetting || expanded == kZYRExpandedElementAdvanced;
    const bool shown = containerRules::isWidgetShown(cameraWorkMode_, type_, isPad, sidePanelOpen);
    if (osdController_) {
        if (auto bar = osdController_->osdTopBarView()) bar->setIsShowAELock(type_ != containerRules::kTypeGroundStation);
    }
    setWidgetHidden(!shown);
}

void ZYRMainController::setWidgetHidden(bool hidden) {
    const double a = hidden ? 0.0 : 1.0;
    auto widget = widgetView();
    auto wc = widgetContainerView();
    // Both containers are looked up before the animation, so the block keeps to the roles valid at
    // this call even if type_ changes later.
    auto small = smallContainer(type_);
    auto big = bigContainer(type_);
    ui::View::animate(kWidgetFadeDuration, [=] {
        // A folded widget keeps its content shrunk away: only the button fades.
        if (!widget || !widget->isHideMapWidgetView()) {
            if (wc) wc->setAlpha(a);
            if (small) small->setAlpha(a);
            // The content that is big now may have been faded out while it was the small one, so
            // its opacity is restored whether the widget is shown or not.
            if (big) big->setAlpha(1);
        }
        if (widget) widget->setAlpha(a);
    });
}

// Folds the small content into the widget's button, or unfolds it again. Only opacity and
// transform change, so the bounds and centre set by a switch survive and the identity transform is
// enough to undo the fold.
void ZYRMainController::controlAction(bool hide, double duration, double delay, unsigned options) {
    (void)delay;  // the fold runs at once, in step with the widget's own
    auto small = smallContainer(type_);
    auto widget = widgetView();
    if (widget) widget->setIsShowMap(type_ == containerRules::kTypeFPV);
    if (!small || !widget) return;
    // Bounds are not affected by a view's own transform, so the result is the same whether the
    // content is folded at this moment or not.
    const ui::AffineTransform shrink = containerRules::foldTransform(
        widget->bounds().size, widget->controlButtonOriginFrame().size, small->bounds().size);
    ui::View::animate(duration, 0, options, [small, hide, shrink] {
        if (hide) {
            small->setAlpha(0);
            small->setTransform(shrink);
        } else {
            small->setAlpha(1);
            small->setTransform(ui::AffineTransform::identity());
        }
    });
}

// Moves the widget as the map's bottom controls hide or return. The frame is computed from the
// loaded one, not the current one, so repeated calls don't drift, and the scale bar's widest
// extent is passed in so that later growth of the bar is already counted.
void ZYRMainController::bottomControlsShink(bool hidden, double duration) {
    auto wc = widgetContainerView();
    auto small = smallContainer(type_);
    const ui::Rect f = containerRules::widgetFrame(originalSmallViewFrame_, hidden, scaleBarAtItsWidest());
    ui::View::animate(duration, 0, 0, [wc, small, f] {
        if (wc) wc->setFrame(f);
        // One point lower, by its centre: a folded content keeps its transform.
        if (small) small->setCenter({f.midX(), f.minY() + 1 + small->bounds().height() / 2});
    });
}

// Returns the area, in this view's coordinates, that the map's scale bar covers at its maximum
// width. An empty rectangle stands for no bar, a hidden one or one outside the view tree, where
// converting coordinates would have no meaning.
ui::Rect ZYRMainController::scaleBarAtItsWidest() {
    auto* gs = groundStation();
    const auto& scale = gs ? gs->parts().scaleView : nullptr;
    if (!scale || scale->isHidden() || !scale->superview()) return {};
    ui::Rect r = scale->convertRectTo(scale->bounds(), view().get());
    const double widest = scale->maxWidth();
    // It grows away from the edge it is fixed to (top or bottom right, centred, or left).
    switch (scale->position()) {
    case 2:
    // For a bar from 300 to 360 that may reach a width of 100, the right edge stays at 360 and x
    // becomes 260. The centred case below keeps 330 as its middle and gives 280.
    case 5: r.origin.x = r.maxX() - widest; break;
    case 1:
    case 4: r.origin.x = r.midX() - widest / 2; break;
    default: break;
    }
    // Must follow the switch, since maxX and midX there still need the bar's current width.
    r.size.width = widest;
    return r;
}

// ---------------------------------------------------------------- notifications and tutorials

void ZYRMainController::layoutTutorialOfTopScreen() {
    // The shared manager's type is used here instead of type_; a switch writes both, and a value
    // that is neither content lays out nothing.
    auto tutorial = ZYRTutorialManager::sharedInstance();
    switch (ZYRFPVModelManager::sharedInstance()->mainControllerTopControllerType()) {
    case containerRules::kTypeFPV: tutorial->fpvTutorialViewLayoutInView(view()); break;
    case containerRules::kTypeGroundStation: tutorial->groundStationTutorialViewLayoutInView(view()); break;
    default: break;
    }
}

void ZYRMainController::serviceNotificationConnectSuccess() { layoutTutorialOfTopScreen(); }

void ZYRMainController::updateFPVUIElementNotification() {
    updateControllerViewsStatus();
    // Element 0 means that no top-bar panel is open. While one is, the tutorial isn't laid out
    // again.
    if (ZYRFPVModelManager::sharedInstance()->topbarElementIsShown() == 0) layoutTutorialOfTopScreen();
}

// ---------------------------------------------------------------- leaving

void ZYRMainController::backToShowAlbum() {
    if (showAlbumBlock_) showAlbumBlock_();
}

// Leaves the flight screen by one of three ways: ending the simulator, one animated dismissal, or,
// on systems before 8, two dismissals without animation hidden behind fades.
void ZYRMainController::backButtonActionFromOsdController(ZYROsdController&) {
    analytics::logEvent(kZYRMainBackHomeEvent);
    auto receiver = ZYRFlightRecordReceiverBinary::sharedInstance();
    auto* video = videoController();
    // The simulator's work is stopped before the screen goes. The missing video controller is
    // tolerated at each step, so the flag is cleared and the screen left even without one.
    if (receiver->simulatorIsOn()) {
        if (video) {
            video->deleteShiningThread();
            if (const auto& simulator = video->flySimulatorController()) simulator->stopAnimation();
        }
        // The camera mode observer reads this flag for each value, so clearing it makes later
        // values count as those of a real flight.
        receiver->setSimulatorIsOn(false);
        if (video) video->removeBgFgListener();
        if (systemBefore8()) addFadeToSuperviewOf(view());
        dismiss(false);
        // Posted after the dismissal has been requested, so observers find the flag cleared and
        // the screen already on its way out.
        fnd::NotificationCenter::defaultCenter().post(kSimulatorEndNotification);
        return;
    }
    if (!systemBefore8()) {
        dismiss(true);
        return;
    }
    // Read before the dismissal, which may cut the link to the presenting controller. That
    // controller is then dismissed too, so both levels go in one step.
    ui::ViewController* presenting = presentingViewController();
    addFadeToSuperviewOf(view());
    dismiss(false);
    if (presenting) {
        addFadeToSuperviewOf(presenting->view());
        presenting->dismiss(false);
    }
}

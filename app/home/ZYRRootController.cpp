/*
 * Runs the home screen: it brings up the services and device links once per run, wires the
 * layout's controls and leads the pilot to the other screens. Loading the view creates the
 * services, then dresses the controls and records their resting places, to which the animations
 * return. Appearing loads the pictures and starts the tilt and the slide show; leaving stops them
 * and drops the pictures. Most destinations go through leaveHomeFor, which flattens the tilt,
 * slides the bar and captions away and then presents. The timer and the motion samples reach the
 * controller through weak pointers.
 */
#include "app/home/ZYRRootController.h"

#include <cmath>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRNotifyButton.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRTestTool.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRView.h"
#include "aircraft/gimbal/ZYRGimbalLogic.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "album/ZYRAlbumClasses.h"
#include "analytics/Analytics.h"
#include "app/ZYRAppDelegate.h"
#include "app/ZYRAppViewClasses.h"
#include "app/ZYRCommandsTextSetup.h"
#include "app/ZYRLinkStartup.h"
#include "app/ZYRVersionLogic.h"
#include "app/home/ZYRBackgroundItem.h"
#include "app/home/ZYRFlightContainerEntry.h"
#include "app/home/ZYRHomeClasses.h"
#include "app/home/ZYRSignalLightView.h"
#include "app/home/ZYRStatusView.h"
#include "app/home/ZYRWeatherView.h"
#include "app/upgrade/ZYRUpgradeViewController.h"
#include "community/account/ZYRAccountManager.h"
#include "community/academy/ZYRCollegeContentManager.h"
#include "community/academy/ZYRCollegeController.h"
#include "community/support/ZYRServiceViewController.h"
#include "community/support/ZYRSimpleWebViewController.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "dispatch/Dispatch.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Format.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "geo/Motion.h"
#include "media/ZYRPlaybackLogic.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/product/ZYRMainModelManager.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "recordscreens/ZYRRecordScreenClasses.h"
#include "remote/ZYRRCLogic.h"
#include "remote/ZYRRadioLogic.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "ui/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/Storyboard.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace {

using ZYRHomeModel::Destination;

constexpr int kHomeLogViewTag = 10003;
constexpr double kHomeBackgroundZPosition = -200;
constexpr double kHomeHingePerspective = -0.001;
constexpr double kHomeLoginZPosition = 600;

template <class T>
void createHomeSingleton() {
    T::sharedInstance();
}

template <class T>
ZYRRootController::StartupSingleton singletonEntry(const char* name) {
    return {name, &createHomeSingleton<T>, std::type_index(typeid(T))};
}

// The panel stands edge-on: perspective, a quarter turn about x.
ui::Transform3D homeEdgeOnTransform() {
    // The perspective goes in before the turn because rotated() builds on the matrix it is called
    // on. After a quarter turn the panel is seen from its edge, so it can be shown or hidden
    // without a jump.
    ui::Transform3D t;
    t.m34 = kHomeHingePerspective;
    return t.rotated(M_PI / 2, 1, 0, 0);
}

// Moves the layer's anchor to the middle of its bottom edge without moving it.
void homeHingeOnBottomEdge(ui::Layer& layer) {
    // Moving the anchor alone would shift the layer, so the position moves by the same distance.
    // With a height of 200, an anchor y of 0.5 and a position y of 300, the position becomes 300 +
    // 200 × 0.5 = 400, which is where the bottom edge was. The sum takes the layer as
    // untransformed, so callers turn it only afterwards.
    ui::Point anchor = layer.anchorPoint();
    ui::Point position = layer.position();
    double h = layer.bounds().height();
    layer.setAnchorPoint({anchor.x, 1.0});
    layer.setPosition({position.x, position.y + h * (1.0 - anchor.y)});
}

bool homeIsPad() { return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad; }

double homeNowSeconds() { return fnd::microsToSeconds(fnd::Clock::current().now()); }

}  // namespace

// ---------------------------------------------------------------- start-up

const std::vector<ZYRRootController::StartupSingleton>& ZYRRootController::startupSingletons() {
    // Each creation registers its listeners and observers, so all of them
    // listen before any link starts. A later screen or service is one line.
    static const std::vector<StartupSingleton> table = {
        singletonEntry<ZYRPackManager>("ZYRPackManager"),
        singletonEntry<ZYRProductManager>("ZYRProductManager"),
        singletonEntry<ZYRDataManager>("ZYRDataManager"),
        singletonEntry<ZYRFlightStateModel>("ZYRFlightStateModel"),
        singletonEntry<ZYRTestTool>("ZYRTestTool"),
        singletonEntry<ZYRTipsManager>("ZYRTipsManager"),
        singletonEntry<ZYRFPVModelManager>("ZYRFPVModelManager"),
        singletonEntry<ZYRMainModelManager>("ZYRMainModelManager"),
        singletonEntry<ZYRFPVLogic>("ZYRFPVLogic"),
        singletonEntry<ZYRMCLogic>("ZYRMCLogic"),
        singletonEntry<ZYRRCLogic>("ZYRRCLogic"),
        singletonEntry<ZYRRadioLogic>("ZYRRadioLogic"),
        singletonEntry<ZYRGimbalLogic>("ZYRGimbalLogic"),
        {"ZYRPlaybackLogic", [] { ZYRPlaybackLogic::sharedInstance()->startListening(); },
         std::type_index(typeid(ZYRPlaybackLogic))},
        singletonEntry<ZYRFlightRecordReceiverBinary>("ZYRFlightRecordReceiverBinary"),
        singletonEntry<ZYRVersionLogic>("ZYRVersionLogic"),
    };
    return table;
}

ZYRRootController::ZYRRootController() {
    // The layout names its custom views by class, so the classes have to be registered before the
    // nib is set up.
    ZYRRegisterHomeClasses();
    initWithDefaultNib();
}

ZYRRootController::~ZYRRootController() {
    if (bgTimer_) bgTimer_->invalidate();
    if (motionManager_) motionManager_->stopDeviceMotionUpdates();
}

std::weak_ptr<ZYRRootController> ZYRRootController::weakSelf() {
    // Empty while the controller is not shared (a stack one in the byte-routing tests).
    return std::static_pointer_cast<ZYRRootController>(weak_from_this().lock());
}

// Connects the layout's names to members and methods. The strings have to match the layouts letter
// for letter, including botomView, titileView and assButtonAction, so a spelling changed on one
// side alone leaves that item unconnected. The rest of the class tests these members for null and
// skips the steps that need a missing one.
void ZYRRootController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("bgView", bgView_);
    outlets.outlet("buttonView", buttonView_);
    outlets.outlet("botomView", botomView_);
    outlets.outlet("titileView", titileView_);
    outlets.outlet("imageView", imageView_);
    outlets.outlet("bgShadow", bgShadow_);
    outlets.outlet("buttonShadow", buttonShadow_);
    outlets.outlet("fpvButton", fpvButton_);
    outlets.outlet("gsButton", gsButton_);
    outlets.outlet("collegeButton", collegeButton_);
    outlets.outlet("userButton", userButton_);
    outlets.outlet("statusButton", statusButton_);
    outlets.outlet("signalLightView", signalLightView_);
    outlets.outlet("statusView", statusView_);
    outlets.outlet("weatherView", weatherView_);
    outlets.outlet("versionLabel", versionLabel_);
    outlets.outlet("serviceLabel", serviceLabel_);
    outlets.outlet("nameLabel", nameLabel_);
    outlets.outlet("locationLabel", locationLabel_);
    outlets.outlet("stateLabel", stateLabel_);
    // The controls live in this controller's view, so `this` outlives them.
    auto action = [this, &outlets](const char* name, void (ZYRRootController::*method)()) {
        outlets.action(name, [this, method](ui::Control&, const ui::Event*) { (this->*method)(); });
    };
    action("fpvButtonAction", &ZYRRootController::fpvButtonAction);
    action("gsButtonAction", &ZYRRootController::gsButtonAction);
    action("assButtonAction", &ZYRRootController::assButtonAction);
    action("userButtonAction", &ZYRRootController::userButtonAction);
    action("openServiceViewButtonAction", &ZYRRootController::openServiceViewButtonAction);
    action("statusButtonAction", &ZYRRootController::statusButtonAction);
}

// The order matters: initObject creates the services, initUI then fills the controls and records
// where they rest, and the data manager is asked for its control state once the services exist.
void ZYRRootController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    initObject();
    initUI();
    ZYRDataManager::sharedInstance()->runCmdToLoadControlStateData();
}

namespace {
// Alive from the first home screen's start-up until the application's reset.
struct HomeServicesStarted {};
}  // namespace

void ZYRRootController::initObject() {
    // A view loaded a second time keeps the first load's objects; without the flag the rotation
    // and academy observers would be registered again.
    if (objectsCreated_) return;
    objectsCreated_ = true;
    upgradeVC_ = std::make_shared<ZYRUpgradeViewController>();
    upgradeVC_->startListenEvents();
    // Once per run: a home screen made after sign-out finds the services up
    // and the links listening, and only listens to the links itself.
    auto& singletons = fnd::SingletonRegistry::instance();
    if (!singletons.exists<HomeServicesStarted>()) {
        // The marker carries no data: its presence in the registry is the whole message. Kept
        // there and not in a static, it goes away with the registry's contents, and the next home
        // screen then starts the services again.
        singletons.get<HomeServicesStarted>();
        for (const auto& singleton : startupSingletons()) singleton.create();
        ZYRInstallCommandsTextProviders();
        // Listeners (this controller, the product manager, the parameter store),
        // the commands delegate (the pack manager's sink), then listening.
        ZYRLinkStartupOptions links;
        links.rootController = std::static_pointer_cast<ZYRRootController>(self());
        links.listeners = {ZYRProductManager::sharedInstance(), ZYRDataManager::sharedInstance()};
        startDeviceLinks(links);
    } else if (auto manager = ZYRServiceManager::existingInstance()) {
        commStatusToken_ = manager->observeCommStatus(std::static_pointer_cast<ZYRRootController>(self()));
    }

    // The home screen's state and observers.
    isStatusView_ = false;
    if (statusView_)
        if (auto title = statusView_->titleLabel()) title->setText(ui::localizedString(ZYRHomeModel::kStatusTitleKey));
    if (weatherView_) weatherView_->initializeSteps();
    checkSignalLight();
    // The interface turns at once on this platform: the tilt stops, then starts again on the next turn.
    rotateToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceWillRotateNotificationName,
        [this](const fnd::Notification&) {
            willRotate();
            auto weak = weakSelf();
            dispatch::asyncMain([weak] {
                auto me = weak.lock();
                if (me && me->isVisible()) me->didRotate();  // only while the home screen is up
            });
        },
        fnd::Delivery::MainQueue);
    collegeToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRCollegeNotification, [this](const fnd::Notification& note) { colleageContentUpdated(note); },
        fnd::Delivery::MainQueue);
}

// Texts and images are filled in first and positions recorded last. The rests have to be taken
// after the status button has been centred and before any animation moves a layer, or the
// animations would bring things back to a displaced spot.
void ZYRRootController::initUI() {
    // The system status bar: this platform draws none.
    if (fpvButton_) fpvButton_->setTitle(ui::localizedString("fpv_button_title"));
    if (gsButton_) gsButton_->setTitle(ui::localizedString("gs_button_title"));
    if (collegeButton_) collegeButton_->setTitle(ui::localizedString("ass_button_title"));
    if (userButton_) userButton_->setTitle(ui::localizedString("userCenter_button_title"));
    if (serviceLabel_) serviceLabel_->setText(ui::localizedString("userCenter_service_label"));
    setButtonImages();
    for (const auto& b : destinationButtons())
        if (b) b->centerIconAndTitleWithSpacing(homeIsPad() ? 18 : 8);

    auto& root = *view();
    if (statusView_) statusView_->setHidden(true);
    // Placing a view below the button needs the two to be siblings, so the button has to lie
    // directly in the root view. The weather view goes in second and ends up between the panel and
    // the button.
    if (statusButton_ && statusButton_->superviewPtr() == &root) {
        if (statusView_) root.insertSubviewBelow(statusView_, statusButton_.get());
        if (weatherView_) root.insertSubviewBelow(weatherView_, statusButton_.get());
    }
    // A tilted plane comes forward on one side: half of a 1024-point width turned by the 3 degree
    // limit moves about 512 × 0.052 = 27 points. Standing 200 back keeps that edge behind views at
    // depth 0.
    if (bgView_) bgView_->layer()->setZPosition(kHomeBackgroundZPosition);
    if (versionLabel_)
        versionLabel_->setText(
            fnd::format(ui::localizedString(ZYRHomeModel::kVersionFormatKey), fnd::bundle::infoValue("CFBundleVersion")));
    for (const auto& label : captionLabels()) {
        if (!label) continue;
        auto& layer = *label->layer();
        layer.setShadowColor(ui::Color::black());
        layer.setShadowOpacity(0.37);
        layer.setShadowOffset({0, 5});
        layer.setShadowRadius(5);
    }

    // The status button stands in the middle of the four, however the group stretched.
    if (statusButton_ && buttonView_ && statusButton_->superviewPtr() == &root)
        statusButton_->setCenter(buttonView_->convertPointTo(pointInCenter(*buttonView_), &root));

    // Where things rest, for the animations to return to.
    if (statusButton_) statusButtonRest_ = statusButton_->layer()->position();
    // A missing button still takes a slot, with a point that is not used, because the animations
    // look rests up by the button's index.
    buttonRests_.clear();
    for (const auto& b : destinationButtons()) buttonRests_.push_back(b ? b->layer()->position() : ui::Point{});
    if (botomView_) botomRestY_ = botomView_->layer()->position().y;
    captionRestX_.clear();
    for (const auto& l : captionLabels()) captionRestX_.push_back(l ? l->layer()->position().x : 0);
}

void ZYRRootController::setButtonImages() {
    struct Face {
        std::shared_ptr<ZYRButton> button;
        const char* icon;
    };
    for (const Face& f : {Face{fpvButton_, "main_fpv_icon"}, Face{gsButton_, "main_gs_icon"},
                          Face{collegeButton_, "main_academy_icon"}, Face{userButton_, "main_user_icon"}}) {
        if (!f.button) continue;
        f.button->setImage(imageFileName(f.icon));
        f.button->setBackgroundImage(imageFileName("main_button_bg"), ui::ControlStateNormal);
        f.button->setBackgroundImage(imageFileName("main_button_bg_highlighted"), ui::ControlStateHighlighted);
    }
    if (statusButton_) statusButton_->setImage(imageFileName("main_status_icon"));
    if (buttonShadow_) buttonShadow_->setImage(imageFileName("main_button_shadow"));
}

// The order is a contract: buttonRests_ and the directions in enterStatusViewAnimation are matched
// to it by index. Missing buttons stay in the list as null, so callers test each one.
std::vector<std::shared_ptr<ZYRButton>> ZYRRootController::destinationButtons() const {
    return {fpvButton_, gsButton_, collegeButton_, userButton_};
}

// captionRestX_ and the staggered delays are matched to this order by index: state at 0, location
// at 1, name at 2.
std::vector<std::shared_ptr<ZYRLabel>> ZYRRootController::captionLabels() const {
    return {stateLabel_, locationLabel_, nameLabel_};
}

// ---------------------------------------------------------------- link wiring

void ZYRRootController::onCommConnectSuccessed() { checkSignalLight(); }
void ZYRRootController::onCommConnectBroken() { checkSignalLight(); }

// The connected bit is read when the queued block runs, not when the event came, so several quick
// changes end with the light showing the latest state. No service manager counts as not connected.
// A controller that no shared pointer owns returns at once.
void ZYRRootController::checkSignalLight() {
    // Applied on the main queue.
    auto weak = weakSelf();
    if (weak.expired()) return;
    dispatch::asyncMain([weak] {
        auto me = weak.lock();
        if (!me || !me->signalLightView_) return;
        auto manager = ZYRServiceManager::existingInstance();
        bool connected = manager && manager->hasStatus(ZYRServiceStatusBit::isConnected);
        me->signalLightView_->changeLightImageViewState(ZYRHomeModel::signalLightState(connected));
    });
}

// ---------------------------------------------------------------- appearance

void ZYRRootController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    loadImage();
    enterMainViewAnimation();
    if (weatherView_) weatherView_->rotateFanImageViewAndUpdateLocation();
}

void ZYRRootController::viewDidAppear(bool animated) {
    ZYRViewController::viewDidAppear(animated);
    if (auto logView = view()->viewWithTag(kHomeLogViewTag)) ZYRTestTool::sharedInstance()->setLogView(logView);
    startMotionManager();
    startChangeBgTimer();
    checkSignalLight();
    netwrokContensCheck();
}

void ZYRRootController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    // However the home screen is left (the destinations stop it first themselves).
    stopMotionManager({});
    releaseImage();
    // The slide timer runs on until viewDidDisappear; with the list empty, a tick in between
    // returns from changeBg before it touches a picture. curBgIndex_ is kept, so the next
    // appearance resumes at the same place in the list.
    backgroundItems_.clear();
    if (weatherView_) {
        weatherView_->stopRotateFanImageView();
        weatherView_->stopUpdatingLocation();
    }
}

void ZYRRootController::viewDidDisappear(bool animated) {
    ZYRViewController::viewDidDisappear(animated);
    stopChangeBgTimer();
}

void ZYRRootController::viewDidLayoutSubviews() {
    ZYRViewController::viewDidLayoutSubviews();
    if (!bgView_) return;
    for (const auto& layer : {currentBGImageView_, nextBGImageView_})
        if (layer) layer->setFrame(bgView_->bounds());
}

void ZYRRootController::willRotate() { stopMotionManager({}); }
void ZYRRootController::didRotate() { startMotionManager(); }

// ---------------------------------------------------------------- entry and exit

void ZYRRootController::enterMainViewAnimation(std::function<void()>) {
    if (botomView_) {
        auto& layer = *botomView_->layer();
        double h = layer.bounds().height();
        layer.setPosition({layer.position().x, botomRestY_ + h + 10});
        ui::View::animate(0.3, [&layer, this] { layer.setPosition({layer.position().x, botomRestY_}); });
    }
    auto labels = captionLabels();
    // The captions come in 0.2 s apart: state at once, location after 0.2 s, name after 0.4 s. The
    // size test covers a call made before initUI has recorded the rests.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!labels[i] || i >= captionRestX_.size()) continue;
        auto& layer = *labels[i]->layer();
        double restX = captionRestX_[i];
        ui::Rect f = labels[i]->frame();
        // Just off the left edge: left by its width plus its x origin.
        double offX = restX - (f.width() + (restX - layer.bounds().width() * layer.anchorPoint().x));
        // With a resting x of 70, a width of 100 and an anchor of 0.5, the left edge rests at 20
        // and offX is 70 - (100 + 20) = -50, so the label spans -100 to 0.
        layer.setPosition({offX, layer.position().y});
        ui::View::animate(0.4, 0.2 * double(i), 0, [&layer, restX] { layer.setPosition({restX, layer.position().y}); });
    }
}

// Mirrors the entry. The completion hangs on the bar alone and runs after 0.3 s, while the last
// caption needs 0.4 + 0.4 = 0.8 s, so a screen presented from it comes up before the captions are
// gone. Without a bar the completion runs at once, inside this call.
void ZYRRootController::dismissMainViewAnimation(std::function<void()> completion) {
    if (botomView_) {
        auto& layer = *botomView_->layer();
        double h = layer.bounds().height();
        ui::View::animate(
            0.3, [&layer, h, this] { layer.setPosition({layer.position().x, botomRestY_ + h + 10}); },
            [completion](bool) {
                if (completion) completion();
            });
    } else if (completion) {
        completion();
    }
    auto labels = captionLabels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!labels[i] || i >= captionRestX_.size()) continue;
        auto& layer = *labels[i]->layer();
        double restX = captionRestX_[i];
        double offX = restX - (labels[i]->frame().width() + (restX - layer.bounds().width() * layer.anchorPoint().x));
        double delay = 0.2 * double(labels.size() - 1 - i);  // name first, state last
        ui::View::animate(0.4, delay, 0, [&layer, offX] { layer.setPosition({offX, layer.position().y}); });
    }
}

// ---------------------------------------------------------------- navigation

void ZYRRootController::logDestination(Destination destination) {
    // Logged before the destination is acted on.
    analytics::logEvent(ZYRHomeModel::analyticsEvent(destination));
}

// Follows the chain of presented controllers to its end, because a new screen has to be presented
// by the one on top; with nothing presented that is the home screen itself.
ui::ViewController& ZYRRootController::topController() {
    ui::ViewController* top = this;
    while (auto presented = top->presentedViewController()) top = presented.get();
    return *top;
}

// Builds a new container on each call and returns null, with a console line, when the layout or
// the interface is missing. Callers ask for it before they stop or animate anything, so a failure
// leaves the home screen as it was.
std::shared_ptr<ui::ViewController> ZYRRootController::flightContainer() {
    std::string name = ZYRHomeModel::flightStoryboardName(UIDeviceZYRUIKit::currentScreen());
    if (!ui::LayoutResource::exists(name)) {
        fnd::consoleLog("home: the flight screen's layout \"%@\" does not exist yet; staying on the home screen", name);
        return nullptr;
    }
    auto storyboard = ui::Storyboard::load(name);
    auto container = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
    // A dynamic_cast of a null pointer gives null, so this one test covers a storyboard that did
    // not load, one that made no first controller, and a controller that does not adopt the
    // interface.
    auto* entry = dynamic_cast<ZYRFlightContainerEntry*>(container.get());
    if (!entry) {
        fnd::consoleLog("home: the flight screen's storyboard \"%@\" made no container; staying on the home screen", name);
        return nullptr;
    }
    auto weak = weakSelf();
    entry->setShowAlbumBlock([weak] {
        if (auto me = weak.lock()) me->showAlbumFromFPV();
    });
    return container;
}

namespace {
// After presenting: 0 the live view full screen, 1 the ground station.
void switchFlightContainer(ui::ViewController& container, unsigned type) {
    if (auto* entry = dynamic_cast<ZYRFlightContainerEntry*>(&container)) entry->switchToType(type);
}
}  // namespace

void ZYRRootController::leaveHomeFor(const std::shared_ptr<ui::ViewController>& destination) {
    leaveHomeFor(destination, {});
}

// The block owns the destination until it is presented but only watches the home screen, so if the
// home screen goes away during the slide, neither the presentation nor the presented callback
// happens.
void ZYRRootController::leaveHomeFor(const std::shared_ptr<ui::ViewController>& destination,
                                     std::function<void()> presented) {
    stopMotionManager({});
    setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    destination->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    // This platform's system is version 8 or later: presented with animation.
    auto weak = weakSelf();
    dismissMainViewAnimation([weak, destination, presented = std::move(presented)] {
        auto me = weak.lock();
        if (!me) return;
        // The top is looked up now and not when the button was pressed, since another screen may
        // have been presented during the slide.
        me->topController().present(destination, true);
        if (presented) presented();
    });
}

void ZYRRootController::fpvButtonAction() {
    logDestination(Destination::Flight);
    enterFPVFromUserCenter(false);
}

void ZYRRootController::gsButtonAction() {
    logDestination(Destination::GroundStation);
    auto container = flightContainer();
    if (!container) return;
    std::weak_ptr<ui::ViewController> weakContainer = container;
    leaveHomeFor(container, [weakContainer] {
        if (auto c = weakContainer.lock()) switchFlightContainer(*c, 1);
    });
}

void ZYRRootController::assButtonAction() {
    logDestination(Destination::Academy);
    leaveHomeFor(ZYRViewController::create<ZYRCollegeController>());
}

void ZYRRootController::userButtonAction() {
    logDestination(Destination::UserCenter);
    enterUserCenterFromFPV(false);
}

void ZYRRootController::openServiceViewButtonAction() {
    logDestination(Destination::Service);
    // The member keeps the service screen's controller alive, because here only its view is added
    // and no other controller presents it.
    serviceVC_ = ZYRViewController::create<ZYRServiceViewController>();
    serviceVC_->setAnnouncementViewController(ZYRAppDelegate::sharedInstance().announcementViewController());
    // Over the key window's root screen; the service screen removes its own view.
    ui::Window* window = view()->window();
    auto host = window && window->rootViewController() ? window->rootViewController()->view() : view();
    auto& serviceView = serviceVC_->view();
    serviceView->setFrame(host->bounds());
    host->addSubview(serviceView);
    host->bringSubviewToFront(serviceView.get());
}

void ZYRRootController::statusButtonAction() {
    logDestination(Destination::StatusPanel);
    isStatusView_ = !isStatusView_;
    if (isStatusView_) enterStatusViewAnimation();
    else dismissStatusViewAnimation();
}

// False means that nothing has moved and presented will not be called. True says only that the
// container was made and the exit begun; presented runs once the container is up and switched to
// the live view.
bool ZYRRootController::enterFlightScreen(std::function<void(ui::ViewController& container)> presented) {
    auto container = flightContainer();
    if (!container) return false;
    std::weak_ptr<ui::ViewController> weakContainer = container;
    leaveHomeFor(container, [weakContainer, presented = std::move(presented)] {
        auto c = weakContainer.lock();
        if (!c) return;
        switchFlightContainer(*c, 0);
        if (presented) presented(*c);
    });
    return true;
}

void ZYRRootController::enterFPVFromUserCenter(bool fromUserCenter) {
    auto container = flightContainer();
    if (!container) return;
    if (!fromUserCenter) {
        std::weak_ptr<ui::ViewController> weakContainer = container;
        leaveHomeFor(container, [weakContainer] {
            if (auto c = weakContainer.lock()) switchFlightContainer(*c, 0);
        });
        return;
    }
    // Back from the user centre: no exit animation; the container fades in.
    stopMotionManager({});
    setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    container->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    topController().present(container, false);
    switchFlightContainer(*container, 0);
    container->view()->setAlpha(0);
    animateAlphaTo(*container->view(), 1.0f, 0.3f);
}

// A signed-in pilot goes straight to the centre. Otherwise the sign-in overlay is shown and its
// result comes back later through loginWithStatus; the overlay's tag is what carries fromFPV
// across that wait.
void ZYRRootController::enterUserCenterFromFPV(bool fromFPV) {
    auto account = ZYRAccountManager::sharedManager();
    if (account->isUserLogin()) {
        if (!account->avatar()) account->refreshUserAvatar();
        launchUserCenterFromFPV(fromFPV);
        return;
    }
    if (loginView_) return;  // already showing
    auto login = ZYRView::create<ZYRLoginView>();
    if (!login) return;
    login->setFrame(view()->bounds());
    login->setLoginDelegate(std::static_pointer_cast<ZYRRootController>(self()));
    login->layer()->setZPosition(kHomeLoginZPosition);
    login->setAlpha(0);
    if (fromFPV) login->setTag(ZYRHomeModel::kLoginFromFlightTag);
    loginView_ = login;
    view()->addSubview(login);
    animateAlphaTo(*login, 1.0f, 0.3f);
}

void ZYRRootController::launchUserCenterFromFPV(bool fromFPV) {
    // The user centre's layouts name classes that are looked up while it is instantiated, so the
    // registrations come first.
    ZYRUserCenterController::registerClasses();
    ZYRRegisterRecordScreenClasses();
    ZYRRegisterAlbumClasses();
    // My info's sign-out makes the next home screen by this name.
    ui::ClassRegistry::shared().registerControllerClass<ZYRRootController>("ZYRRootController");
    auto userCenter = ZYRUserCenterController::instantiate();
    if (!userCenter) return;
    userCenter->setIsFromFPV(fromFPV);
    auto weak = weakSelf();
    // The token alert's sign-in: the sign-in view, once the centre has gone.
    userCenter->setSignInAction([weak] {
        if (auto me = weak.lock()) me->userButtonAction();
    });
    stopMotionManager({});
    // Coming from the flight screen, the home screen's exit is not played: the centre is presented
    // at once, fades in through its own alpha, and gets a block that leads back to the flight
    // screen.
    if (fromFPV) {
        userCenter->setBackToFPVBlock([weak] {
            if (auto me = weak.lock()) me->enterFPVFromUserCenter(true);
        });
        topController().present(userCenter, false);
        userCenter->view()->setAlpha(0);
        animateAlphaTo(*userCenter->view(), 1.0f, 0.3f);
        return;
    }
    dismissMainViewAnimation([weak, userCenter] {
        auto me = weak.lock();
        if (!me) return;
        // The presentation itself is not animated; the fade added to the layer that holds the home
        // view is what the pilot sees instead.
        if (auto host = me->view()->superview()) host->layer()->addAnimation(transitionFadeWith(), "transition");
        me->topController().present(userCenter, false);
    });
}

void ZYRRootController::loginWithStatus(int status) {
    auto login = loginView_;
    if (!login) return;
    // Clearing the member first makes a second status for the same overlay return at the top, and
    // lets a new overlay be shown while this one fades. The local pointer and the completion keep
    // the view alive until it is removed.
    loginView_.reset();
    int tag = login->tag();
    animateAlphaTo(*login, 0.0f, 0.3f, [login](bool) { login->removeFromSuperview(); });
    // The cast leaves a negative status different from 0, so -1 counts as cancelled: StayHome
    // without the flight tag, BackToFlight with it.
    switch (ZYRHomeModel::loginOutcome(static_cast<unsigned>(status), tag)) {
    case ZYRHomeModel::LoginOutcome::LaunchUserCenter: launchUserCenterFromFPV(false); break;
    case ZYRHomeModel::LoginOutcome::LaunchUserCenterFromFlight: launchUserCenterFromFPV(true); break;
    case ZYRHomeModel::LoginOutcome::BackToFlight: enterFPVFromUserCenter(true); break;
    case ZYRHomeModel::LoginOutcome::StayHome: break;
    }
}

void ZYRRootController::forgotPasswordAction() {
    forgotPasswordController_ = ZYRViewController::create<ZYRSimpleWebViewController>();
    auto navigation = ui::NavigationController::withRoot(forgotPasswordController_);
    std::weak_ptr<ZYRSimpleWebViewController> page = forgotPasswordController_;
    auto weak = weakSelf();
    // The page is loaded when the presentation has finished; if the home screen or the page is
    // gone by then, nothing is loaded.
    topController().present(navigation, true, [weak, page] {
        auto me = weak.lock();
        auto web = page.lock();
        if (me && web) web->loadRequestWithURLString(ZYRAccountManager::forgotPasswrodUrl());
    });
}

void ZYRRootController::showAlbumFromFPV() {
    logDestination(Destination::AlbumFromFlight);
    enterUserCenterFromFPV(true);
}

// ---------------------------------------------------------------- academy badge and refreshes

void ZYRRootController::netwrokContensCheck() {
    double now = homeNowSeconds();
    // take stamps the time as it answers, so a refresh counts as done when it is requested. An
    // appearance 3600 s later fetches nothing; one 43201 s later fetches again.
    if (contentRefresh_.take(now)) ZYRCollegeContentManager::sharedManager()->refreshContent();
    auto account = ZYRAccountManager::sharedManager();
    // The sign-in test has to stand before take: reversed, an appearance while signed out would
    // use up the stamp, and a pilot signing in just after would wait twelve hours for a refresh.
    if (account->isUserLogin() && userRefresh_.take(now)) {
        account->refreshUserInfo();
        account->refreshUserAvatar();
    }
    if (auto badge = std::dynamic_pointer_cast<ZYRNotifyButton>(collegeButton_))
        badge->setHasNotify(ZYRCollegeContentManager::unreadCount() > 0);
}

void ZYRRootController::colleageContentUpdated(const fnd::Notification& note) {
    // An unsigned number: 0 when unread content exists (2 and 3 after list updates).
    std::optional<std::uint64_t> value;
    if (const auto* v = note.objectAs<fnd::Value>(); v && v->isNumber()) value = v->toUInt();
    else if (const auto* u = note.objectAs<unsigned>()) value = *u;
    // An empty optional differs from 0 as well, so a note without a number is ignored along with 2
    // and 3. This method can only light the badge; netwrokContensCheck can also put it out.
    if (value != std::uint64_t(0)) return;
    if (auto badge = std::dynamic_pointer_cast<ZYRNotifyButton>(collegeButton_)) badge->setHasNotify(true);
}

// ---------------------------------------------------------------- status panel

void ZYRRootController::enterStatusViewAnimation(std::function<void()>) {
    // The panel swings open on its bottom edge while the four buttons fly outwards and fade. Its
    // position and anchor are saved before the hinge changes them, and the completion puts them
    // back, so the next opening finds the panel unchanged.
    if (!statusView_ || !statusButton_ || !view()) return;
    auto& panel = *statusView_->layer();
    ui::Point savedPosition = panel.position(), savedAnchor = panel.anchorPoint();
    homeHingeOnBottomEdge(panel);
    panel.setTransform(homeEdgeOnTransform());
    statusView_->setHidden(false);
    // Off until the panel has opened at 0.15 + 0.35 = 0.5 s. A press in between would start
    // dismissStatusViewAnimation, which would save the hinged position and anchor as the ones to
    // restore.
    statusButton_->setUserInteractionEnabled(false);
    if (buttonShadow_) buttonShadow_->setAlpha(1.0);

    double w = view()->bounds().width(), h = view()->bounds().height();
    if (auto shadow = buttonShadow_)
        ui::View::animate(0.1, [shadow] { shadow->setAlpha(0); }, [shadow](bool) { shadow->setHidden(true); });
    // In the order of destinationButtons: flight goes up and left, ground station up and right,
    // academy down and left, user centre down and right. In a 568 by 320 view each moves 0.2 × 568
    // = 113.6 across and 0.2 × 320 = 64 up or down.
    const ui::Point directions[] = {{-0.2, -0.2}, {0.2, -0.2}, {-0.2, 0.2}, {0.2, 0.2}};
    auto buttons = destinationButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto b = buttons[i];
        if (!b || i >= buttonRests_.size()) continue;
        ui::Point to{buttonRests_[i].x + directions[i].x * w, buttonRests_[i].y + directions[i].y * h};
        ui::View::animate(
            0.25,
            [b, to] {
                b->layer()->setPosition(to);
                b->setAlpha(0);
            },
            [b](bool) { b->setHidden(true); });
    }
    auto button = statusButton_;
    // On an iPad the status button drops by a share of the view's height, 0.37 × 768 = 284 points
    // in a view 768 high; elsewhere it goes to the panel's bottom edge.
    double toY = homeIsPad() ? statusButtonRest_.y + 0.37 * h : statusView_->frame().maxY();
    ui::View::animate(0.35, [button, toY] { button->layer()->setPosition({button->layer()->position().x, toY}); });
    auto panelView = statusView_;
    ui::View::animate(
        0.35, 0.15, 0,
        [panelView] {
            panelView->layer()->setTransform(ui::Transform3D::identity());
            panelView->setAlpha(1.0);
        },
        [panelView, button, savedPosition, savedAnchor](bool) {
            panelView->layer()->setAnchorPoint(savedAnchor);
            panelView->layer()->setPosition(savedPosition);
            button->setUserInteractionEnabled(true);
        });
}

void ZYRRootController::dismissStatusViewAnimation(std::function<void()>) {
    if (!statusView_ || !statusButton_ || !view()) return;
    auto panelView = statusView_;
    auto& panel = *statusView_->layer();
    statusView_->setAlpha(1.0);
    panel.setTransform(ui::Transform3D::identity());
    ui::Point savedPosition = panel.position(), savedAnchor = panel.anchorPoint();
    homeHingeOnBottomEdge(panel);
    // enterStatusViewAnimation ended by hiding the buttons, and a hidden view would fade in
    // unseen.
    for (const auto& b : destinationButtons())
        if (b) b->setHidden(false);
    statusButton_->setUserInteractionEnabled(false);
    if (auto shadow = buttonShadow_) {
        shadow->setHidden(false);
        shadow->setAlpha(0);
        ui::View::animate(0.25, [shadow] { shadow->setAlpha(1); });
    }
    ui::View::animate(
        0.25, 0, ui::AnimationCurveEaseOut, [panelView] { panelView->layer()->setTransform(homeEdgeOnTransform()); },
        [panelView, savedPosition, savedAnchor](bool) {
            // The panel is hidden before its anchor, position and transform are reset, so the flat
            // panel does not flash up for a moment.
            panelView->setHidden(true);
            panelView->layer()->setAnchorPoint(savedAnchor);
            panelView->layer()->setPosition(savedPosition);
            panelView->layer()->setTransform(ui::Transform3D::identity());
        });
    auto button = statusButton_;
    ui::Point rest = statusButtonRest_;
    // The button returns to use after 0.3 s, by when the 0.25 s swing has ended and put back the
    // anchor and position that the next opening saves.
    ui::View::animate(
        0.3, [button, rest] { button->layer()->setPosition(rest); },
        [button](bool) { button->setUserInteractionEnabled(true); });
    auto buttons = destinationButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto b = buttons[i];
        if (!b || i >= buttonRests_.size()) continue;
        ui::Point to = buttonRests_[i];
        ui::View::animate(0.25, [b, to] {
            b->layer()->setPosition(to);
            b->setAlpha(1);
        });
    }
}

// ---------------------------------------------------------------- slide show

void ZYRRootController::loadImage() {
    if (bgShadow_) bgShadow_->setImage(imageFileName("main_bg_shadow"));
    if (imageView_) imageView_->setImage(imageFileName("main_bg_0"));
    shownBackground_ = "main_bg_0";
    // The destination buttons lost their faces when the screen last went away.
    setButtonImages();
    // The layout's own image view becomes the first of the two layers that changeBg swaps. The
    // second copies its frame, content mode and resizing, so the photographs line up. Both are
    // kept between appearances with their images dropped.
    if (!currentBGImageView_) currentBGImageView_ = imageView_;
    if (!nextBGImageView_ && currentBGImageView_) {
        nextBGImageView_ = std::make_shared<ui::ImageView>(currentBGImageView_->frame());
        nextBGImageView_->setContentMode(currentBGImageView_->contentMode());
        nextBGImageView_->setAutoresizingMask(currentBGImageView_->autoresizingMask());
        nextBGImageView_->setClipsToBounds(true);
    }
    reloadBackgrounds();
}

void ZYRRootController::setBackgroundImage(const std::shared_ptr<ui::ImageView>& layer, ZYRBackgroundItem* item) {
    if (!layer) return;
    if (item) {
        // Reading image() loads the file here, so a photograph takes no memory until it is shown.
        // The item then keeps it, and the memory in use grows over the first round of the list
        // until viewWillDisappear clears the items.
        layer->setImage(item->image());
        shownBackground_ = item->imageName;
    } else {
        layer->setImage(imageFileName("main_bg_0"));
        shownBackground_ = "main_bg_0";
    }
}

void ZYRRootController::reloadBackgrounds() {
    auto items = ZYRBackgroundItem::loadList();
    if (!items) return;
    backgroundItems_ = std::move(*items);
    if (backgroundItems_.empty()) {
        setBackgroundImage(currentBGImageView_, nullptr);
        return;
    }
    // The index outlives the list: at 4 when the new list has 3 entries, it restarts at 0. The
    // empty case has returned above, so entry 0 exists.
    curBgIndex_ = ZYRHomeModel::clampedIndex(curBgIndex_, backgroundItems_.size());
    auto& item = *backgroundItems_[std::size_t(curBgIndex_)];
    setBackgroundImage(currentBGImageView_, &item);
    showBackGroundItemContent(item);
}

void ZYRRootController::releaseImage() {
    for (const auto& layer : {std::shared_ptr<ui::ImageView>(bgShadow_), std::shared_ptr<ui::ImageView>(buttonShadow_),
                              std::shared_ptr<ui::ImageView>(imageView_), currentBGImageView_, nextBGImageView_})
        if (layer) layer->setImage(nullptr);
    for (const auto& b : destinationButtons()) {
        if (!b) continue;
        b->setBackgroundImage(nullptr, ui::ControlStateNormal);
        b->setBackgroundImage(nullptr, ui::ControlStateHighlighted);
    }
    shownBackground_.clear();
}

void ZYRRootController::startChangeBgTimer() {
    // One timer at a time: a second would advance the slide show twice in each interval, and
    // stopChangeBgTimer could no longer reach the first.
    if (bgTimer_) return;
    auto weak = weakSelf();
    bgTimer_ = fnd::Timer::scheduled(ZYRHomeModel::kSlideInterval, true, [weak](fnd::Timer&) {
        if (auto me = weak.lock()) me->changeBg();
    });
}

void ZYRRootController::stopChangeBgTimer() {
    if (!bgTimer_) return;
    bgTimer_->invalidate();
    bgTimer_.reset();
}

void ZYRRootController::changeBg() {
    if (backgroundItems_.empty() || !bgView_ || !currentBGImageView_ || !nextBGImageView_) return;
    // With a single entry the index stays 0 and the photograph fades into itself.
    curBgIndex_ = ZYRHomeModel::nextIndex(curBgIndex_, backgroundItems_.size());
    auto& item = *backgroundItems_[std::size_t(curBgIndex_)];
    auto next = nextBGImageView_;
    setBackgroundImage(next, &item);
    next->setAlpha(0);
    next->setFrame(bgView_->bounds());
    bgView_->insertSubviewBelow(next, currentBGImageView_.get());
    auto old = currentBGImageView_;
    // The pointers change places before the fades start, so currentBGImageView_ already names the
    // incoming picture if loadImage runs during the 2 s. The old layer is filled again at the next
    // tick, 10 s on, well after its fade has ended.
    currentBGImageView_ = next;
    nextBGImageView_ = old;
    animateAlphaTo(*next, 1.0f, float(ZYRHomeModel::kCrossFadeSeconds));
    animateAlphaTo(*old, 0.0f, float(ZYRHomeModel::kCrossFadeSeconds), [old](bool finished) {
        if (finished) old->setAlpha(0);
    });
    showBackGroundItemContent(item, true, float(ZYRHomeModel::kCrossFadeSeconds));
}

void ZYRRootController::showBackGroundItemContent(ZYRBackgroundItem& item) { showBackGroundItemContent(item, false, 0); }

void ZYRRootController::showBackGroundItemContent(ZYRBackgroundItem& item, bool animated, float duration) {
    // Empty state and location texts are written too, so a photograph without them clears the
    // previous one's words; the name line below is written only when there is a full caption.
    auto set = [animated, duration](const std::shared_ptr<ZYRLabel>& label, const std::string& text) {
        if (!label) return;
        if (animated) label->changeText(text, 2, duration);
        else label->setText(text);
    };
    set(stateLabel_, item.stateString);
    set(locationLabel_, item.locationString);
    if (auto caption = ZYRHomeModel::nameCaption(item.userName, item.deviceName)) set(nameLabel_, *caption);
}

// ---------------------------------------------------------------- tilt

void ZYRRootController::startMotionManager() {
    if (!motionManager_) motionManager_ = std::make_unique<geo::MotionManager>();
    if (!motionManager_->isDeviceMotionAvailable() || motionManager_->isDeviceMotionActive()) return;
    isFirstMotion_ = true;
    isMotionActive_ = true;
    auto weak = weakSelf();
    motionManager_->startDeviceMotionUpdates([weak](const geo::DeviceMotion& motion) {
        if (auto me = weak.lock()) me->updateViewWithDeviceMotionData(motion);
    });
}

// A repeated call does no harm: leaveHomeFor stops the tilt, viewWillDisappear stops it again, and
// the second call finds no updates running. The completion then runs at once, inside the call;
// otherwise it follows the 0.3 s return to flat.
void ZYRRootController::stopMotionManager(std::function<void()> completion) {
    if (motionManager_ && motionManager_->isDeviceMotionActive()) {
        motionManager_->stopDeviceMotionUpdates();
        // A sample already on its way is turned away by this flag in
        // updateViewWithDeviceMotionData, so it cannot tilt the background again while it
        // flattens.
        isMotionActive_ = false;
        auto buttons = buttonView_;
        auto background = bgView_;
        ui::View::animate(
            0.3,
            [buttons, background] {
                if (buttons) buttons->layer()->setTransform(ui::Transform3D::identity());
                if (background) background->layer()->setTransform(ui::Transform3D::identity());
            },
            [completion](bool) {
                if (completion) completion();
            });
        return;
    }
    if (completion) completion();
}

void ZYRRootController::updateViewWithDeviceMotionData(const geo::DeviceMotion& motion) {
    if (!isMotionActive_ || !bgView_) return;
    // The orientation is read for each sample, because tiltFor changes signs for landscape right
    // and the phone may have been turned since the last one.
    auto tilt = ZYRHomeModel::tiltFor(motion.attitude.pitch, motion.attitude.roll, ui::Device::statusBarOrientation());
    // The same sign on every sample, so the second does not jump.
    auto background = bgView_;
    // The background stands flat when samples begin, and the phone may already be tilted, so the
    // first tilt is reached over 0.3 s and later ones are set directly.
    if (isFirstMotion_) {
        ui::View::animate(0.3, [background, tilt] { setRotationWithRoll(*background, -tilt.roll, tilt.pitch, 0, true); });
    } else {
        setRotationWithRoll(*background, -tilt.roll, tilt.pitch, 0, true);
    }
    isFirstMotion_ = false;
}

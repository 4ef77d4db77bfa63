/*
 * Swaps tab pages inside one container and keeps the bar, the account and network alerts and the
 * flight-record badge in step with them. A bar button first runs its action, which redraws the
 * items and stores sender_; then shouldPerformSegue refuses the tab already shown, and
 * prepareForSegue picks the page from pages_ and updates the destination. Notifications are
 * delivered on the main queue and reach the instance through a weak reference. viewDidLoad makes
 * the record reader that the badge depends on, and backHomeMethod drops it.
 */
#include "community/usercenter/ZYRUserCenterController.h"

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "community/account/ZYRAccountManager.h"
#include "community/feed/ZYRCreateZYRViewController.h"
#include "community/usercenter/ZYRCloudAlbumViewController.h"
#include "community/usercenter/ZYRMyInfoViewController.h"
#include "community/usercenter/ZYRProfileDetailEditController.h"
#include "community/usercenter/ZYRProfileViewController.h"
#include "community/usercenter/ZYRShopViewController.h"
#include "community/usercenter/ZYRUserCenterRules.h"
#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "net/Reachability.h"
#include "records/ZYRFlightRecordNotifications.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/LayoutResource.h"
#include "ui/Storyboard.h"
#include "ui/Strings.h"

using namespace usercenter;

namespace {
// Usage events of the bar's items (none for the community and store items).
constexpr const char* kUserCenterTabEvents[] = {nullptr, "UserCenter_BottomBarView_Button_ShowAlbumView",
                                                "UserCenter_BottomBarView_Button_ShowFlightRecordView", nullptr,
                                                "UserCenter_BottomBarView_Button_ShowMyInfoView"};
// The name tables, the actions array in registerOutlets and the icons_, labels_ and pressed_
// members share one index, the tab type, so an added or moved item has to change in all of them. A
// null entry in the event or label table means there is nothing to log or connect.
constexpr const char* kIconOutlets[] = {"createZyrIconImageView", "albumIconImageView", "flightRecordIconImageView",
                                        "zyrShopIconImageView", "myInfoIconImageView"};
// Community and store have no title under their icon.
constexpr const char* kLabelOutlets[] = {nullptr, "albumButtonLabel", "flightRecordButtonLabel", nullptr,
                                         "meButtonLabel"};

// Posters may wrap the number in different types, so each is tried in turn. A missing object,
// another type or a non-numeric value gives nullopt, which keeps "no number" apart from 0. The
// callers treat it differently: the reachability observer puts 1 in its place, while
// userTokenStatusChanged passes it on as it is.
std::optional<long long> numberOf(const fnd::Notification& note) {
    if (const int* i = note.objectAs<int>()) return *i;
    if (const unsigned* u = note.objectAs<unsigned>()) return *u;
    if (const long long* l = note.objectAs<long long>()) return *l;
    if (const fnd::Value* v = note.objectAs<fnd::Value>(); v && v->isNumber()) return v->toInt();
    return std::nullopt;
}
}  // namespace

ZYRUserCenterController::~ZYRUserCenterController() = default;

std::string ZYRUserCenterController::storyboardName(ui::ScreenType type) {
    switch (type) {
        case ui::ScreenType::IPad: return "ZYRUserCenter_iPad";
        case ui::ScreenType::IPhone6Plus: return "ZYRUserCenter_iPhone6+";
        case ui::ScreenType::IPhone6: return "ZYRUserCenter_iPhone6";
        default: return "ZYRUserCenter_iPhone5";
    }
}

void ZYRUserCenterController::registerClasses() {
    auto& r = ui::ClassRegistry::shared();
    r.registerControllerClass<ZYRUserCenterController>("ZYRUserCenterController");
    r.registerControllerClass<ZYRTabBarViewController>("ZYRTabBarViewController");
    r.registerControllerClass<ZYRMyInfoViewController>("ZYRMyInfoViewController");
    r.registerControllerClass<ZYRProfileViewController>("ZYRProfileViewController");
    r.registerControllerClass<ZYRCloudAlbumViewController>("ZYRCloudAlbumViewController");
    r.registerControllerClass<ZYRShopViewController>("ZYRShopViewController");
    ZYRCreateZYRViewController::registerClasses();
    ZYRTabBarSegue::registerClass();
    ZYRProfileDetailEditController::registerAsEditingScreens();
}

std::shared_ptr<ZYRUserCenterController> ZYRUserCenterController::instantiate() {
    // Must come before the scene is made, since the storyboard's controllers are found by the
    // class names registered here.
    registerClasses();
    auto board = ui::Storyboard::load(storyboardName(ui::LayoutResource::currentScreenType()));
    if (!board) return nullptr;
    // The dynamic cast also gives null when the scene holds a controller of another class, so
    // callers have one failure value to test.
    return std::dynamic_pointer_cast<ZYRUserCenterController>(board->instantiateViewController(kStoryboardIdentifier));
}

void ZYRUserCenterController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("container", container_);
    r.outlet("bottomBarView", bottomBarView_);
    r.outlet("backButton", backButton_);
    r.outlet("flightRecordNotify", flightRecordNotify_);
    r.outletCollection("tabButtons", tabButtons_);
    for (int i = 0; i < kZYRUserCenterTabCount; ++i) {
        r.outlet(kIconOutlets[i], icons_[i]);
        if (kLabelOutlets[i]) r.outlet(kLabelOutlets[i], labels_[i]);
    }
    r.action("backHomeMethod", [this](ui::Control&, const ui::Event*) { backHomeMethod(); });
    const char* actions[] = {"createZYRButtonAction:", "albumButtonAction:", "flightRecordButtonAction:",
                             "zyrShopButtonAction:", "myInfoButtonAction:"};
    for (int i = 0; i < kZYRUserCenterTabCount; ++i)
        r.action(actions[i], [this, i](ui::Control& sender, const ui::Event*) {
            if (kUserCenterTabEvents[i]) analytics::logEvent(kUserCenterTabEvents[i]);
            // Runs even when the segue is then refused. After the store item took the highlight,
            // pressing the tab still shown underneath moves it back, although shouldPerformSegue
            // stops the swap.
            switchTabBarItemStateWithType(i);
            // The button's segue (its next action) takes it as the sender.
            sender_ = std::dynamic_pointer_cast<ui::Button>(sender.shared_from_this());
        });
}

std::shared_ptr<ui::ImageView> ZYRUserCenterController::iconImageView(int type) const {
    return type >= 0 && type < kZYRUserCenterTabCount ? icons_[type].lock() : nullptr;
}

std::shared_ptr<ui::Label> ZYRUserCenterController::itemLabel(int type) const {
    return type >= 0 && type < kZYRUserCenterTabCount ? labels_[type].lock() : nullptr;
}

void ZYRUserCenterController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    auto& nc = fnd::NotificationCenter::defaultCenter();
    // observations_ belongs to this controller, so handlers holding a strong reference could keep
    // it alive through its own member. With a weak one, a notice that arrives after its end does
    // nothing.
    std::weak_ptr<ZYRUserCenterController> weak = std::static_pointer_cast<ZYRUserCenterController>(self());
    observations_.push_back(nc.addObserver(
        net::kReachabilityChangedNotification,
        [weak](const fnd::Notification& n) {
            auto me = weak.lock();
            if (me) me->reachabilityChanged(static_cast<int>(numberOf(n).value_or(1)));
        },
        fnd::Delivery::MainQueue));
    // The centre listens to its own notices: viewWillAppear and viewWillDisappear post these two,
    // and statusBarHiddenStatus_ is changed only in their handlers.
    observations_.push_back(nc.addObserver(
        kZYRUserCenterStatusBarHiddenNotification,
        [weak](const fnd::Notification&) {
            if (auto me = weak.lock()) me->statusBarHiddenStatus_ = true;
        },
        fnd::Delivery::MainQueue));
    observations_.push_back(nc.addObserver(
        kZYRUserCenterStatusBarShownNotification,
        [weak](const fnd::Notification&) {
            if (auto me = weak.lock()) me->statusBarHiddenStatus_ = false;
        },
        fnd::Delivery::MainQueue));
    observations_.push_back(nc.addObserver(
        kZYRAccountManagerNotification,
        [weak](const fnd::Notification& n) {
            if (auto me = weak.lock()) me->userTokenStatusChanged(n);
        },
        fnd::Delivery::MainQueue));
    // Posted from the scan thread: the badge is worked out on the main queue.
    observations_.push_back(nc.addObserver(
        kFlightRecordLoadAccomplished,
        [weak](const fnd::Notification&) {
            if (auto me = weak.lock()) me->updateNewFlightNotify();
        },
        fnd::Delivery::MainQueue));
    // The observer reports changes from now on, so the present status is read once by hand; a
    // centre opened without a network warns straight away.
    reachabilityChanged(static_cast<int>(net::Reachability::shared().currentStatus()));
    // Only a starting look: the first viewWillAppear moves the highlight to the album.
    switchTabBarItemStateWithType(ZYRUserCenterTabTypeCommunity);
    // Stays hidden until a scan has finished and updateNewFlightNotify finds a new record.
    if (auto badge = flightRecordNotify()) badge->setHidden(true);
    const ZYRProfileModel& profile = ZYRAccountManager::sharedManager()->userProfile();
    // The reader is tied to the email and user name of this moment; nothing in this class makes
    // another one when the account changes.
    userCenterflightRecordReader_ = std::make_shared<ZYRFlightRecordReaderBinary>(
        profile.getStringValueByIndex(ZYRProfileKeyEmail), profile.getStringValueByIndex(ZYRProfileKeyUsername));
    // Started last, when the observer of its completion is already in place, so the notice is not
    // missed however short the scan is.
    userCenterflightRecordReader_->runScanFileThread();
}

void ZYRUserCenterController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    ZYRAccountManager::sharedManager()->vistraneCheckTokenValid({});
    setItemTitleColors();
    // No child means no tab has been put in yet. Later appearances, such as the return from a page
    // presented on top, find one and keep the tab the pilot chose.
    if (children().empty()) {
        performTabSegue(tabSegueIdentifier(ZYRUserCenterTabTypeAlbum),
                        tabButtons_.empty() ? nullptr : tabButtons_.front());
        // The segue was started from code, so the button handler that normally moves the highlight
        // has not run.
        switchTabBarItemStateWithType(ZYRUserCenterTabTypeAlbum);
    }
    if (postsStatusBarNotifications(UIDeviceZYRUIKit::currentScreen()))
        fnd::NotificationCenter::defaultCenter().post(kZYRUserCenterStatusBarHiddenNotification);
}

void ZYRUserCenterController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    if (postsStatusBarNotifications(UIDeviceZYRUIKit::currentScreen()))
        fnd::NotificationCenter::defaultCenter().post(kZYRUserCenterStatusBarShownNotification);
}

void ZYRUserCenterController::viewDidLayoutSubviews() {
    ZYRViewController::viewDidLayoutSubviews();
    // After a turn the shown page fills the container again.
    auto page = destinationViewController();
    auto box = container();
    // isViewLoaded is asked before view(), so that a layout pass does not itself cause a page's
    // view to be loaded. The superview test leaves alone a page that is not in the container.
    if (page && box && page->isViewLoaded() && page->view()->superview() == box) page->view()->setFrame(box->bounds());
}

void ZYRUserCenterController::didReceiveMemoryWarning() {
    // The shown page's entry has to stay, because destination_ is only a weak reference. With the
    // album showing after a visit to my info, only the album's entry is left; the next segue to my
    // info fills its empty slot with a new controller.
    std::erase_if(pages_, [this](const auto& entry) { return entry.first != destinationIdentifier_; });
    ZYRViewController::didReceiveMemoryWarning();
}

void ZYRUserCenterController::performTabSegue(const std::string& identifier, const std::shared_ptr<ui::Button>& sender) {
    sender_ = sender;
    performSegue(identifier);
    // prepareForSegue clears this as well; the reset here covers a segue that did not get that far
    // and would leave its button to the next one.
    sender_.reset();
}

// A type in range leaves one item pressed, one outside it leaves none: type 2 gives false, false,
// true, false, false. The state is stored even for items whose outlets are missing, and
// setItemTitleColors colours from it later.
void ZYRUserCenterController::switchTabBarItemStateWithType(int type) {
    for (int i = 0; i < kZYRUserCenterTabCount; ++i) {
        pressed_[i] = i == type;
        if (auto icon = icons_[i].lock()) icon->setImage(ui::Image::named(tabIconName(i, pressed_[i])));
        if (auto label = labels_[i].lock()) label->setTextColor(tabTitleColor(pressed_[i]));
    }
}

void ZYRUserCenterController::setItemTitleColors() {
    for (int i = 0; i < kZYRUserCenterTabCount; ++i)
        if (auto label = labels_[i].lock()) label->setTextColor(tabTitleColor(pressed_[i]));
}

bool ZYRUserCenterController::shouldPerformSegue(const std::string& identifier) {
    // destinationIdentifier_ starts empty and is set only by tab bar segues. The first tab
    // therefore passes, and the store, whose page is presented instead of swapped in, can be
    // opened again and again.
    if (identifier == destinationIdentifier_) {
        fnd::NotificationCenter::defaultCenter().post(kZYRUserCenterAlreadyVisibleNotification);
        // prepareForSegue will not run for a refused segue, so the stored button is dropped here.
        sender_.reset();
        return false;
    }
    return true;
}

void ZYRUserCenterController::prepareForSegue(ui::StoryboardSegue& segue) {
    // Any other segue leaves the destination, the kept pages and the selected button as they are,
    // so the centre is still on its tab afterwards.
    if (!dynamic_cast<ZYRTabBarSegue*>(&segue)) {
        sender_.reset();
        ZYRViewController::prepareForSegue(segue);
        return;
    }
    // Read before destination_ is overwritten below, and held strongly so that the outgoing page
    // outlives the swap.
    old_ = destination_.lock();
    // kept is a reference into the map, so assigning to it stores the page. The first visit keeps
    // the controller the segue brought; later visits reuse the stored one, with its state, and
    // ignore the segue's.
    auto& kept = pages_[segue.identifier()];
    if (!kept) kept = segue.destinationViewController();
    auto sender = sender_.lock();
    // Cleared once read, so that a button counts for one segue only.
    sender_.reset();
    if (!sender) {
        // Without a pressed button the identifier decides: a type of 1 selects tabButtons_[1],
        // which relies on the collection being in tab order. The range test covers an identifier
        // that matches no button.
        const int type = tabTypeOfSegue(segue.identifier());
        if (type >= 0 && type < static_cast<int>(tabButtons_.size())) sender = tabButtons_[type];
    }
    for (const auto& button : tabButtons_) button->setSelected(button == sender);
    destinationIdentifier_ = segue.identifier();
    destination_ = kept;
    if (auto myInfo = std::dynamic_pointer_cast<ZYRMyInfoViewController>(kept))
        myInfo->setUserCenterController(std::weak_ptr<ui::ViewController>(self()));
    if (auto back = backButton_.lock()) {
        auto page = std::dynamic_pointer_cast<ZYRTabBarViewController>(kept);
        // A page that is not a ZYRTabBarViewController casts to null, and the back button stays
        // visible.
        back->setHidden(page && page->hasOwnNavigationBar());
    }
    // Posted last, so that observers asking the centre already get the new destination and
    // identifier.
    fnd::NotificationCenter::defaultCenter().post(kZYRUserCenterTabBarChangedNotification);
}

void ZYRUserCenterController::updateNewFlightNotify() {
    auto badge = flightRecordNotify();
    if (!badge) return;
    // A null reader, as after backHomeMethod, counts as nothing new, so a late scan notice only
    // hides the badge.
    const bool anyNew =
        userCenterflightRecordReader_ && firstNewRecord(userCenterflightRecordReader_->flightHistoryModelArray());
    if (!anyNew) {
        badge->setHidden(true);
        return;
    }
    badge->setBackgroundColor(kBadgeColor);
    badge->layer()->setCornerRadius(badgeCornerRadius(UIDeviceZYRUIKit::currentScreen()));
    badge->setClipsToBounds(true);
    // Touches pass through the badge to what lies beneath it.
    badge->setUserInteractionEnabled(false);
    badge->setAlpha(1);
    badge->setHidden(false);
}

// A vertical slide: out downwards, back in upwards.
void ZYRUserCenterController::hideBottomTabBarView(bool hide) {
    if (auto bar = bottomBarView())
        setHidden(*bar, hide, std::string("push"), std::string("fromTop"),
                  static_cast<float>(kZYRUserCenterBottomBarSlideSeconds));
}

void ZYRUserCenterController::checkAccountTokenValid() { ZYRAccountManager::sharedManager()->vistraneCheckTokenValid({}); }

std::string ZYRUserCenterController::accountDisplayName() const {
    return ZYRAccountManager::sharedManager()->userProfile().getStringValueByIndex(ZYRProfileKeyUsername).value_or("");
}

ui::ImagePtr ZYRUserCenterController::accountAvatar() const { return ZYRAccountManager::sharedManager()->avatar(); }

void ZYRUserCenterController::reachabilityChanged(int status) {
    // Every other status is ignored, so regaining the network is silent.
    if (status != static_cast<int>(net::NetworkStatus::NotReachable)) return;
    auto alert = std::make_shared<ui::AlertView>(ui::localizedString("network_notAvailable"), "",
                                                 std::weak_ptr<ui::AlertViewDelegate>(
                                                     std::static_pointer_cast<ZYRUserCenterController>(self())),
                                                 ui::localizedString("OK"));
    alert->show();
}

void ZYRUserCenterController::userTokenStatusChanged(const fnd::Notification& note) {
    auto account = ZYRAccountManager::sharedManager();
    if (!tokenNoticeSignsOut(numberOf(note), account->tokenStatus())) return;
    // Done before the alert is shown, so the account is signed out whichever button is pressed.
    account->logout();
    auto alert = std::make_shared<ui::AlertView>(
        ui::localizedString("usercenter_token_invalid_title"), ui::localizedString("usercenter_token_invalid_msg"),
        std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<ZYRUserCenterController>(self())),
        ui::localizedString("usercenter_token_invalid_cancel"),
        std::vector<std::string>{ui::localizedString("usercenter_token_invalid_login")});
    alert->setTag(kZYRUserCenterTokenInvalidAlertTag);
    alert->show();
}

void ZYRUserCenterController::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    // The network alert has the same delegate but is not given this tag, so its button ends here
    // and the centre stays open.
    if (alertView.tag() != kZYRUserCenterTokenInvalidAlertTag) return;
    if (buttonIndex == 0) {
        dismiss(true);
        return;
    }
    // The opener's entry is held by the opener's own weak reference.
    auto signIn = signInAction_;
    // The completion uses a copy of the action and not this controller, which may be gone by then.
    // Calling the action only on completion keeps the sign-in view from opening while the centre
    // is still leaving.
    dismiss(true, [signIn] {
        if (signIn) signIn();
    });
}

void ZYRUserCenterController::backHomeMethod() {
    analytics::logEvent(kZYRUserCenterBackHomeEvent);
    // Dropped before either way out, so screens that ask for the reader from here on get null.
    userCenterflightRecordReader_.reset();
    // Both are needed: the flag without a block takes the ordinary way out below.
    if (isFromFPV_ && backToFPVBlock_) {
        // Copied first, because the dismissal may release this controller and its member with it.
        auto block = backToFPVBlock_;
        dismiss(false);
        block();
        return;
    }
    // The style has to be in place before dismiss, which animates with it.
    setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    dismiss(true);
}

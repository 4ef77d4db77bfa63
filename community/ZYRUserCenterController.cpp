/*
 * Runs the tabbed container. A segue first passes shouldPerformSegue, which refuses the page
 * already showing; prepareForSegue then records the old and new pages, picks the cached page,
 * updates the bar and posts the change. Separately, loading the view starts a record scan whose
 * completion notification refreshes the badge. Tab positions tie the identifiers, usage events,
 * actions and buttons together, so their orders must match.
 */
#include "community/ZYRUserCenterController.h"

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "community/account/ZYRAccountManager.h"
#include "fnd/NotificationCenter.h"
#include "records/ZYRFlightRecordNotifications.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/LayoutResource.h"
#include "ui/Storyboard.h"

namespace {
// The bottom bar's items in order: the segue identifiers of the storyboards.
constexpr const char* kUserCenterTabs[] = {"community", "album", "flightRecord", "store", "myInfo"};

// Usage events of the bar's items (none for the community and store items).
constexpr const char* kUserCenterTabEvents[] = {nullptr, "UserCenter_BottomBarView_Button_ShowAlbumView",
                                                "UserCenter_BottomBarView_Button_ShowFlightRecordView", nullptr,
                                                "UserCenter_BottomBarView_Button_ShowMyInfoView"};
constexpr ui::Color kFlightRecordNotifyColor = ui::Color::rgb(150, 196, 75);

// Gives -1 for an identifier that is not a tab, which callers use as "no tab": "store" gives 3,
// "other" gives -1.
int tabIndexOf(const std::string& identifier) {
    for (int i = 0; i < 5; ++i)
        if (identifier == kUserCenterTabs[i]) return i;
    return -1;
}
}  // namespace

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
    ZYRTabBarSegue::registerClass();
}

std::shared_ptr<ZYRUserCenterController> ZYRUserCenterController::instantiate() {
    // The classes must be known before the storyboard is loaded, since it creates its controllers
    // by class name.
    registerClasses();
    auto board = ui::Storyboard::load(storyboardName(ui::LayoutResource::currentScreenType()));
    if (!board) return nullptr;
    // A scene of another class also yields null, through the cast.
    return std::dynamic_pointer_cast<ZYRUserCenterController>(board->instantiateViewController(kStoryboardIdentifier));
}

void ZYRUserCenterController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("container", container_);
    r.outlet("bottomBarView", bottomBarView_);
    r.outlet("backButton", backButton_);
    r.outlet("flightRecordNotify", flightRecordNotify_);
    r.outletCollection("tabButtons", tabButtons_);
    r.action("backHomeMethod", [this](ui::Control&, const ui::Event*) { backHomeMethod(); });
    // In the order of kUserCenterTabs: index 2 pairs "flightRecordButtonAction:" with the
    // "flightRecord" page and its event.
    const char* actions[] = {"createZYRButtonAction:", "albumButtonAction:", "flightRecordButtonAction:",
                             "zyrShopButtonAction:", "myInfoButtonAction:"};
    // The index is captured by value, because the handlers run long after the loop variable is
    // gone.
    for (int i = 0; i < 5; ++i)
        r.action(actions[i], [this, i](ui::Control&, const ui::Event*) {
            if (kUserCenterTabEvents[i]) analytics::logEvent(kUserCenterTabEvents[i]);
            switchTabBarItemStateWithType(i);
        });
}

void ZYRUserCenterController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    const ZYRProfileModel& profile = ZYRAccountManager::sharedManager()->userProfile();
    // Posted from the scan thread: the badge is worked out on the main queue.
    recordsLoaded_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kFlightRecordLoadAccomplished, [this](const fnd::Notification&) { updateNewFlightNotify(); },
        fnd::Delivery::MainQueue);
    // Hidden until the scan has shown that a record is new.
    if (auto badge = flightRecordNotify()) badge->setHidden(true);
    userCenterflightRecordReader_ = std::make_shared<ZYRFlightRecordReaderBinary>(
        profile.getStringValueByIndex(ZYRProfileKeyEmail), profile.getStringValueByIndex(ZYRProfileKeyUsername));
    userCenterflightRecordReader_->runScanFileThread();
    performSegue(kUserCenterTabs[0]);  // the community page first
}

void ZYRUserCenterController::switchTabBarItemStateWithType(int type) {
    // Exactly the button at the given index ends up selected; -1 clears them all.
    for (std::size_t i = 0; i < tabButtons_.size(); ++i) tabButtons_[i]->setSelected(static_cast<int>(i) == type);
}

bool ZYRUserCenterController::shouldPerformSegue(const std::string& identifier) {
    // Choosing the album tab while the album is showing posts the already-visible notification and
    // stops the segue. Identifiers that are not tabs pass through.
    if (tabIndexOf(identifier) >= 0 && identifier == destinationIdentifier_) {
        fnd::NotificationCenter::defaultCenter().post(kZYRUserCenterAlreadyVisibleNotification);
        return false;
    }
    return true;
}

void ZYRUserCenterController::prepareForSegue(ui::StoryboardSegue& segue) {
    if (!dynamic_cast<ZYRTabBarSegue*>(&segue)) return;
    // Must be read before destination_ is overwritten below. It is null on the first segue, when
    // no page has been shown yet.
    old_ = destination_.lock();
    // The first visit stores the segue's new controller; later visits reuse that one and ignore
    // the segue's, so a page keeps its state between tab changes.
    auto& kept = pages_[segue.identifier()];
    if (!kept) kept = segue.destinationViewController();
    switchTabBarItemStateWithType(tabIndexOf(segue.identifier()));
    destinationIdentifier_ = segue.identifier();
    // This reference is weak; pages_ is what keeps the page alive.
    destination_ = kept;
    if (auto back = backButton_.lock()) {
        auto page = std::dynamic_pointer_cast<ZYRTabBarViewController>(kept);
        // A page of another class makes the cast null, and the back button stays visible.
        back->setHidden(page && page->hasOwnNavigationBar());
    }
    // Posted last, so that observers already find the new destination and identifier in place.
    fnd::NotificationCenter::defaultCenter().post(kZYRUserCenterTabBarChangedNotification);
}

void ZYRUserCenterController::updateNewFlightNotify() {
    auto badge = flightRecordNotify();
    if (!badge) return;
    bool anyNew = false;
    // The reader is gone after backHomeMethod, so a notification arriving later simply hides the
    // badge.
    if (userCenterflightRecordReader_)
        for (const auto& record : userCenterflightRecordReader_->flightHistoryModelArray())
            if (record && record->isNew()) {
                anyNew = true;
                break;
            }
    if (!anyNew) {
        badge->setHidden(true);
        return;
    }
    badge->setBackgroundColor(kFlightRecordNotifyColor);
    // The corner radius is 4 on the iPad and 3 elsewhere; clipping below applies it to the content
    // too.
    badge->layer()->setCornerRadius(UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? 4 : 3);
    badge->setClipsToBounds(true);
    badge->setUserInteractionEnabled(false);
    badge->setAlpha(1);
    badge->setHidden(false);
}

// A vertical slide: out downwards, back in upwards.
void ZYRUserCenterController::hideBottomTabBarView(bool hide) {
    // The setHidden called here is the animated helper for the bar, not a method of the bar
    // itself; without a bar nothing happens.
    if (auto bar = bottomBarView())
        setHidden(*bar, hide, std::string("push"), std::string("fromTop"),
                  static_cast<float>(kZYRUserCenterBottomBarSlideSeconds));
}

// The empty block is allowed; the verdict reaches listeners through the account manager's
// notification.
void ZYRUserCenterController::checkAccountTokenValid() { ZYRAccountManager::sharedManager()->vistraneCheckTokenValid({}); }

std::string ZYRUserCenterController::accountDisplayName() const {
    return ZYRAccountManager::sharedManager()->userProfile().getStringValueByIndex(ZYRProfileKeyUsername).value_or("");
}

ui::ImagePtr ZYRUserCenterController::accountAvatar() const { return ZYRAccountManager::sharedManager()->avatar(); }

void ZYRUserCenterController::backHomeMethod() {
    analytics::logEvent(kZYRUserCenterBackHomeEvent);
    // Dropped on both ways out, so record screens that ask afterwards get none.
    userCenterflightRecordReader_.reset();
    if (isFromFPV_ && backToFPVBlock_) {
        // Copied to a local because the dismissal may release this controller, and the member with
        // it, before the block is called. The block runs after dismiss has been called, and the
        // early return skips the fade.
        auto block = backToFPVBlock_;
        dismiss(false);
        block();
        return;
    }
    setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    dismiss(true);
}

#include "community/ZYRUserCenterController.h"

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "community/ZYRAccountManager.h"
#include "fnd/NotificationCenter.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/LayoutResource.h"
#include "ui/Storyboard.h"

namespace {
// The bottom bar's items in order: the segue identifiers of the storyboards.
constexpr const char* kUserCenterTabs[] = {"community", "album", "flightRecord", "store", "myInfo"};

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
    registerClasses();
    auto board = ui::Storyboard::load(storyboardName(ui::LayoutResource::currentScreenType()));
    if (!board) return nullptr;
    return std::dynamic_pointer_cast<ZYRUserCenterController>(board->instantiateViewController(kStoryboardIdentifier));
}

void ZYRUserCenterController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("container", container_);
    r.outlet("bottomBarView", bottomBarView_);
    r.outletCollection("tabButtons", tabButtons_);
    r.action("backHomeMethod", [this](ui::Control&, const ui::Event*) { backHomeMethod(); });
    const char* actions[] = {"createZYRButtonAction:", "albumButtonAction:", "flightRecordButtonAction:",
                             "zyrShopButtonAction:", "myInfoButtonAction:"};
    for (int i = 0; i < 5; ++i)
        r.action(actions[i], [this, i](ui::Control&, const ui::Event*) { switchTabBarItemStateWithType(i); });
}

void ZYRUserCenterController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    const ZYRProfileModel& profile = ZYRAccountManager::sharedManager()->userProfile();
    userCenterflightRecordReader_ = std::make_shared<ZYRFlightRecordReaderBinary>(
        profile.getStringValueByIndex(ZYRProfileKeyEmail), profile.getStringValueByIndex(ZYRProfileKeyUsername));
    userCenterflightRecordReader_->runScanFileThread();
    performSegue(kUserCenterTabs[0]);  // the community page first
}

void ZYRUserCenterController::switchTabBarItemStateWithType(int type) {
    for (std::size_t i = 0; i < tabButtons_.size(); ++i) tabButtons_[i]->setSelected(static_cast<int>(i) == type);
}

bool ZYRUserCenterController::shouldPerformSegue(const std::string& identifier) {
    if (tabIndexOf(identifier) >= 0 && identifier == destinationIdentifier_) {
        fnd::NotificationCenter::defaultCenter().post(kZYRUserCenterAlreadyVisibleNotification);
        return false;
    }
    return true;
}

void ZYRUserCenterController::prepareForSegue(ui::StoryboardSegue& segue) {
    if (!dynamic_cast<ZYRTabBarSegue*>(&segue)) return;
    old_ = destination_.lock();
    auto& kept = pages_[segue.identifier()];
    if (!kept) kept = segue.destinationViewController();
    switchTabBarItemStateWithType(tabIndexOf(segue.identifier()));
    destinationIdentifier_ = segue.identifier();
    destination_ = kept;
    fnd::NotificationCenter::defaultCenter().post(kZYRUserCenterTabBarChangedNotification);
}

void ZYRUserCenterController::backHomeMethod() {
    userCenterflightRecordReader_.reset();
    if (isFromFPV_ && backToFPVBlock_) {
        auto block = backToFPVBlock_;
        dismiss(false);
        block();
        return;
    }
    setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    dismiss(true);
}

/*
 * Decides when a tutorial may cover a screen, lays its picture there and takes it off again. The
 * caller sets the current view type and then calls the matching layout method, which checks the
 * link, the seen flag and the check list before it claims currentTutorialKey_ and puts pages into
 * the one shared bgView_. Taps on that view run showTutorialView, which turns the page or ends the
 * tutorial and stores its flag. A check list that opens ends it by another path that stores
 * nothing, so the same layout call can lay it again.
 */
#include "app/ZYRTutorialManager.h"

#include <algorithm>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/checklist/ZYRCheckListView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/DateFormatter.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "ui/Gestures.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Screen.h"
#include "ui/View.h"

namespace {

// enableTutorial, disableTutorial and checkIfShownTutorial all walk this table, so a new
// tutorial's flag must be added here or those three pass it by.
constexpr const char* kTutorialFlags[] = {
    kZYRFinishShownFPVTutorial, kZYRFinishShownGroundStationTutorial, kZYRFinishShownMultipleEditPlaybackTutorial,
    kZYRFinishShownSinglePlaybackTutorial, kZYRFinishShownMultiplePreviewPlaybackTutorial};

// The landscape size of the main screen.
ui::Rect tutorialScreenBounds() { return ui::Screen::main().bounds(); }

bool flagIsSet(const char* flag) { return fnd::UserDefaults::standard().boolForKey(flag); }

// A pre-flight check list shown anywhere on the screen that holds `view` (by its
// isShow: it tells the panels before it unhides).
bool checkListShownOver(const std::shared_ptr<ui::View>& view) {
    // With no view there is no screen to search, and the answer is that no list is shown.
    if (!view) return false;
    // The list may sit in another branch than the view, so the search climbs to the topmost parent
    // first and then covers the whole tree below it.
    auto top = view;
    while (auto parent = top->superview()) top = parent;
    const auto lists = top->findAll([](const ui::View& v) {
        const auto* list = dynamic_cast<const ZYRCheckListView*>(&v);
        return list && list->isShow();
    });
    return !lists.empty();
}

void setAllTutorialFlags(bool value) {
    auto& defaults = fnd::UserDefaults::standard();
    for (const char* flag : kTutorialFlags) defaults.setBool(flag, value);
    defaults.synchronize();
}

// "cn", "en" or empty (no pictures) by the first preferred language.
std::string tutorialLanguage() {
    // Only the first language counts: a list of "fr" and then "en" gives no pictures.
    const auto languages = fnd::preferredLanguages();
    if (languages.empty()) return {};
    const std::string& first = languages.front();
    if (first == "zh-Hans" || first == "zh-Hant") return "cn";
    if (first == "en") return "en";
    return {};
}

// "iPad", "iPhone6+", "iPhone6", "iPhone5" or empty (no pictures).
std::string tutorialDevice() {
    if (ui::Device::isPad()) return "iPad";
    switch (UIDeviceZYRUIKit::currentScreen()) {
        case ZYRScreenTypeIPhone6Plus: return "iPhone6+";
        case ZYRScreenTypeIPhone6: return "iPhone6";
        case ZYRScreenTypeIPhone5: return "iPhone5";
        default: return {};
    }
}

}  // namespace

std::shared_ptr<ZYRTutorialManager> ZYRTutorialManager::sharedInstance() {
    return fnd::SingletonRegistry::instance().getWith<ZYRTutorialManager>([] {
        auto manager = std::shared_ptr<ZYRTutorialManager>(new ZYRTutorialManager());
        // setUp needs a weak pointer to the manager for its callbacks, so it runs once the shared
        // pointer exists and not in the constructor.
        manager->setUp(manager);
        return manager;
    });
}

ZYRTutorialManager::ZYRTutorialManager() = default;

ZYRTutorialManager::~ZYRTutorialManager() {
    // The superview holds its own reference to bgView_, so without this the dimmed picture would
    // stay on screen after the manager is gone.
    if (bgView_) bgView_->removeFromSuperview();
}

void ZYRTutorialManager::setUp(const std::weak_ptr<ZYRTutorialManager>& self) {
    // The tap reaches the manager only while it lives (the view may outlast it).
    tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([self](ui::GestureRecognizer&) {
        if (auto manager = self.lock()) manager->showTutorialView();
    });
    bgView_ = std::make_shared<ui::View>(tutorialScreenBounds());
    bgView_->setBackgroundColor(ui::Color::clear());
    bgView_->addGestureRecognizer(tapGesture_);
    // Every panel that opens or closes says so; the check list among them.
    panelsToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRFPVMutexUIElementNotification, [self](const fnd::Notification&) {
            // giveWayToCheckList asserts the main thread, which is why this observer asks for
            // delivery on the main queue.
            if (auto manager = self.lock()) manager->giveWayToCheckList();
        },
        fnd::Delivery::MainQueue);
    // The first page's name is a probe: if this language and screen have no pictures, both arrays
    // stay empty and the FPV tutorial is never laid. Otherwise the arrays run in step, entry i of
    // one being the picture of page i of the other.
    if (!pictureName("tutorial_fpvTips1_image").empty())
        for (int page = 1; page <= 3; ++page) {
            fpvTutorialImageArray_.push_back(std::make_shared<ui::ImageView>(tutorialScreenBounds()));
            fpvTutorialPictures_.push_back("tutorial/" + pictureName(fnd::format("tutorial_fpvTips%d_image", page)));
        }
}

std::string ZYRTutorialManager::pictureName(const std::string& base) {
    const std::string language = tutorialLanguage();
    const std::string device = tutorialDevice();
    if (language.empty() || device.empty()) return {};
    // In English on an iPhone 6 class screen, "tutorial_gsTips_image" becomes
    // "tutorial_gsTips_image_en_iPhone6.png".
    return base + "_" + language + "_" + device + ".png";
}

std::shared_ptr<ui::ImageView> ZYRTutorialManager::pictureView(const std::string& base) const {
    auto view = std::make_shared<ui::ImageView>(tutorialScreenBounds());
    const std::string name = pictureName(base);
    if (!name.empty()) view->setImage(ui::Image::named("tutorial/" + name));
    return view;
}

bool ZYRTutorialManager::linkConnected() const {
    // A provider, once set, replaces the service manager's answer altogether; without one, a
    // service manager that does not exist yet counts as not connected.
    if (linkConnectedProvider_) return linkConnectedProvider_();
    auto manager = ZYRServiceManager::existingInstance();
    return manager && manager->hasStatus(ZYRServiceStatusBit::isConnected);
}

bool ZYRTutorialManager::screenIsFree(const std::shared_ptr<ui::View>& view) const {
    return !checkListShownOver(view);
}

void ZYRTutorialManager::giveWayToCheckList() {
    ZYR_ASSERT_MAIN_THREAD();
    // Runs for every panel notice, so it acts only when a tutorial is claimed, its view is in a
    // screen and that screen now shows a check list.
    if (currentTutorialKey_.empty() || !bgView_->superview() || !checkListShownOver(bgView_)) return;
    // Not marked seen: the next occasion after the list lays it again from its first page.
    fpvTutorialCount_ = 0;
    // The null flag leaves user defaults untouched, and the cleared key lets the layout methods
    // pass their "already on screen" test later.
    endTutorial(nullptr);
}

void ZYRTutorialManager::removePages() {
    // The loop walks its own copy of the subview list, since each removal changes the list held by
    // bgView_.
    for (auto subviews = bgView_->subviews(); auto& v : subviews) v->removeFromSuperview();
    // A page once laid holds a screenful it drew, which it keeps off the screen: a fresh view takes its place.
    for (auto& page : fpvTutorialImageArray_)
        if (page->image()) page = std::make_shared<ui::ImageView>(tutorialScreenBounds());
}

void ZYRTutorialManager::layPage(const std::shared_ptr<ui::ImageView>& page) {
    // Which of the live view's pages it is, if one: removePages may put a fresh view in its place.
    const auto found = std::find(fpvTutorialImageArray_.begin(), fpvTutorialImageArray_.end(), page);
    // The index is taken before removePages, because afterwards the array may hold a new view and
    // the old pointer would not be found. A page from outside the array gets the array's size as
    // index and keeps the picture it came with.
    const std::size_t index = std::size_t(found - fpvTutorialImageArray_.begin());
    // The argument can be a reference to an array element that removePages reassigns; this copy
    // keeps the page that was asked for alive.
    std::shared_ptr<ui::ImageView> laid = page;
    removePages();
    if (index < fpvTutorialImageArray_.size()) {
        laid = fpvTutorialImageArray_[index];
        laid->setImage(ui::Image::named(fpvTutorialPictures_[index]));
    }
    auto dim = std::make_shared<ui::View>(tutorialScreenBounds());
    dim->setBackgroundColor(ui::Color::black());
    dim->setAlpha(0.5);
    // The dim layer goes in before the picture, so that it darkens the flight screen and not the
    // tutorial.
    bgView_->addSubview(dim);
    laid->setFrame(tutorialScreenBounds());
    bgView_->addSubview(laid);
}

void ZYRTutorialManager::layout(const std::shared_ptr<ui::View>& view, const std::shared_ptr<ui::ImageView>& page) {
    layPage(page);
    if (view) view->addSubview(bgView_);
}

void ZYRTutorialManager::fpvTutorialViewLayoutInView(const std::shared_ptr<ui::View>& view) {
    ZYR_ASSERT_MAIN_THREAD();
    // The empty test also guards the use of page 0 below. The key test stops repeated layout calls
    // from starting again a tutorial that is already showing.
    if (!linkConnected() || fpvTutorialImageArray_.empty() || currentViewType_ != ViewFPV ||
        currentTutorialKey_ == kZYRFinishShownFPVTutorial || flagIsSet(kZYRFinishShownFPVTutorial) ||
        !screenIsFree(view))
        return;
    // Key and type are set together: the key marks the tutorial as on screen, the type tells
    // showTutorialView how to handle the tap.
    currentTutorialKey_ = kZYRFinishShownFPVTutorial;
    currentTutorialType_ = TutorialFPV;
    layout(view, fpvTutorialImageArray_[0]);
}

void ZYRTutorialManager::groundStationTutorialViewLayoutInView(const std::shared_ptr<ui::View>& view) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!linkConnected() || currentViewType_ != ViewGroundStation ||
        currentTutorialKey_ == kZYRFinishShownGroundStationTutorial ||
        flagIsSet(kZYRFinishShownGroundStationTutorial) || !screenIsFree(view))
        return;
    currentTutorialKey_ = kZYRFinishShownGroundStationTutorial;
    currentTutorialType_ = TutorialGroundStation;
    // This picture view is made for the occasion and is not in the FPV array, so layPage shows it
    // as it is.
    layout(view, pictureView("tutorial_gsTips_image"));
}

void ZYRTutorialManager::playBackTutorialViewLayoutInView(const std::shared_ptr<ui::View>& view, unsigned type) {
    ZYR_ASSERT_MAIN_THREAD();
    if (currentViewType_ != ViewPlayback || type != kPlaybackMultipleEdit) return;
    currentTutorialType_ = TutorialPlayback;
    if (!linkConnected() || currentTutorialKey_ == kZYRFinishShownMultipleEditPlaybackTutorial ||
        flagIsSet(kZYRFinishShownMultipleEditPlaybackTutorial) || !screenIsFree(view))
        return;
    currentTutorialKey_ = kZYRFinishShownMultipleEditPlaybackTutorial;
    // showTutorialView reads this value at the tap to choose which seen flag to store.
    currentPlaybackTutorialType_ = kPlaybackMultipleEdit;
    layout(view, pictureView("tutorial_playbackMultipleEdit_image"));
}

void ZYRTutorialManager::endTutorial(const char* flag) {
    // Clearing the key is what frees the manager for the next tutorial; it happens with or without
    // a flag to store.
    currentTutorialKey_.clear();
    removePages();
    bgView_->removeFromSuperview();
    if (flag) {
        auto& defaults = fnd::UserDefaults::standard();
        defaults.setBool(flag, true);
        defaults.synchronize();
    }
}

void ZYRTutorialManager::showTutorialView() {
    ZYR_ASSERT_MAIN_THREAD();
    switch (currentTutorialType_) {
        case TutorialFPV:
            // With three pages the count goes 0, 1, 2: the first tap lays page index 1, the second
            // index 2, and the third finds 2 < 2 false and ends the tutorial. The size test keeps
            // the index inside the array.
            if (fpvTutorialCount_ < 2 && static_cast<std::size_t>(fpvTutorialCount_ + 1) < fpvTutorialImageArray_.size()) {
                ++fpvTutorialCount_;
                layPage(fpvTutorialImageArray_[static_cast<std::size_t>(fpvTutorialCount_)]);
            } else {
                // Back to 0 so that, after enableTutorial, the page count starts level with the
                // first page again.
                fpvTutorialCount_ = 0;
                endTutorial(kZYRFinishShownFPVTutorial);
            }
            break;
        case TutorialPlayback:
            endTutorial(currentPlaybackTutorialType_ == kPlaybackMultipleEdit
                            ? kZYRFinishShownMultipleEditPlaybackTutorial
                            : nullptr);
            break;
        case TutorialGroundStation:
            endTutorial(kZYRFinishShownGroundStationTutorial);
            break;
        default: break;
    }
}

bool ZYRTutorialManager::checkIfShownTutorial() const {
    for (const char* flag : kTutorialFlags)
        if (flagIsSet(flag)) return true;
    return false;
}

void ZYRTutorialManager::enableTutorial() { setAllTutorialFlags(false); }

void ZYRTutorialManager::disableTutorial() { setAllTutorialFlags(true); }

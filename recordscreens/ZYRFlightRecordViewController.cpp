/*
 * Runs the flight record list: paged, sortable rows under a header of totals, a replay laid over
 * them, and a list that slides up to the navigation bar and back. takeReader() passes the user
 * centre's reader to model_, setValueAccordingToReader() takes over its results, and table, header
 * and page buttons are drawn from model_. Sorting, paging, deleting and marking favourites change
 * model_ first and redraw after. flightRecordDetailViewController_ is set while a replay is open,
 * tableIsUp_ tells the list's position, and notAnimation_ is false during a slide. The sync panel
 * is a child controller calling back through ZYRFlightRecordSyncHost.
 */
#include "recordscreens/ZYRFlightRecordViewController.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRSortDataButton.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "analytics/Analytics.h"
#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "records/ZYRFlightHistoryModel.h"
#include "records/ZYRFlightRecordNotifications.h"
#include "records/ZYRFlightRecordOverviewModel.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/ZYRFlightRecordUserCenter.h"
#include "recordscreens/ZYRFlightHistoryTableViewCell.h"
#include "recordscreens/ZYRFlightRecordDetailViewController.h"
#include "recordscreens/ZYRFlightRecordLargeMoment.h"
#include "recordscreens/ZYRFlightRecordSyncController.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollingLabel.h"
#include "ui/Storyboard.h"
#include "ui/Strings.h"

namespace {

constexpr const char* kDetailIdentifier = "ZYRFlightRecordDetailViewController";
constexpr const char* kSortNormalImage = "sortData_normal_button.png";
constexpr const char* kDeleteImage = "my-flight_delete_flightRecord.png";
constexpr const char* kAircraftAvatarImage = "my-flight_orivane.png";
constexpr const char* kNullMomentImage = "my-flight_nullMoment.png";
constexpr int kMomentCount = 4;
// The row action's title: spaces that make room for the delete image.
constexpr int kDeleteActionTitleSpaces = 10;

// The four sort buttons: key and usage event, in the order of sortButton(i).
struct SortColumn {
    const char* key;
    const char* event;
};
// sortPressed() uses one index for both this table and sortButton(), so the two orders must stay
// the same; a swapped entry would sort by another column than the one pressed.
constexpr SortColumn kSortColumns[] = {
    {kFlightRecordSortTimeStamp, "UserCenter_FlightRecordView_Button_SortedByDate"},
    {kFlightRecordSortFlightDistance, "UserCenter_FlightRecordView_Button_SortedByFlightDistance"},
    {kFlightRecordSortFlightTime, "UserCenter_ZYRFlightRecordMapView_sortedByFlightTimeAction"},
    {kFlightRecordSortIsFavourite, "UserCenter_FlightRecordView_Button_SortedByFlightTime"},
};

// A pan that begins only when it goes more up or down than sideways.
class ZYRVerticalPanGestureRecognizer : public ui::PanGestureRecognizer {
public:
    using ui::PanGestureRecognizer::PanGestureRecognizer;

protected:
    // The comparison is strict, so an exact diagonal does not begin: (3, 8) goes on to the base
    // class's own test, (5, 5) is refused. A sideways drag over a row, as for its delete action,
    // therefore does not start the list's slide.
    bool shouldBeginWithTranslation(ui::Point t) const override {
        return std::abs(t.y) > std::abs(t.x) && ui::PanGestureRecognizer::shouldBeginWithTranslation(t);
    }
};

// The user centre's storyboard of the screen class (none on the others).
const char* userCenterStoryboard(ZYRScreenType type) {
    switch (type) {
        case ZYRScreenTypeIPad: return "ZYRUserCenter_iPad";
        case ZYRScreenTypeIPhone5: return "ZYRUserCenter_iPhone5";
        case ZYRScreenTypeIPhone6: return "ZYRUserCenter_iPhone6";
        case ZYRScreenTypeIPhone6Plus: return "ZYRUserCenter_iPhone6+";
        default: return nullptr;
    }
}

void registerRecordListClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerZYRWidgetClasses();
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRFlightHistoryTableViewCell>("ZYRFlightHistoryTableViewCell");
    r.registerClass<ZYRMyFlightMainView>("ZYRMyFlightMainView");
    r.registerClass<ZYRFlightRecordLargeMoment>("ZYRFlightRecordLargeMoment");
}

// A view missing from the layout, or already gone, leaves an empty weak pointer and is skipped, so
// one set of calls fits layouts that lack some outlets.
template <class T>
void setHiddenIf(const std::weak_ptr<T>& view, bool hidden) {
    if (auto v = view.lock()) v->setHidden(hidden);
}

void setLabelText(const std::shared_ptr<ui::Label>& label, const std::string& text) {
    if (label) label->setText(text);
}

}  // namespace

// Registers the class names before the nib is set up, so that the registry already knows them by
// then.
ZYRFlightRecordViewController::ZYRFlightRecordViewController() {
    registerRecordListClasses();
    initWithDefaultNib();
}

ZYRFlightRecordViewController::~ZYRFlightRecordViewController() {
    // The replay view lives in the user centre's view: it goes with the list.
    if (flightRecordDetailViewController_ && flightRecordDetailViewController_->isViewLoaded())
        flightRecordDetailViewController_->view()->removeFromSuperview();
}

std::shared_ptr<ZYRFlightRecordViewController> ZYRFlightRecordViewController::me() {
    return std::static_pointer_cast<ZYRFlightRecordViewController>(self());
}

// Null when the user centre controller is missing or of another class, so the result must be
// tested before it is used.
std::shared_ptr<ZYRFlightRecordUserCenter> ZYRFlightRecordViewController::userCenter() const {
    return std::dynamic_pointer_cast<ZYRFlightRecordUserCenter>(userCenterController());
}

// 0 is date, 1 distance, 2 flight time and 3 favourite. Another index, or a button the layout
// lacks, gives null.
std::shared_ptr<ZYRSortDataButton> ZYRFlightRecordViewController::sortButton(int i) const {
    const std::weak_ptr<ZYRSortDataButton>* buttons[] = {&sortedByDateButton_, &sortedByFlightDistanceButton_,
                                                         &sortedByFlightTimeButton_, &sortedByIsFavourite_};
    return i >= 0 && i < 4 ? buttons[i]->lock() : nullptr;
}

void ZYRFlightRecordViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("navBarView", navBarView_);
    r.outlet("barTitleLabel", barTitleLabel_);
    r.outlet("homeButton", homeButton_);
    r.outlet("homeIconButton", homeIconButton_);
    r.outlet("translucentView", translucentView_);
    r.outlet("backgroundImageView", backgroundImageView_);
    r.outlet("myFlightMainView", myFlightMainView_);
    r.outlet("sortButtonView", sortButtonView_);
    r.outlet("sortButtonViewBg", sortButtonViewBg_);
    r.outlet("sortedByDateButton", sortedByDateButton_);
    r.outlet("sortedByFlightDistanceButton", sortedByFlightDistanceButton_);
    r.outlet("sortedByFlightTimeButton", sortedByFlightTimeButton_);
    r.outlet("sortedByIsFavourite", sortedByIsFavourite_);
    r.outlet("favouriteLabel", favouriteLabel_);
    r.outlet("dateLabel", dateLabel_);
    r.outlet("locationLabel", locationLabel_);
    r.outlet("mileageLabel", mileageLabel_);
    r.outlet("flightTimeLabel", flightTimeLabel_);
    r.outlet("maxHeightLabel", maxHeightLabel_);
    r.outlet("captureLabel", captureLabel_);
    r.outlet("videoLabel", videoLabel_);
    r.outlet("momentLabel", momentLabel_);
    r.outlet("flightHistoryTableView", flightHistoryTableView_);
    r.outlet("flightHistoryTableBackgroundView", flightHistoryTableBackgroundView_);
    r.outlet("noContent", noContent_);
    r.outlet("noContentIcon", noContentIcon_);
    r.outlet("dataLoading", dataLoading_);
    r.outlet("leftButton", leftButton_);
    r.outlet("rightButton", rightButton_);
    r.outlet("itemUpDownView", itemUpDownView_);
    r.outlet("upItemButton", upItemButton_);
    r.outlet("upItemImageView", upItemImageView_);
    r.outlet("downItemButton", downItemButton_);
    r.outlet("downItemImageView", downItemImageView_);
    r.outlet("UpDownLoadView", UpDownLoadView_);
    r.outlet("largeMomentView", largeMomentView_);
    // Wraps a method without arguments as a control handler, dropping the control and the event.
    // The handler holds a plain pointer, so a registered action does not keep the controller
    // alive.
    auto action = [&r](const char* name, void (ZYRFlightRecordViewController::*method)(), ZYRFlightRecordViewController* self) {
        r.action(name, [self, method](ui::Control&, const ui::Event*) { (self->*method)(); });
    };
    action("sortedByDateAction:", &ZYRFlightRecordViewController::sortedByDateAction, this);
    action("sortedByFlightDistanceAction:", &ZYRFlightRecordViewController::sortedByFlightDistanceAction, this);
    action("sortedByFlightTimeAction:", &ZYRFlightRecordViewController::sortedByFlightTimeAction, this);
    action("sortedByIsFavouriteAction:", &ZYRFlightRecordViewController::sortedByIsFavouriteAction, this);
    action("clickLeft:", &ZYRFlightRecordViewController::clickLeft, this);
    action("clickRight:", &ZYRFlightRecordViewController::clickRight, this);
    action("itemUpSelected:", &ZYRFlightRecordViewController::itemUpSelected, this);
    action("itemDownSelected:", &ZYRFlightRecordViewController::itemDownSelected, this);
    action("backButtonAction:", &ZYRFlightRecordViewController::backButtonAction, this);
    action("backToHomePageButtonAction:", &ZYRFlightRecordViewController::backToHomePageButtonAction, this);
}

// Sets the screen up in its waiting state: loading texts in the header, page buttons off and the
// indicator running. No record is read here; viewWillAppear() starts that, and the first
// setValueAccordingToReader() that succeeds fills the screen.
void ZYRFlightRecordViewController::viewDidLoad() {
    ZYRTabBarViewController::viewDidLoad();
    model_.setDates(fnd::Date::now());
    nullMoment_ = ui::Image::named(kNullMomentImage);
    if (auto blur = translucentView_.lock()) blur->setBackgroundColor(ui::Color::clear());
    if (auto table = flightHistoryTableView()) {
        table->setBackgroundColor(ui::Color::clear());
        table->registerLayout("ZYRFlightHistoryTableViewCell", kFlightHistoryCellIdentifier);
        table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me()));
        table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me()));
    }
    customMyFlightMainView();
    setHiddenIf(homeIconButton_, false);
    setHiddenIf(homeButton_, true);
    setHiddenIf(itemUpDownView_, true);
    setHiddenIf(largeMomentView_, true);
    setHiddenIf(UpDownLoadView_, false);
    customLanguage();
    if (listMoves()) {
        pan_ = std::make_shared<ZYRVerticalPanGestureRecognizer>();
        pan_->addTarget([this](ui::GestureRecognizer& g) { callPan(g); }, this);
        view()->addGestureRecognizer(pan_);
    }
    // The sync panel: a child in the sync bar's slot, its mask over everything.
    syncController_ = ZYRViewController::create<ZYRFlightRecordSyncController>(
        static_cast<ZYRFlightRecordSyncHost&>(*this));
    // The panel keeps a reference to this controller as its host, so it must not be used once this
    // controller is gone. addChild() comes before its bar is placed and didMoveToParent() after.
    addChild(syncController_);
    if (auto slot = upDownLoadView()) {
        auto bar = syncController_->syncBarView();
        bar->setFrame(slot->bounds());
        bar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        slot->addSubview(bar);
    }
    syncController_->didMoveToParent(this);
    // Added after the other subviews so that it covers them; the autoresizing mask makes its size
    // follow the view.
    if (auto mask = syncController_->maskView()) {
        mask->setFrame(view()->bounds());
        mask->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        view()->addSubview(mask);
    }
    // Delivered on the main queue because the handler changes views.
    loadAccomplished_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kFlightRecordLoadAccomplished, [this](const fnd::Notification&) { flightRecordLoadComplished(); },
        fnd::Delivery::MainQueue);
    lowered_ = currentFrames();
    if (auto l = leftButton()) l->setEnabled(false);
    if (auto r = rightButton()) r->setEnabled(false);
    showEmptyState(false);
    showIndicator();
}

void ZYRFlightRecordViewController::viewWillAppear(bool animated) {
    ZYRTabBarViewController::viewWillAppear(animated);
    initFlightRecordArray();
}

// A layout pass can put the list back to its layout frames, so each one ends by setting the raised
// position again or, with the list down, by noting the new resting frames.
void ZYRFlightRecordViewController::viewDidLayoutSubviews() {
    ZYRTabBarViewController::viewDidLayoutSubviews();
    setTableUp();
}

void ZYRFlightRecordViewController::controllerWillRemoved() {
    // A replay left open would stay over the next tab.
    if (flightRecordDetailViewController_) returnFromDetailViewToRecord();
}

// ---------------------------------------------------------------- loading

void ZYRFlightRecordViewController::takeReader() {
    // Asked anew at each load, because the user centre may have had no reader before or may hold
    // another one now. handedReader_ remembers which reader was last given the header's label and
    // the table, so the same reader is not given them twice. Without a reader the model is left
    // with null and nothing is handed over.
    auto center = userCenter();
    auto reader = center ? center->userCenterflightRecordReader() : nullptr;
    model_.setReader(reader);
    if (!reader || handedReader_.lock() == reader) return;
    handedReader_ = reader;
    if (auto header = myFlightMainView()) reader->setLastLocationLabel(header->lastLocationLabel());
    reader->setFlightHistoryTableView(flightHistoryTableView());
}

// Picks the way to the data by the scan's state: not started, it is run here and waited for;
// finished, its results are taken over; otherwise flightRecordLoadComplished() does the rest
// later. It runs at each appearance, so coming back to the screen shows what the reader holds by
// then.
void ZYRFlightRecordViewController::initFlightRecordArray() {
    takeReader();
    auto reader = model_.reader();
    if (!reader) return;
    switch (reader->loadFlightRecordThreadStatus()) {
        case ZYRFlightRecordReaderBinary::ScanCreated:
            loadFromFile();
            stopIndicator();  // the scan in place is over: nothing to wait for
            break;
        case ZYRFlightRecordReaderBinary::ScanFinished:
            setValueAccordingToReader();
            stopIndicator();
            break;
        default: break;  // the scan's notification follows
    }
}

void ZYRFlightRecordViewController::loadFromFile() {
    takeReader();
    auto reader = model_.reader();
    if (!reader) return;
    reader->flightHistoryModelArray().clear();
    reader->scanFile();
    setValueAccordingToReader();
}

void ZYRFlightRecordViewController::flightRecordLoadComplished() {
    takeReader();
    setValueAccordingToReader();
    stopIndicator();
}

// Brings the whole screen in line with the model after a load. When the model answers false, the
// views keep what they show, including the header's loading texts. The neutral sort images are set
// before the date button is marked as decreasing, so that its mark is the one that stays.
void ZYRFlightRecordViewController::setValueAccordingToReader() {
    if (!model_.setValueAccordingToReader()) return;
    setAllSortButtonIdle();
    if (auto date = sortButton(0)) date->setButtonStateDecrease();
    if (auto table = flightHistoryTableView()) table->reloadData();
    showEmptyState(model_.allEmpty());
    if (auto header = myFlightMainView())
        if (auto title = header->aircraftTitle(); title && model_.pageEntry())
            title->setText(model_.pageEntry()->aircraftName.value_or(std::string()));
    setAvatarImage();
    updateOverviewDisplay();
    updatePageButtons();
}

void ZYRFlightRecordViewController::setflightHistoryModelArray() { model_.setflightHistoryModelArray(); }

void ZYRFlightRecordViewController::showIndicator() {
    if (auto busy = dataLoading()) {
        busy->setHidden(false);
        busy->startAnimating();
    }
}

void ZYRFlightRecordViewController::stopIndicator() {
    if (auto busy = dataLoading()) {
        busy->stopAnimating();
        busy->setHidden(true);
    }
}

void ZYRFlightRecordViewController::syncShowLoading(bool shown) {
    if (shown) showIndicator();
    else stopIndicator();
}

void ZYRFlightRecordViewController::syncCheckAccountToken() {
    if (auto center = userCenter()) center->checkAccountTokenValid();
}

void ZYRFlightRecordViewController::showEmptyState(bool shown) {
    setHiddenIf(noContent_, !shown);
    setHiddenIf(noContentIcon_, !shown);
}

void ZYRFlightRecordViewController::hideSyncSettingView() {
    if (syncController_) syncController_->hideSyncSettingView();
}

// ---------------------------------------------------------------- sorting and pages

void ZYRFlightRecordViewController::setAllSortButtonIdle() {
    // The neutral image only: each button keeps its state.
    for (int i = 0; i < 4; ++i)
        if (auto b = sortButton(i)) b->setImage(ui::Image::named(kSortNormalImage), ui::ControlStateNormal);
}

// The button is switched first and its new state read after, so the press takes effect on this
// sort and not on the next. The other buttons only get the neutral image back, and a later press
// on one continues from the state it had. If the button is missing, nothing is sorted.
void ZYRFlightRecordViewController::sortPressed(int index, const char* event) {
    analytics::logEvent(event);
    setAllSortButtonIdle();
    auto pressed = sortButton(index);
    if (!pressed) return;
    pressed->switchButtonSortedState();
    model_.sortArrayDataWithKey(kSortColumns[index].key, pressed->buttonState() == 1);
    if (auto table = flightHistoryTableView()) table->reloadData();
}

void ZYRFlightRecordViewController::sortedByDateAction() { sortPressed(0, kSortColumns[0].event); }
void ZYRFlightRecordViewController::sortedByFlightDistanceAction() { sortPressed(1, kSortColumns[1].event); }
void ZYRFlightRecordViewController::sortedByFlightTimeAction() { sortPressed(2, kSortColumns[2].event); }
void ZYRFlightRecordViewController::sortedByIsFavouriteAction() { sortPressed(3, kSortColumns[3].event); }

void ZYRFlightRecordViewController::clickLeft() { movePage(-1); }
void ZYRFlightRecordViewController::clickRight() { movePage(+1); }

// Steps one page left (-1) or right (+1). After a successful move pageEntry() is read without a
// test, so the model may answer true only when the new page has an entry. A refused move still
// closes the settings panel and redraws the picture and the totals.
void ZYRFlightRecordViewController::movePage(int delta) {
    if (model_.movePage(delta)) {
        if (auto header = myFlightMainView())
            if (auto title = header->aircraftTitle())
                title->setText(model_.pageEntry()->aircraftName.value_or(std::string()));
        updatePageButtons();
        if (auto table = flightHistoryTableView()) table->reloadData();
    }
    hideSyncSettingView();
    setAvatarImage();
    updateOverviewDisplay();
}

void ZYRFlightRecordViewController::updatePageButtons() {
    if (auto l = leftButton()) l->setEnabled(model_.leftEnabled());
    if (auto r = rightButton()) r->setEnabled(model_.rightEnabled());
}

void ZYRFlightRecordViewController::updateOverviewDisplay() {
    auto header = myFlightMainView();
    if (!header) return;
    const auto t = model_.overviewTexts();
    setLabelText(header->totalTimeLabel(), t.totalTime);
    setLabelText(header->totalDistanceLabel(), t.totalDistance);
    setLabelText(header->flightTimesLabel(), t.flightTimes);
    // One flag covers both texts: when set, lastFlight and lastLocation are text keys to look up;
    // otherwise they are shown as they are.
    setLabelText(header->lastFlightLabel(), t.lastIsKey ? ui::localizedString(t.lastFlight) : t.lastFlight);
    setLabelText(header->lastLocationLabel(), t.lastIsKey ? ui::localizedString(t.lastLocation) : t.lastLocation);
}

void ZYRFlightRecordViewController::setAvatarImage() {
    auto header = myFlightMainView();
    if (!header) return;
    // Index 0 is the page with the account's picture and the pilot level; the other pages show the
    // aircraft image and hide the level.
    if (model_.aircraftModeIndex() != 0) {
        if (auto avatar = header->userAvatarIcon()) avatar->setImage(ui::Image::named(kAircraftAvatarImage));
        header->hidePilotLevel();
        return;
    }
    // The account's picture when it has one; otherwise the header keeps its own.
    if (auto center = userCenter())
        if (auto picture = center->accountAvatar())
            if (auto avatar = header->userAvatarIcon()) avatar->setImage(picture);
    header->showPilotLevel();
}

void ZYRFlightRecordViewController::customMyFlightMainView() {
    if (auto bg = sortButtonViewBg()) bg->setBackgroundColor(ui::Color(0, 0, 0, 0.45));
    auto header = myFlightMainView();
    if (!header) return;
    header->customUISetting();
    // These five labels are the ones updateOverviewDisplay() fills, so the loading text stays
    // until a load succeeds or the page buttons redraw the header.
    const std::string loading = ui::localizedString(kFlightRecordDataLoadingKey);
    for (const auto& label : {header->totalTimeLabel(), header->totalDistanceLabel(), header->flightTimesLabel(),
                              header->lastFlightLabel(), header->lastLocationLabel()})
        if (label) {
            label->setText(loading);
            ZYRMyFlightMainView::setShadowLabel(*label);
        }
    header->setDelegate(std::weak_ptr<ZYRMyFlightMainViewDelegate>(me()));
}

void ZYRFlightRecordViewController::customLanguage() {
    const std::pair<std::weak_ptr<ui::Label>*, const char*> texts[] = {
        {&barTitleLabel_, "flightRecord_title"},  {&favouriteLabel_, "flightRecord_favourites"},
        {&dateLabel_, "flightRecord_date"},        {&locationLabel_, "flightRecord_location"},
        {&mileageLabel_, "flightRecord_mileage"},  {&flightTimeLabel_, "flightRecord_time"},
        {&maxHeightLabel_, "flightRecord_maxH"},   {&captureLabel_, "flightRecord_capture"},
        {&videoLabel_, "flightRecord_video"},      {&momentLabel_, "flightRecord_moment"},
        {&noContent_, kFlightRecordNoRecordsKey},
    };
    for (const auto& [slot, key] : texts) setLabelText(slot->lock(), ui::localizedString(key));
    if (auto back = homeButton_.lock()) {
        back->setTitle(ui::localizedString("flightRecord_back"), ui::ControlStateNormal);
        back->setHidden(false);
    }
}

// ---------------------------------------------------------------- the replay

std::shared_ptr<ZYRFlightRecordDetailViewController> ZYRFlightRecordViewController::makeDetailViewController() const {
    std::shared_ptr<ZYRFlightRecordDetailViewController> detail;
    // The storyboard scene is used only if each step holds: a name for this screen, a board that
    // loads, a scene with the identifier and a controller of the expected class. If one fails,
    // detail stays null and the controller is created directly, without a storyboard.
    if (const char* name = userCenterStoryboard(UIDeviceZYRUIKit::currentScreen()))
        if (auto board = ui::Storyboard::load(name); board && board->scene(kDetailIdentifier))
            detail = std::dynamic_pointer_cast<ZYRFlightRecordDetailViewController>(
                board->instantiateViewController(kDetailIdentifier));
    return detail ? detail : ZYRViewController::create<ZYRFlightRecordDetailViewController>();
}

// Opens the replay of one shown row. The order matters: the new controller gets the user centre,
// the reader and the account data before its view is first asked for here, is then laid over the
// screen, and is filled with the record last. currentflightRecord_ is where the up and down
// buttons start from.
void ZYRFlightRecordViewController::clickIntoDetailView(int index) {
    const auto record = model_.record(index);
    if (!record) {
        stopIndicator();
        return;
    }
    hideSyncSettingView();
    setHiddenIf(homeIconButton_, true);
    if (auto back = homeButton_.lock()) {
        back->setTitle(ui::localizedString("flightRecord_back"), ui::ControlStateNormal);
        back->setHidden(false);
    }
    auto center = userCenter();
    flightRecordDetailViewController_ = makeDetailViewController();
    flightRecordDetailViewController_->setUserCenterController(center);
    flightRecordDetailViewController_->setDetailFlightRecordReader(model_.reader());
    if (center) {
        flightRecordDetailViewController_->setAccountDisplayName(center->accountDisplayName());
        flightRecordDetailViewController_->setAccountAvatar(center->accountAvatar());
    }
    auto& replay = flightRecordDetailViewController_->view();
    ui::Size size = replay->frame().size;
    // Below version 8 width and height are taken swapped: a frame of 320 by 568 gives 568 by 320.
    if (UIDeviceZYRUIKit::currentVersion() < 8) size = {size.height, size.width};
    const double top = navBarView_.lock() ? navBarView_.lock()->frame().height() : 0;
    // Without a user centre view the replay goes into this screen's own view. The height is cut to
    // what is left under the bar: with 320 points in all and a bar 44 high, at most 276 remain.
    auto host = center ? center->userCenterView() : nullptr;
    // The scene comes at the screen's size: below the bar it keeps the rest,
    // or its player would lie under the screen's edge.
    if (const auto& over = host ? host : view()) size.height = std::min(size.height, over->bounds().height() - top);
    replay->setFrame({0, top, size.width, size.height});
    // Laid over the user centre, not contained by it: its appearance is told by hand.
    flightRecordDetailViewController_->beginAppearanceTransition(true, false);
    (host ? host : view())->addSubview(replay);
    flightRecordDetailViewController_->endAppearanceTransition();
    // The mark goes in the model now; the row shows it once the table is reloaded on return.
    model_.clearNewMark(index);
    currentflightRecord_ = index;
    flightRecordDetailViewController_->updateMyFlightDetailViewInfoWithModel(record);
    customItemUpDownView(index);
    stopIndicator();
}

// The up and down buttons take the sync bar's place while a replay is open, and
// returnFromDetailViewToRecord() swaps them back. Which of the two is enabled depends on the index
// and the current length of the shown list.
void ZYRFlightRecordViewController::customItemUpDownView(int index) {
    setHiddenIf(itemUpDownView_, false);
    setHiddenIf(UpDownLoadView_, true);
    const auto s = ZYRFlightRecordListModel::itemUpDownState(index, int(model_.shown().size()));
    if (auto up = upItemButton()) up->setEnabled(s.upEnabled);
    if (auto down = downItemButton()) down->setEnabled(s.downEnabled);
    if (auto image = upItemImageView_.lock())
        image->setImage(ui::Image::named(s.upEnabled ? "my-flight_upItemAble.png" : "my-flight_upItemDisable.png"));
    if (auto image = downItemImageView_.lock())
        image->setImage(
            ui::Image::named(s.downEnabled ? "my-flight_downItemAble.png" : "my-flight_downItemDisable.png"));
}

void ZYRFlightRecordViewController::itemUpSelected() {
    analytics::logEvent("UserCenter_FlightRecord_TopBarView_Button_ItemUpSelected");
    // Row 0 has nothing above it. A step closes the open replay and opens a fresh controller for
    // the neighbour instead of refilling the old one.
    if (currentflightRecord_ <= 0) return;
    const int next = currentflightRecord_ - 1;
    returnFromDetailViewToRecord();
    clickIntoDetailView(next);
}

void ZYRFlightRecordViewController::itemDownSelected() {
    analytics::logEvent("UserCenter_FlightRecord_TopBarView_Button_ItemDownSelected");
    // Adding before comparing avoids size() - 1, which would wrap to a huge number on an empty
    // list. With five rows, index 4 gives 5 >= 5 and stays; index 3 moves on to 4.
    if (std::size_t(currentflightRecord_) + 1 >= model_.shown().size()) return;
    const int next = currentflightRecord_ + 1;
    returnFromDetailViewToRecord();
    clickIntoDetailView(next);
}

void ZYRFlightRecordViewController::returnFromDetailViewToRecord() {
    if (auto center = userCenter()) center->updateNewFlightNotify();
    setHiddenIf(homeIconButton_, false);
    customLanguage();
    // customLanguage() makes the back button visible, so hiding it has to come after that call.
    setHiddenIf(homeButton_, true);
    // Taken out of the member first, so that code called during the closing finds no open replay;
    // the local pointer keeps the controller until stopAnimation() has run. The appearance calls
    // below are the counterpart of those in clickIntoDetailView(), where the replay was added by
    // hand.
    auto detail = std::move(flightRecordDetailViewController_);
    flightRecordDetailViewController_ = nullptr;
    if (detail && detail->isViewLoaded()) {
        detail->beginAppearanceTransition(false, false);
        detail->view()->setHidden(true);
        detail->view()->removeFromSuperview();
        detail->endAppearanceTransition();
    }
    if (auto table = flightHistoryTableView()) table->reloadData();
    if (detail) detail->stopAnimation();
    setHiddenIf(itemUpDownView_, true);
    setHiddenIf(UpDownLoadView_, false);
}

void ZYRFlightRecordViewController::backButtonAction() {
    analytics::logEvent("UserCenter_FlightRecordView_Button_Back");
    // One button serves two levels: with a replay open it returns to the list, and a further press
    // leaves the screen. The sync panel is told first, so that its progress timer is stopped and
    // the keep period saved before the user centre goes home.
    if (flightRecordDetailViewController_) {
        returnFromDetailViewToRecord();
        return;
    }
    if (syncController_) syncController_->leaveWithBackButton();
    if (auto center = userCenter()) center->backHomeMethod();
}

void ZYRFlightRecordViewController::backToHomePageButtonAction() {
    if (auto center = userCenter()) center->backHomeMethod();
}

// ---------------------------------------------------------------- edits and moments

void ZYRFlightRecordViewController::deleteFlightRecord(const ui::IndexPath& ip) {
    // The model decides first; if it refuses, nothing is redrawn. After a deletion the rows below
    // move up, so the table is reloaded, and the header's totals are set again. The empty notice
    // depends on allEmpty(), the same test that a load uses.
    if (!model_.deleteFlightRecord(ip.row)) return;
    updateOverviewDisplay();
    if (auto table = flightHistoryTableView()) table->reloadData();
    if (model_.allEmpty()) showEmptyState(true);
}

void ZYRFlightRecordViewController::clickFavouriteAtRow(int row) {
    if (!model_.toggleFavourite(row)) return;
    if (auto table = flightHistoryTableView()) table->reloadData();
}

void ZYRFlightRecordViewController::clickMomentAtRow(int row, int index) {
    const auto record = model_.record(row);
    auto reader = model_.reader();
    auto viewer = largeMomentView();
    // These tests come before the pictures are read: an index outside 0 to 3, a moment the record
    // reports as null, or a missing record, reader or viewer ends the tap without effect.
    if (!record || !reader || !viewer || index < 0 || index >= kMomentCount || record->getMomentIsNull(index)) return;
    const auto pictures = reader->getALLLargeMomentPic(record->detailFileName(), record->getLargeMomentOffsetFromHead(),
                                                       record->getAllMomentLen());
    viewer->loadData(pictures, index);
    viewer->setHidden(false);
    if (auto scroll = viewer->momentPicScrollView()) scroll->setHidden(false);
}

// ---------------------------------------------------------------- the list's motion

bool ZYRFlightRecordViewController::listMoves() const {
    return UIDeviceZYRUIKit::currentScreen() != ZYRScreenTypeIPad;
}

ZYRFlightRecordViewController::Frames ZYRFlightRecordViewController::currentFrames() const {
    auto frameOf = [](const std::shared_ptr<ui::View>& v) { return v ? v->frame() : ui::Rect{}; };
    return {frameOf(sortButtonView()), frameOf(flightHistoryTableBackgroundView_.lock()),
            frameOf(flightHistoryTableView())};
}

// Works out the raised position from the resting one, keeping each x and width. Take a navigation
// bar ending at 64, bgTop 10, a sort bar 40 high and a view 568 high: the sort bar starts at 64 -
// 10 = 54, the table background at 64 with height 504, and the table at 54 + 40 = 94 with height
// 474. Without the bars or a loaded view the resting frames come back unchanged.
ZYRFlightRecordViewController::Frames ZYRFlightRecordViewController::raisedFrames() {
    Frames f = lowered_;
    auto nav = navBarView_.lock();
    auto bar = sortButtonView();
    if (!nav || !bar || !isViewLoaded()) return f;
    const double navBottom = nav->frame().maxY();
    const double bgTop = sortButtonViewBg() ? sortButtonViewBg()->frame().y() : 0;
    const double height = view()->bounds().height();
    f.sortBar = {lowered_.sortBar.x(), navBottom - bgTop, lowered_.sortBar.width(), lowered_.sortBar.height()};
    f.tableBackground = {lowered_.tableBackground.x(), navBottom, lowered_.tableBackground.width(), height - navBottom};
    const double listTop = f.sortBar.maxY();
    f.table = {lowered_.table.x(), listTop, lowered_.table.width(), height - listTop};
    return f;
}

void ZYRFlightRecordViewController::moveList(const Frames& frames, bool animated) {
    const std::pair<std::shared_ptr<ui::View>, ui::Rect> moves[] = {
        {sortButtonView(), frames.sortBar},
        {flightHistoryTableBackgroundView_.lock(), frames.tableBackground},
        {flightHistoryTableView(), frames.table},
    };
    for (const auto& [v, rect] : moves) {
        if (!v) continue;
        if (animated) animateFrameTo(*v, rect, float(kFlightRecordListMotionDuration));
        else v->setFrame(rect);
    }
}

// notAnimation_ is false for the length of the slide, so a layout pass in between does not set the
// frames itself; the delayed block turns it back on. tableIsUp_ changes at once, so scrolling
// during the motion is judged by the new position. The block holds a weak pointer, as the
// controller may be gone when it runs.
void ZYRFlightRecordViewController::tableGoUp() {
    notAnimation_ = false;
    moveList(raisedFrames(), true);
    if (auto bg = sortButtonViewBg()) bg->setBackgroundColor(ui::Color::black());
    hideSyncSettingView();
    tableIsUp_ = true;
    std::weak_ptr<ZYRFlightRecordViewController> weak = me();
    dispatch::afterMain(kFlightRecordListMotionDuration, [weak] {
        auto s = weak.lock();
        if (!s) return;
        s->notAnimation_ = true;
        s->borderSyncSettingView(ui::Color::black());
    });
}

// The settings panel's 1-point border follows the list: black over the raised list, white below.
void ZYRFlightRecordViewController::borderSyncSettingView(ui::Color color) {
    auto panel = syncController_ ? syncController_->syncSettingView() : nullptr;
    if (!panel) return;
    panel->layer()->setBorderWidth(1);
    panel->layer()->setBorderColor(color);
}

// Returns the list to the frames last noted in lowered_. The sort bar's background turns
// translucent only after the motion, while the way up blackens it at the start, so it is opaque as
// long as the list is moving.
void ZYRFlightRecordViewController::tableGoDown() {
    notAnimation_ = false;
    moveList(lowered_, true);
    tableIsUp_ = false;
    std::weak_ptr<ZYRFlightRecordViewController> weak = me();
    dispatch::afterMain(kFlightRecordListMotionDuration, [weak] {
        auto s = weak.lock();
        if (!s) return;
        if (auto bg = s->sortButtonViewBg()) bg->setBackgroundColor(ui::Color(0, 0, 0, 0.45));
        s->notAnimation_ = true;
        s->borderSyncSettingView(ui::Color::white());
    });
}

void ZYRFlightRecordViewController::setTableUp() {
    // During a slide the frames are on their way: noting them as the resting position would send
    // the next tableGoDown() to the wrong place.
    if (!notAnimation_) return;
    if (!tableIsUp_) {
        // The container may have resized the screen since it loaded.
        lowered_ = currentFrames();
        return;
    }
    moveList(raisedFrames(), false);
    if (auto bg = sortButtonViewBg()) bg->setBackgroundColor(ui::Color::black());
}

void ZYRFlightRecordViewController::callPan(ui::GestureRecognizer& g) {
    // Acts once per gesture, at its start; later changes of the finger's direction are ignored.
    // The vertical speed decides: 200 is downwards and lowers the list, -200 raises it, and 0
    // counts as up.
    if (g.state() != ui::GestureState::Began) return;
    auto* pan = dynamic_cast<ui::PanGestureRecognizer*>(&g);
    if (!pan) return;
    if (pan->velocityInView(view().get()).y > 0) tableGoDown();
    else tableGoUp();
}

void ZYRFlightRecordViewController::scrollViewDidScroll(ui::ScrollView& scroll) {
    const double h = scroll.frame().height();
    // Keeps a table without a height out of the division. The model gets the offset as a share of
    // the visible height: 100 in a table 400 high is 0.25, and pulling past the top gives a
    // negative share.
    if (h <= 0) return;
    const auto motion = model_.scrollMotion(tableIsUp_, scroll.contentOffset().y / h);
    if (!listMoves()) return;
    if (motion == ZYRFlightRecordListModel::Motion::Up) tableGoUp();
    else if (motion == ZYRFlightRecordListModel::Motion::Down) tableGoDown();
}

// ---------------------------------------------------------------- table

int ZYRFlightRecordViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(model_.shown().size());
}

std::shared_ptr<ui::TableViewCell> ZYRFlightRecordViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& ip) {
    auto plain = table.dequeueReusableCell(kFlightHistoryCellIdentifier, ip);
    auto cell = std::dynamic_pointer_cast<ZYRFlightHistoryTableViewCell>(plain);
    const auto record = model_.record(ip.row);
    // A cell of another class, or a row without a record, goes back unfilled: the table is given
    // what it dequeued in either case.
    if (!cell || !record) return plain;
    cell->fill(*record, model_.cellTexts(*record), nullMoment_,
               UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad);
    // The blocks find their row when they run: rows move under a reused cell.
    std::weak_ptr<ZYRFlightRecordViewController> weak = me();
    // The blocks are stored in the cell, so a strong pointer to it would form a cycle that keeps
    // the cell alive.
    std::weak_ptr<ZYRFlightHistoryTableViewCell> weakCell = cell;
    auto rowOf = [weak, weakCell]() -> std::optional<int> {
        auto s = weak.lock();
        auto c = weakCell.lock();
        auto t = s ? s->flightHistoryTableView() : nullptr;
        // With the table or the cell gone there is no row, and the tap is dropped.
        if (!t || !c) return std::nullopt;
        const auto found = t->indexPathForCell(c.get());
        return found ? std::optional<int>(found->row) : std::nullopt;
    };
    cell->clickFavouriteBlock = [weak, rowOf] {
        if (const auto row = rowOf())
            if (auto s = weak.lock()) s->clickFavouriteAtRow(*row);
    };
    cell->clickMomentBlock = [weak, rowOf](int index) {
        if (const auto row = rowOf())
            if (auto s = weak.lock()) s->clickMomentAtRow(*row, index);
    };
    return cell;
}

bool ZYRFlightRecordViewController::implementsCommitEditingStyle() const {
    // Below system version 8 the table's own delete button deletes.
    return UIDeviceZYRUIKit::currentVersion() < 8;
}

void ZYRFlightRecordViewController::tableViewCommitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style,
                                                                const ui::IndexPath& ip) {
    if (style == ui::TableViewCellEditingStyle::Delete) deleteFlightRecord(ip);
}

std::vector<ui::TableViewRowAction> ZYRFlightRecordViewController::tableViewEditActionsForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath&) {
    // The counterpart of implementsCommitEditingStyle(): the same version test picks one of two
    // ways to delete, and both end in deleteFlightRecord().
    if (UIDeviceZYRUIKit::currentVersion() < 8) return {};
    std::weak_ptr<ZYRFlightRecordViewController> weak = me();
    auto action = ui::TableViewRowAction::make(
        ui::TableViewRowAction::Style::Default, std::string(kDeleteActionTitleSpaces, ' '),
        [weak](const ui::TableViewRowAction&, const ui::IndexPath& ip) {
            if (auto s = weak.lock()) s->deleteFlightRecord(ip);
        });
    action.backgroundColor = ui::Color::clear();
    // The table makes the action's button after this answer: dress it then.
    std::weak_ptr<ui::TableView> weakTable = std::static_pointer_cast<ui::TableView>(table.self());
    dispatch::asyncMain([weakTable] {
        if (auto t = weakTable.lock())
            for (const auto& button : t->rowActionButtons())
                button->setBackgroundImage(ui::Image::named(kDeleteImage), ui::ControlStateNormal);
    });
    return {action};
}

void ZYRFlightRecordViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    // clickIntoDetailView() stops the indicator on both of its ways out, with a record or without
    // one.
    showIndicator();
    clickIntoDetailView(ip.row);
}

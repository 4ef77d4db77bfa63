/*
 * Edits a user profile through a working copy. The list screen copies the profile it is given and
 * passes the copy to the name, region and gender screens, which write into the profile they hold:
 * name and region when they disappear, the choosers when a row is picked. The list reads the copy
 * again whenever it reappears. Done sends the copy to the account manager and closes without
 * waiting for the answer, while Cancel only closes, so nothing is sent.
 */
#include "community/usercenter/ZYRProfileDetailEditController.h"

#include <algorithm>
#include <cctype>

#include "analytics/Analytics.h"
#include "community/account/ZYRAccountManager.h"
#include "community/usercenter/ZYRProfileViewController.h"
#include "community/usercenter/ZYRUserCenterRules.h"
#include "dispatch/Dispatch.h"
#include "fnd/ThreadCheck.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"

namespace {
// The list's rows show these fields.
constexpr int kEditRows[] = {ZYRProfileKeyUsername, ZYRProfileKeyRegion, ZYRProfileKeyGender};
// The order is fixed: a key's index is the chooser's row and also the gender number stored in the
// profile.
constexpr const char* kGenderKeys[] = {"profile_gender_male", "profile_gender_female", "profile_gender_not_specific"};

// The sizes are compared first because std::equal reads as many characters of b as a has. The
// unsigned char parameters matter, since std::tolower is undefined for negative values. "us"
// equals "US", but not "USA".
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::shared_ptr<ui::TableView> plainTable(const ui::Rect& bounds) {
    auto table = std::make_shared<ui::TableView>(bounds, ui::TableViewStyle::Plain);
    table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    table->registerClass<ui::TableViewCell>(kZYRProfileEditCellIdentifier);
    return table;
}

// A reused cell still carries its last row's accessories; clearing them keeps an old value label
// or check mark from turning up on another row.
std::shared_ptr<ui::TableViewCell> plainCell(ui::TableView& table) {
    auto cell = table.dequeueReusableCell(kZYRProfileEditCellIdentifier);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kZYRProfileEditCellIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    return cell;
}

// A chooser's plain view: its table fills it and both follow their container.
std::shared_ptr<ui::View> chooserView(std::shared_ptr<ui::TableView>& table) {
    auto view = std::make_shared<ui::View>(ui::Screen::main().bounds());
    view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view->setBackgroundColor(ui::Color::white());
    // The parameter refers to the caller's member, so loadView leaves the chooser with both its
    // view and its table set.
    table = plainTable(view->bounds());
    view->addSubview(table);
    return view;
}
}  // namespace

// ---------------------------------------------------------------- the list

void ZYRProfileDetailEditController::registerAsEditingScreens() {
    // Gives the profile screen a function that builds this editor, so that screen needs no
    // knowledge of the class. The profile is set before the caller receives the controller.
    ZYRProfileViewController::setEditControllerMaker([](const std::shared_ptr<const ZYRProfileModel>& profile) {
        auto edit = ZYRViewController::create<ZYRProfileDetailEditController>();
        edit->setUserProfile(profile);
        return std::static_pointer_cast<ui::ViewController>(edit);
    });
}

// Keeps the given profile read-only and makes a separate copy for editing. A second call replaces
// the copy and so discards unsaved edits. With null there is no copy, and the rows show empty
// values.
void ZYRProfileDetailEditController::setUserProfile(const std::shared_ptr<const ZYRProfileModel>& profile) {
    userProfile_ = profile;
    modelCopy_ = profile ? std::make_shared<ZYRProfileModel>(*profile) : nullptr;
    if (auto table = profileEditTable()) table->reloadData();
}

void ZYRProfileDetailEditController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("profileEditTable", profileEditTable_);
}

void ZYRProfileDetailEditController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    auto me = std::static_pointer_cast<ZYRProfileDetailEditController>(self());
    // The controller owns its navigation item and, through it, the buttons; a strong pointer in
    // their actions would keep the controller alive in a cycle.
    std::weak_ptr<ZYRProfileDetailEditController> weak = me;
    auto cancel = ui::BarButtonItem::systemItem(ui::BarButtonSystemItem::Cancel);
    cancel->setAction([weak](ui::BarButtonItem&) {
        if (auto c = weak.lock()) c->backAction();
    });
    auto done = ui::BarButtonItem::systemItem(ui::BarButtonSystemItem::Done);
    done->setAction([weak](ui::BarButtonItem&) {
        if (auto c = weak.lock()) c->saveAction();
    });
    navigationItem()->setLeftBarButtonItem(cancel);
    navigationItem()->setRightBarButtonItem(done);
    if (auto table = profileEditTable()) {
        table->setTableFooterView(std::make_shared<ui::View>());
        table->registerClass<ui::TableViewCell>(kZYRProfileEditCellIdentifier);
        table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me));
        table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
    }
    // Editing starts from a fresh copy once the view has loaded.
    if (auto profile = userProfile()) modelCopy_ = std::make_shared<ZYRProfileModel>(*profile);
    if (auto table = profileEditTable()) table->reloadData();
}

void ZYRProfileDetailEditController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    // Picks up what a pushed screen changed. The name and region screens write in
    // viewWillDisappear, so this depends on the leaving screen being told before this one appears.
    if (auto table = profileEditTable()) table->reloadData();
}

// Three must agree with kEditRows, the clamp in the cell callback and the branches of the
// selection callback; a new row means changing all of them.
int ZYRProfileDetailEditController::tableViewNumberOfRowsInSection(ui::TableView&, int) { return 3; }

std::shared_ptr<ui::TableViewCell> ZYRProfileDetailEditController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath) {
    auto cell = plainCell(table);
    // The row picks a profile field, so row 1 shows the region; a row outside 0 to 2 is drawn as
    // the nearest one.
    const int index = kEditRows[std::clamp(indexPath.row, 0, 2)];
    cell->textLabel()->setText(ZYRProfileModel::getLocalizedName(index));
    cell->textLabel()->setFont(ui::Font::systemFont(17));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    auto value = std::make_shared<ui::Label>();
    value->setFont(ui::Font::systemFont(17));
    value->setTextAlignment(ui::TextAlignment::Right);
    // A missing copy and a field without a value both show as empty text.
    value->setText(modelCopy_ ? modelCopy_->getStringValueByIndex(index).value_or("") : std::string());
    // The label was made without a frame, so it takes its size from the text, after font and text
    // are set.
    value->sizeToFit();
    cell->setAccessoryView(value);
    return cell;
}

void ZYRProfileDetailEditController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    auto* navigation = navigationController();
    if (!navigation) return;
    std::shared_ptr<ui::ViewController> next;
    if (indexPath.row == 0) {
        auto name = ZYRViewController::create<ZYRProfileDetailEditNameController>();
        // The pushed screens get the working copy, not the profile this screen was given, so their
        // changes stay local until Done.
        name->setUserProfile(modelCopy_);
        next = name;
    } else if (indexPath.row == 1) {
        auto region = ZYRViewController::create<ZYRProfileDetailEditRegionController>();
        region->setUserProfile(modelCopy_);
        next = region;
    } else if (indexPath.row == 2) {
        // This chooser builds its own view in loadView and has no outlets, so it is made directly.
        auto gender = std::make_shared<ZYRProfileDetailEditGenderChooseController>();
        gender->setUserProfile(modelCopy_);
        next = gender;
    }
    if (next) navigation->pushViewController(next, true);
}

// Closing without sending is all that Cancel needs, because the edits went into the copy and not
// into the given profile.
void ZYRProfileDetailEditController::backAction() { dismiss(true); }

void ZYRProfileDetailEditController::saveAction() {
    ZYR_ASSERT_MAIN_THREAD();
    const ZYRProfileModel sent = modelCopy_ ? *modelCopy_ : ZYRProfileModel();
    // The callback captures nothing, so it may run after this screen has gone.
    ZYRAccountManager::sharedManager()->vistraneSetUserProfile(
        sent, [](bool success, const std::optional<fnd::Error>&, std::shared_ptr<const ZYRProfileModel>) {
            // Logged before the result is tested, so failed saves count too.
            analytics::logEvent(kZYRProfileSaveEvent);
            if (success) return;
            // The alert is UI work and must run on the main thread, whichever thread the answer
            // comes on. It has no delegate because it only informs.
            dispatch::asyncMain([] {
                auto alert = std::make_shared<ui::AlertView>(
                    ui::localizedString("profile_push_failed_title"), ui::localizedString("profile_push_failed_msg"),
                    std::weak_ptr<ui::AlertViewDelegate>(), ui::localizedString("profile_push_failed_ok"));
                alert->show();
            });
        });
    // Does not wait for the server; a failed save is reported by the alert, which can come up over
    // another screen.
    dismiss(true);
}

// ---------------------------------------------------------------- the name

namespace {
// The row's text starts 15 points in, as the table rows' do.
void insetText(ui::TextField& field) {
    field.setLeftView(std::make_shared<ui::View>(ui::Rect(0, 0, 15, 1)));
    field.setLeftViewMode(ui::TextFieldViewMode::Always);
}
}  // namespace

void ZYRProfileDetailEditNameController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("firstnameField", firstnameField_);
    r.outlet("lastnameField", lastnameField_);
    // The action holds a plain pointer to this controller, so it must not be run once the
    // controller is destroyed.
    r.action("hideKeyboard:", [this](ui::Control&, const ui::Event*) { hideKeyboard(); });
}

// The fields are filled once, at load. This screen pushes no other, so it has nothing to refresh
// on appearing, unlike the region screen.
void ZYRProfileDetailEditNameController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    view()->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    setTitle(ZYRProfileModel::getLocalizedName(ZYRProfileKeyUsername));
    if (auto f = firstnameField()) {
        insetText(*f);
        f->setPlaceholder(ZYRProfileModel::getLocalizedName(ZYRProfileKeyFirstname));
        // First and last name are edited apart, although the list shows them under the one
        // username row.
        f->setText(userProfile_ ? userProfile_->getStringValueByIndex(ZYRProfileKeyFirstname).value_or("") : "");
    }
    if (auto f = lastnameField()) {
        insetText(*f);
        f->setPlaceholder(ZYRProfileModel::getLocalizedName(ZYRProfileKeyLastname));
        f->setText(userProfile_ ? userProfile_->getStringValueByIndex(ZYRProfileKeyLastname).value_or("") : "");
    }
}

// The screen has no save button of its own: leaving it stores the texts as typed. A cleared field
// is stored as an empty string, and without a profile the input is dropped.
void ZYRProfileDetailEditNameController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    if (!userProfile_) return;
    if (auto f = firstnameField()) userProfile_->setObject(fnd::Value(f->text()), ZYRProfileKeyFirstname);
    if (auto f = lastnameField()) userProfile_->setObject(fnd::Value(f->text()), ZYRProfileKeyLastname);
}

// Both fields resign, so there is no need to know which one is being edited.
void ZYRProfileDetailEditNameController::hideKeyboard() {
    if (auto f = firstnameField()) f->resignFirstResponder();
    if (auto f = lastnameField()) f->resignFirstResponder();
}

// ---------------------------------------------------------------- the region

void ZYRProfileDetailEditRegionController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("cityField", cityField_);
    r.outlet("stateField", stateField_);
    r.outlet("countryButton", countryButton_);
    r.action("hideKeyboard:", [this](ui::Control&, const ui::Event*) { hideKeyboard(); });
    r.action("countryButton:", [this](ui::Control&, const ui::Event*) { countryButtonAction(); });
}

void ZYRProfileDetailEditRegionController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    setTitle(ZYRProfileModel::getLocalizedName(ZYRProfileKeyRegion));
    // Either outlet may be missing, hence the test inside the loop.
    for (const auto& f : {cityField(), stateField()})
        if (f) insetText(*f);
    if (auto f = cityField()) f->setPlaceholder(ZYRProfileModel::getLocalizedName(ZYRProfileKeyCity));
    if (auto f = stateField()) f->setPlaceholder(ZYRProfileModel::getLocalizedName(ZYRProfileKeyState));
    // This title stays when there is no profile, because refresh then returns at once.
    if (auto b = countryButton()) b->setTitle(ZYRProfileModel::getLocalizedName(ZYRProfileKeyRegion));
    refresh();
}

// Returning from the country chooser ends here, and the button has to show the country just
// picked.
void ZYRProfileDetailEditRegionController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    refresh();
}

// Overwrites both fields with the profile's values, so typed text must be in the profile before
// this runs; viewWillDisappear sees to that.
void ZYRProfileDetailEditRegionController::refresh() {
    if (!userProfile_) return;
    if (auto f = cityField()) f->setText(userProfile_->getStringValueByIndex(ZYRProfileKeyCity).value_or(""));
    if (auto f = stateField()) f->setText(userProfile_->getStringValueByIndex(ZYRProfileKeyState).value_or(""));
    if (auto b = countryButton()) {
        const auto country = userProfile_->getCountryName().value_or("");
        // With no country name the button shows the field's own name as a prompt.
        b->setTitle(country.empty() ? ZYRProfileModel::getLocalizedName(ZYRProfileKeyRegion) : country);
    }
}

// Runs when the country chooser is pushed as well as on going back. Without it, a city typed just
// before opening the chooser would be replaced by the old one when refresh runs on return.
void ZYRProfileDetailEditRegionController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    if (!userProfile_) return;
    if (auto f = cityField()) userProfile_->setObject(fnd::Value(f->text()), ZYRProfileKeyCity);
    if (auto f = stateField()) userProfile_->setObject(fnd::Value(f->text()), ZYRProfileKeyState);
}

void ZYRProfileDetailEditRegionController::countryButtonAction() {
    auto* navigation = navigationController();
    if (!navigation) return;
    auto chooser = std::make_shared<ZYRProfileDetailEditCountryChooseController>();
    // The chooser stores a country code in this profile, and refresh later reads it back as a
    // name.
    chooser->setUserProfile(userProfile_);
    navigation->pushViewController(chooser, true);
}

void ZYRProfileDetailEditRegionController::hideKeyboard() {
    if (auto f = stateField()) f->resignFirstResponder();
    if (auto f = cityField()) f->resignFirstResponder();
}

// ---------------------------------------------------------------- the country chooser

void ZYRProfileDetailEditCountryChooseController::loadView() { setView(chooserView(countryTable_)); }

void ZYRProfileDetailEditCountryChooseController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    setTitle(usercenter::chooserTitle(ZYRProfileKeyRegion));
    auto me = std::static_pointer_cast<ZYRProfileDetailEditCountryChooseController>(self());
    // loadView has already made the table, so it is used here without a null test.
    countryTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me));
    countryTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
    countryCodeArray_ = ZYRProfileModel::getCountryCodeArray();
    // Read once, at load; the scroll position and the check mark both use this value. It stays
    // unset without a profile.
    userCountryCode_ = userProfile_ ? userProfile_->getStringValueByIndex(ZYRProfileKeyCountrycode) : std::nullopt;
    countryTable_->reloadData();
}

// Finds the user's code ignoring case: with codes "CN", "US" and a user code "us" the result is 1.
// No code and an unknown code both give 0, so the result suits scrolling but cannot tell whether a
// country is set.
int ZYRProfileDetailEditCountryChooseController::rowOfUserCountry() const {
    if (!userCountryCode_) return 0;
    for (std::size_t i = 0; i < countryCodeArray_.size(); ++i)
        if (sameIgnoringCase(countryCodeArray_[i], *userCountryCode_)) return static_cast<int>(i);
    return 0;
}

void ZYRProfileDetailEditCountryChooseController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    // An empty list has not even a row 0 to scroll to.
    if (countryCodeArray_.empty()) return;
    // The rows need their positions before the table can scroll to one. The scroll is not
    // animated, so the list opens at the user's country.
    countryTable_->layoutIfNeeded();
    countryTable_->scrollToRowAtIndexPath({0, rowOfUserCountry()}, ui::TableViewScrollPosition::Top, false);
}

int ZYRProfileDetailEditCountryChooseController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(countryCodeArray_.size());
}

std::shared_ptr<ui::TableViewCell> ZYRProfileDetailEditCountryChooseController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath) {
    auto cell = plainCell(table);
    const auto row = static_cast<std::size_t>(indexPath.row);
    const std::string code = row < countryCodeArray_.size() ? countryCodeArray_[row] : std::string();
    // A code without a localized name is shown as it is.
    cell->textLabel()->setText(ZYRProfileModel::getLocalizedCountryName(code).value_or(code));
    // An out-of-range row has an empty code, so the empty test keeps an empty user code from
    // matching it. The mark is decided row by row, so an unknown code marks nothing.
    const bool mine = userCountryCode_ && !userCountryCode_->empty() && sameIgnoringCase(code, *userCountryCode_);
    cell->setAccessoryType(mine ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    return cell;
}

void ZYRProfileDetailEditCountryChooseController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                                   const ui::IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    // Stores the code, not the name shown. userCountryCode_ is left alone, since the chooser is
    // popped straight after.
    if (userProfile_ && row < countryCodeArray_.size())
        userProfile_->setObject(fnd::Value(countryCodeArray_[row]), ZYRProfileKeyCountrycode);
    table.deselectRowAtIndexPath(indexPath, true);
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

// ---------------------------------------------------------------- the gender chooser

void ZYRProfileDetailEditGenderChooseController::loadView() { setView(chooserView(genderTable_)); }

void ZYRProfileDetailEditGenderChooseController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    setTitle(usercenter::chooserTitle(ZYRProfileKeyGender));
    auto me = std::static_pointer_cast<ZYRProfileDetailEditGenderChooseController>(self());
    // loadView made the table through chooserView, so it exists by now.
    genderTable_->setTableFooterView(std::make_shared<ui::View>());
    genderTable_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(me));
    genderTable_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(me));
    genderTable_->reloadData();
}

// One row for each entry of kGenderKeys.
int ZYRProfileDetailEditGenderChooseController::tableViewNumberOfRowsInSection(ui::TableView&, int) { return 3; }

std::shared_ptr<ui::TableViewCell> ZYRProfileDetailEditGenderChooseController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath) {
    auto cell = plainCell(table);
    const int row = std::clamp(indexPath.row, 0, 2);
    cell->textLabel()->setText(ui::localizedString(kGenderKeys[row]));
    // The row is compared with the stored gender number: 1 checks the female row, and a number
    // outside 0 to 2 checks none.
    const bool mine = userProfile_ && static_cast<int>(userProfile_->getGenderEnum()) == row;
    cell->setAccessoryType(mine ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    return cell;
}

void ZYRProfileDetailEditGenderChooseController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                                  const ui::IndexPath& indexPath) {
    // The row goes in as the gender number, which holds only while the rows keep the order of
    // kGenderKeys. It is stored before the pop, so the list shows it when it reappears.
    if (userProfile_) userProfile_->setGenderEnum(indexPath.row);
    table.deselectRowAtIndexPath(indexPath, true);
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

/*
 * Holds one content controller, works out the size and frame its popover needs, and can swap that
 * controller's view for a date picker or a one-column list. The sex, country and city lists share
 * one path: showList stores the list and a cell identifier, the table callbacks read both, and the
 * identifier later decides which delegate call carries the chosen text. Date picker and table
 * exclude each other, so showing one clears the other. Choices leave through a weakly held
 * delegate, and nothing here closes the popover afterwards.
 */
#include "community/usercenter/ZYRPopoverController.h"

#include "fnd/DateFormatter.h"
#include "fnd/Format.h"
#include "ui/DatePicker.h"
#include "ui/Label.h"
#include "ui/ShareSheet.h"
#include "ui/TableViewCell.h"
#include "ui/ViewController.h"

// These strings are both the row texts and the values the delegate receives, so changing one
// changes what is reported.
ZYRPopoverController::ZYRPopoverController(std::shared_ptr<ui::ViewController> contentViewController)
    : content_(std::move(contentViewController)),
      sexArray_{"Male", "Female"},
      countryArray_{"USA", "UK", "China", "Australia", "Canada", "Korea", "India"},
      cityArray_{"New York", "Beijing", "San Francisco", "London", "Seattle"} {}

void ZYRPopoverController::setContentViewController(std::shared_ptr<ui::ViewController> controller) {
    content_ = std::move(controller);
}

// Both sides must be positive for the preferred size to count: 200 x 0 falls back to the share
// sheet's size as a whole, not side by side.
ui::Size ZYRPopoverController::popoverContentSize() const {
    const ui::Size preferred = content_ ? content_->preferredContentSize() : ui::Size{};
    if (preferred.width > 0 && preferred.height > 0) return preferred;
    return ui::ShareSheet::kPopoverSize;
}

// Measures the content at the moment of the call, so ask for the frame after the show call that
// sets the picker and its size.
ui::Rect ZYRPopoverController::popoverFrameFromRect(const ui::Rect& source, const ui::Rect& bounds,
                                                    unsigned permittedArrowDirections, unsigned* direction) const {
    return ui::ShareSheet::popoverFrame(source, popoverContentSize(), bounds, permittedArrowDirections, direction);
}

void ZYRPopoverController::showDatePickerWithContentViewController(const std::shared_ptr<ui::ViewController>& controller) {
    // A null controller leaves the earlier content and picker as they were.
    if (!controller) return;
    auto picker = std::make_shared<ui::DatePicker>(ui::Rect{0, 0, kDatePickerSize.width, kDatePickerSize.height});
    picker->setDatePickerMode(ui::DatePickerMode::Date);
    picker->setDate(fnd::Date::now());
    // shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns this object.
    picker->addTarget(shared_from_this(), &ZYRPopoverController::updateDateString, ui::ControlEventValueChanged);
    datePicker_ = picker;
    tableView_.reset();
    controller->setView(picker);
    controller->setPreferredContentSize(kDatePickerSize);
    setContentViewController(controller);
}

void ZYRPopoverController::showSexWithContentViewController(const std::shared_ptr<ui::ViewController>& controller) {
    showList(controller, sexArray_, kZYRSexPickerCellIdentifier, kSexPickerSize);
}

void ZYRPopoverController::showCountryWithContentViewController(const std::shared_ptr<ui::ViewController>& controller) {
    showList(controller, countryArray_, kZYRCountryPickerCellIdentifier, kListPickerSize);
}

void ZYRPopoverController::showCityWithContentViewController(const std::shared_ptr<ui::ViewController>& controller) {
    showList(controller, cityArray_, kZYRCityPickerCellIdentifier, kListPickerSize);
}

void ZYRPopoverController::showList(const std::shared_ptr<ui::ViewController>& controller,
                                    const std::vector<std::string>& list, const char* identifier, ui::Size size) {
    if (!controller) return;
    const ui::Rect frame{0, 0, size.width, size.height};
    auto container = std::make_shared<ui::View>(frame);
    container->setBackgroundColor(ui::Color::black());
    // The table callbacks read the list and the identifier from these members, so both are set
    // before the table is connected and loaded.
    currentDataSourceArray_ = list;
    currentCellIdentifier_ = identifier;
    auto table = std::make_shared<ui::TableView>(frame, ui::TableViewStyle::Plain);
    table->setBackgroundColor(ui::Color::white());
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(shared_from_this()));
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(shared_from_this()));
    // Must be the identifier that the cell callback dequeues with.
    table->registerClass<ui::TableViewCell>(identifier);
    container->addSubview(table);
    table->reloadData();
    tableView_ = table;
    datePicker_.reset();
    controller->setView(container);
    controller->setPreferredContentSize(size);
    setContentViewController(controller);
}

int ZYRPopoverController::tableViewNumberOfRowsInSection(ui::TableView&, int /*section*/) {
    return static_cast<int>(currentDataSourceArray_.size());
}

std::shared_ptr<ui::TableViewCell> ZYRPopoverController::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                                       const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell(currentCellIdentifier_);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, currentCellIdentifier_);
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A negative row turns into a huge size_t, so this one test catches both ends and gives an
    // empty text.
    cell->textLabel()->setText(row < currentDataSourceArray_.size() ? currentDataSourceArray_[row] : std::string());
    cell->textLabel()->setTextColor(ui::Color::black());
    return cell;
}

// Reports the text read back from the cell, not the list entry. The choice is dropped when there
// is no cell or no delegate. The identifier is compared by content, since one side is a
// std::string.
void ZYRPopoverController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const auto cell = tableView.cellForRowAtIndexPath(indexPath);
    const auto delegate = customDelegate();
    if (!cell || !delegate) return;
    const std::string text = cell->textLabel()->text();
    if (currentCellIdentifier_ == kZYRSexPickerCellIdentifier) delegate->zyrPopoverControllerUpdateSexString(*this, text);
    else if (currentCellIdentifier_ == kZYRCountryPickerCellIdentifier)
        delegate->zyrPopoverControllerUpdateCountryString(*this, text);
    else if (currentCellIdentifier_ == kZYRCityPickerCellIdentifier)
        delegate->zyrPopoverControllerUpdateCityString(*this, text);
}

// No zero padding: 5, 3, 2024 gives "5/3/2024".
std::string ZYRPopoverController::dateString(int day, int month, int year) {
    return fnd::format("%d/%d/%d", day, month, year);
}

void ZYRPopoverController::updateDateString(ui::Control& sender) {
    // The action arrives with a plain control; any sender that is not a date picker is ignored.
    const auto* picker = dynamic_cast<const ui::DatePicker*>(&sender);
    const auto delegate = customDelegate();
    if (!picker || !delegate) return;
    const fnd::DateComponents parts = fnd::localComponents(picker->date());
    delegate->zyrPopoverControllerUpdateDateString(*this, dateString(parts.day, parts.month, parts.year));
}

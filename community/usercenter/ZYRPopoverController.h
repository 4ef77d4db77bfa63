#pragma once
// The app's popover: a content controller shown beside a rectangle (the
// caller presents and dismisses it), which can also turn its content into
// one of four small pickers (a date, a sex, a country, a city) and report
// the value chosen to its delegate. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "ui/Geometry.h"
#include "ui/TableView.h"

namespace ui {
class Control;
class DatePicker;
class ViewController;
}  // namespace ui

class ZYRPopoverController;

// Every operation optional (the defaults do nothing).
class ZYRPopoverControllerDelegate {
public:
    virtual ~ZYRPopoverControllerDelegate() = default;
    virtual void zyrPopoverControllerUpdateDateString(ZYRPopoverController&, const std::string&) {}
    virtual void zyrPopoverControllerUpdateSexString(ZYRPopoverController&, const std::string&) {}
    virtual void zyrPopoverControllerUpdateCountryString(ZYRPopoverController&, const std::string&) {}
    virtual void zyrPopoverControllerUpdateCityString(ZYRPopoverController&, const std::string&) {}
};

inline constexpr const char* kZYRSexPickerCellIdentifier = "sexPickerCell";
inline constexpr const char* kZYRCountryPickerCellIdentifier = "countryPickerCell";
inline constexpr const char* kZYRCityPickerCellIdentifier = "cityPickerCell";

class ZYRPopoverController : public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public std::enable_shared_from_this<ZYRPopoverController> {
public:
    static constexpr ui::Size kDatePickerSize{100, 100};
    static constexpr ui::Size kSexPickerSize{100, 80};
    static constexpr ui::Size kListPickerSize{200, 200};

    // The current list starts empty; the fixed lists are set. Make it shared
    // (the pickers' table and actions hold it weakly).
    explicit ZYRPopoverController(std::shared_ptr<ui::ViewController> contentViewController);

    const std::shared_ptr<ui::ViewController>& contentViewController() const { return content_; }
    void setContentViewController(std::shared_ptr<ui::ViewController> controller);
    // The content's preferred size, else the system's popover size.
    ui::Size popoverContentSize() const;
    // Where the popover goes beside `source` (window points) within `bounds`,
    // for the first of the permitted arrow directions that fits; `direction`
    // receives the one taken.
    ui::Rect popoverFrameFromRect(const ui::Rect& source, const ui::Rect& bounds, unsigned permittedArrowDirections,
                                  unsigned* direction = nullptr) const;

    std::shared_ptr<ZYRPopoverControllerDelegate> customDelegate() const { return customDelegate_.lock(); }
    void setCustomDelegate(std::weak_ptr<ZYRPopoverControllerDelegate> delegate) { customDelegate_ = std::move(delegate); }

    // Each makes `controller` the content, showing that picker.
    void showDatePickerWithContentViewController(const std::shared_ptr<ui::ViewController>& controller);
    void showSexWithContentViewController(const std::shared_ptr<ui::ViewController>& controller);
    void showCountryWithContentViewController(const std::shared_ptr<ui::ViewController>& controller);
    void showCityWithContentViewController(const std::shared_ptr<ui::ViewController>& controller);

    // The date picker's value-changed action: "day/month/year".
    void updateDateString(ui::Control& sender);
    // "%d/%d/%d" of day, month and year.
    static std::string dateString(int day, int month, int year);

    const std::vector<std::string>& sexArray() const { return sexArray_; }
    const std::vector<std::string>& countryArray() const { return countryArray_; }
    const std::vector<std::string>& cityArray() const { return cityArray_; }
    const std::vector<std::string>& currentDataSourceArray() const { return currentDataSourceArray_; }
    const std::string& currentCellIdentifier() const { return currentCellIdentifier_; }
    // The list picker's table on show (null for the date picker or none).
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::DatePicker>& datePicker() const { return datePicker_; }

    // ---- Table
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    void showList(const std::shared_ptr<ui::ViewController>& controller, const std::vector<std::string>& list,
                  const char* identifier, ui::Size size);

    std::shared_ptr<ui::ViewController> content_;
    std::weak_ptr<ZYRPopoverControllerDelegate> customDelegate_;
    const std::vector<std::string> sexArray_, countryArray_, cityArray_;
    std::vector<std::string> currentDataSourceArray_;
    std::string currentCellIdentifier_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::DatePicker> datePicker_;
};

/*
 * Shows and edits one parameter, the fixed go-home altitude, above a footer with a picture and a
 * text. Values arrive through a subscription that stores them in goHomeAltitude_ and reloads the
 * table, and the row formats its text from that field. A confirmed entry goes out as a write,
 * whose completion stores the value reported back and reloads too. The parameter is fetched at
 * setup and again when the flight controller connects.
 */
#include "aircraft/flightcontroller/ZYRMCFailsafeSettingView.h"

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/flightcontroller/ZYRMCSettingPages.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYROsdTopBarSelectInputCell.h"
#include "fnd/Format.h"
#include "fnd/ThreadCheck.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Strings.h"

namespace {

constexpr const char* kAltitudeParam = kParam_MC_g_config_go_home_fixed_go_home_altitude_0;
constexpr const char* kFailsafeImage = "osd_mc_failsafe_method_image.png";
constexpr double kMargin = 21, kImageTop = 10, kPhoneImageScale = 0.6;
constexpr double kPadFooterHeight = 140, kPhoneFooterHeight = 100;

// Returns 0 while the parameter is not known, so the range is then 0 to 0 and the hint reads
// "(0-0M)".
int limitOf(bool maximum) {
    auto v = ZYRDataManager::paramValueByName(kAltitudeParam);
    if (!v) return 0;
    return static_cast<int>((maximum ? v->maxValue() : v->minValue()).toInt());
}

// The picture of what the aircraft does without its link, and its text.
std::shared_ptr<ui::View> failsafeFooter(ui::TableView& table) {
    const double width = table.frame().width();
    auto view = std::make_shared<ui::View>(ui::Rect(0, 0, width, kPadFooterHeight));
    view->setBackgroundColor(ui::Color::clear());
    auto image = ui::Image::named(kFailsafeImage);
    // Without the image the size is zero, and the text then starts right at the left margin.
    ui::Size size = image ? image->size() : ui::Size(0, 0);
    if (!ZYRMCPages::isPad()) size = ui::Size(size.width * kPhoneImageScale, size.height * kPhoneImageScale);
    auto picture = std::make_shared<ZYRImageView>(ui::Rect(kMargin, kImageTop, size.width, size.height));
    picture->setImage(image);
    view->addSubview(picture);
    // The text takes the width the picture leaves, less a margin on the right. In a table 500 wide
    // with a picture 200 wide, left is 221 and the label gets 500 - 21 - 221 = 258.
    const double left = kMargin + size.width;
    auto label = ZYRMCPages::footerLabel(ui::Rect(left, kImageTop, width - kMargin - left, size.height),
                                         "mc_failsafe_methods_intro");
    label->sizeToFit();
    view->addSubview(label);
    return view;
}

}  // namespace

// Only the table style is chosen here; the rest needs a shared_ptr to the page and waits for
// setDefaults.
ZYRMCFailsafeSettingView::ZYRMCFailsafeSettingView() : ZYRTableView(ui::TableViewStyle::Grouped) {}

// The page must be owned by a shared_ptr before setDefaults runs, or setDefaults returns without
// setting anything up.
std::shared_ptr<ZYRMCFailsafeSettingView> ZYRMCFailsafeSettingView::create() {
    auto page = std::make_shared<ZYRMCFailsafeSettingView>();
    page->setDefaults();
    return page;
}

void ZYRMCFailsafeSettingView::setDefaults() {
    ZYR_ASSERT_MAIN_THREAD();
    auto self = std::dynamic_pointer_cast<ZYRMCFailsafeSettingView>(weak_from_this().lock());
    if (!self) return;
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    ZYRSettingsTableStyle style;
    style.rowHeight = defaultTableCellHeight();
    style.fallbackCell = kZYROsdTopBarSelectInputCell;
    attachSettingsTable(self, self, {section()}, style);
    // Comes after the table is attached, because arriving values reload it.
    bindData();
    std::weak_ptr<ZYRMCFailsafeSettingView> weak = self;
    connectionObserver_ = ZYRMCPages::observeFlightControllerConnection([weak](bool connected) {
        if (auto page = weak.lock()) page->receiveDeviceConnection(connected);
    });
    setBackgroundColor(ui::Color::clear());
}

// ---- The row: the go-home altitude, with the picture and text below it

ZYRSettingsSection ZYRMCFailsafeSettingView::section() {
    ZYRSettingsField field;
    // Both limits are looked up when asked for, not when the row is built, so limits that become
    // known later still apply. With limits 20 and 500 the hint below reads "(20-500M)".
    field.range = [] { return std::pair<double, double>(limitOf(false), limitOf(true)); };
    field.intro = [] { return fnd::format("(%d-%dM)", limitOf(false), limitOf(true)); };
    field.inputType = static_cast<int>(ZYRTextFieldInputInt);
    field.enable = true;
    auto altitude = ZYRSettingsRow::selectInput(
        "mc_failsafe_alt_gohome", std::move(field), [this] { return fnd::format("%d", goHomeAltitude_); },
        [this](const std::string& text) { writeAltitude(text); });
    auto s = ZYRSettingsSection::of({std::move(altitude)}).withHeader(ZYRSettingsSectionEdge::fixed(0));
    // A function because the height depends on the device: 140 on a pad, 100 on a phone.
    s.footer.height = [] { return ZYRMCPages::isPad() ? kPadFooterHeight : kPhoneFooterHeight; };
    s.footer.view = failsafeFooter;
    return s;
}

void ZYRMCFailsafeSettingView::bindData() {
    // The callback uses this, so the subscription is kept in a member and goes away with the page.
    altitudeRefresh_ =
        ZYRDataManager::autoRefreshByName(kAltitudeParam, [this](const ZYRDataManager::ValuePtr& v, ParamState s) {
            // A missing value, state 0 or a value not yet initialised leaves the last known
            // altitude on show.
            if (!v || s == 0 || !v->isInit()) return;
            goHomeAltitude_ = static_cast<unsigned>(v->numberValue().toUInt());
            reloadData();
        });
    // Passes no callback of its own: the fetched value reaches the row through the subscription
    // above.
    ZYRDataManager::fetchByName(kAltitudeParam);
}

void ZYRMCFailsafeSettingView::receiveDeviceConnection(bool connected) {
    // On a disconnect nothing is cleared; the last altitude stays visible until the next value
    // arrives.
    if (connected) ZYRDataManager::fetchByName(kAltitudeParam);
}

// One completion serves both outcomes. If the pilot enters 60 and the flight controller keeps 50,
// the value handed back is 50 and the row returns to 50.
void ZYRMCFailsafeSettingView::writeAltitude(const std::string& text) {
    ZYR_ASSERT_MAIN_THREAD();
    ZYRDataManager::writeByName(kAltitudeParam, fnd::Value(fnd::intValue(text)), paramTarget_,
                                [this](const ZYRDataManager::ValuePtr& v, ParamState) {
                                    analytics::logEvent(
                                        "FPV_MCSettings_AdvancedSettings_AdvancedFailsafeSettings_TextField_"
                                        "ReturnToHomeAltitude");
                                    // The value the flight controller kept, taken or not.
                                    if (v) goHomeAltitude_ = static_cast<unsigned>(v->numberValue().toUInt());
                                    // Reloads even without a value, so the typed text gives way to
                                    // goHomeAltitude_.
                                    reloadData();
                                });
}

#include "aircraft/flightcontroller/ZYRMCFailsafeSettingView.h"

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/flightcontroller/ZYRMCSettingPages.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYROsdTopBarCells.h"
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

int limitOf(bool maximum) {
    auto v = ZYRDataManager::paramValueByName(kAltitudeParam);
    if (!v) return 0;
    return static_cast<int>((maximum ? v->maxValue() : v->minValue()).toInt());
}

}  // namespace

ZYRMCFailsafeSettingView::ZYRMCFailsafeSettingView() : ZYRTableView(ui::TableViewStyle::Grouped) {}

ZYRMCFailsafeSettingView::~ZYRMCFailsafeSettingView() { ZYRDataManager::stopAutoRefreshForTarget(paramTarget_.get()); }

std::shared_ptr<ZYRMCFailsafeSettingView> ZYRMCFailsafeSettingView::create() {
    auto page = std::make_shared<ZYRMCFailsafeSettingView>();
    page->setDefaults();
    return page;
}

void ZYRMCFailsafeSettingView::setDefaults() {
    ZYR_ASSERT_MAIN_THREAD();
    auto self = std::dynamic_pointer_cast<ZYRMCFailsafeSettingView>(weak_from_this().lock());
    if (!self) return;
    setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    ZYRRegisterOsdTopBarCellClasses();
    ZYRTableKit::registerZYRCellClass(*this, kZYROsdTopBarSelectInputCell);
    reloadData();
    bindData();
    std::weak_ptr<ZYRMCFailsafeSettingView> weak = self;
    connectionObserver_ = ZYRMCPages::observeFlightControllerConnection([weak](bool connected) {
        if (auto page = weak.lock()) page->receiveDeviceConnection(connected);
    });
    setBackgroundColor(ui::Color::clear());
}

void ZYRMCFailsafeSettingView::bindData() {
    ZYRDataManager::autoRefreshByName(kAltitudeParam, paramTarget_, [this](const ZYRDataManager::ValuePtr& v, ParamState s) {
        if (!v || s == 0 || !v->isInit()) return;
        goHomeAltitude_ = static_cast<unsigned>(v->numberValue().toUInt());
        reloadData();
    });
    ZYRDataManager::readByName(kAltitudeParam, paramTarget_, nullptr);
}

void ZYRMCFailsafeSettingView::receiveDeviceConnection(bool connected) {
    if (connected) ZYRDataManager::readByName(kAltitudeParam, paramTarget_, nullptr);
}

void ZYRMCFailsafeSettingView::writeAltitude(const std::string& text) {
    ZYR_ASSERT_MAIN_THREAD();
    ZYRDataManager::writeByName(kAltitudeParam, fnd::Value(fnd::intValue(text)), paramTarget_,
                                [this](const ZYRDataManager::ValuePtr& v, ParamState) {
                                    analytics::logEvent(
                                        "FPV_MCSettings_AdvancedSettings_AdvancedFailsafeSettings_TextField_"
                                        "ReturnToHomeAltitude");
                                    // The value the flight controller kept, taken or not.
                                    if (v) goHomeAltitude_ = static_cast<unsigned>(v->numberValue().toUInt());
                                    reloadData();
                                });
}

// ---- Table

int ZYRMCFailsafeSettingView::numberOfSectionsInTableView(ui::TableView&) { return 1; }

int ZYRMCFailsafeSettingView::tableViewNumberOfRowsInSection(ui::TableView&, int) { return 1; }

double ZYRMCFailsafeSettingView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return defaultTableCellHeight();
}

double ZYRMCFailsafeSettingView::tableViewHeightForHeaderInSection(ui::TableView&, int) { return 0; }

double ZYRMCFailsafeSettingView::tableViewHeightForFooterInSection(ui::TableView&, int section) {
    if (section != 0) return defaultTableFooterHeight();
    return ZYRMCPages::isPad() ? kPadFooterHeight : kPhoneFooterHeight;
}

std::shared_ptr<ui::View> ZYRMCFailsafeSettingView::tableViewViewForHeaderInSection(ui::TableView&, int) {
    return nullptr;
}

std::shared_ptr<ui::View> ZYRMCFailsafeSettingView::tableViewViewForFooterInSection(ui::TableView& table, int section) {
    if (section != 0) return nullptr;
    const double width = table.frame().width();
    auto view = std::make_shared<ui::View>(ui::Rect(0, 0, width, kPadFooterHeight));
    view->setBackgroundColor(ui::Color::clear());
    auto image = ui::Image::named(kFailsafeImage);
    ui::Size size = image ? image->size() : ui::Size(0, 0);
    if (!ZYRMCPages::isPad()) size = ui::Size(size.width * kPhoneImageScale, size.height * kPhoneImageScale);
    auto picture = std::make_shared<ZYRImageView>(ui::Rect(kMargin, kImageTop, size.width, size.height));
    picture->setImage(image);
    view->addSubview(picture);
    const double left = kMargin + size.width;
    auto label = ZYRMCPages::footerLabel(ui::Rect(left, kImageTop, width - kMargin - left, size.height),
                                         "mc_failsafe_methods_intro");
    label->sizeToFit();
    view->addSubview(label);
    return view;
}

void ZYRMCFailsafeSettingView::tableViewWillDisplayCell(ui::TableView& table, ui::TableViewCell& cell,
                                                        const ui::IndexPath& ip) {
    ZYRTableKit::roundedTableView(table, cell, ip, ui::Color(0, 0, 0, 0.5));
}

std::shared_ptr<ui::TableViewCell> ZYRMCFailsafeSettingView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                          const ui::IndexPath& ip) {
    auto cell =
        std::dynamic_pointer_cast<ZYROsdTopBarSelectInputCell>(table.dequeueReusableCell(kZYROsdTopBarSelectInputCell));
    if (!cell || ip.section != 0) return table.dequeueReusableCell(kZYROsdTopBarSelectInputCell, ip);
    const int min = limitOf(false), max = limitOf(true);
    if (auto intro = cell->inputIntroLabel()) intro->setText(fnd::format("(%d-%dM)", min, max));
    if (auto first = cell->firstLabel()) first->setText(ui::localizedString("mc_failsafe_alt_gohome"));
    if (auto field = cell->inputField()) {
        field->setEnabled(true);
        field->setInputType(ZYRTextFieldInputInt);
        field->setMinInputNum(min);
        field->setMaxInputNum(max);
        field->setText(fnd::format("%d", goHomeAltitude_));
    }
    std::weak_ptr<ZYRMCFailsafeSettingView> weak =
        std::dynamic_pointer_cast<ZYRMCFailsafeSettingView>(weak_from_this().lock());
    cell->setInputString([weak](const std::string& text) {
        if (auto page = weak.lock()) page->writeAltitude(text);
    });
    return cell;
}

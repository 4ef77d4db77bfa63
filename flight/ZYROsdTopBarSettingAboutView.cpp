#include "flight/ZYROsdTopBarSettingAboutView.h"

#include "community/ZYRMailController.h"
#include "protocol/product/ZYRMainModelManager.h"

ZYROsdTopBarSettingAboutView::ZYROsdTopBarSettingAboutView() = default;
ZYROsdTopBarSettingAboutView::ZYROsdTopBarSettingAboutView(const ui::Rect& frame) : ZYRView(frame) {}
ZYROsdTopBarSettingAboutView::~ZYROsdTopBarSettingAboutView() = default;

void ZYROsdTopBarSettingAboutView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("settingTableView", settingTableView_);
    r.action("backButtonAction", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
}

void ZYROsdTopBarSettingAboutView::awakeFromLayout() {
    ZYRView::awakeFromLayout();
    setupCustomUI();
}

void ZYROsdTopBarSettingAboutView::setupCustomUI() {}
void ZYROsdTopBarSettingAboutView::loadSenderTypeDictiory() {}
void ZYROsdTopBarSettingAboutView::updateDataSourceForTableView() {}
void ZYROsdTopBarSettingAboutView::sendEmail() {}
void ZYROsdTopBarSettingAboutView::backButtonAction() {}

int ZYROsdTopBarSettingAboutView::numberOfSectionsInTableView(ui::TableView&) { return 2; }
int ZYROsdTopBarSettingAboutView::tableViewNumberOfRowsInSection(ui::TableView&, int) { return 0; }
std::shared_ptr<ui::TableViewCell> ZYROsdTopBarSettingAboutView::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                                                const ui::IndexPath&) {
    return std::make_shared<ui::TableViewCell>();
}
double ZYROsdTopBarSettingAboutView::tableViewHeightForHeaderInSection(ui::TableView&, int) { return 0; }
double ZYROsdTopBarSettingAboutView::tableViewHeightForFooterInSection(ui::TableView&, int) { return 0; }
std::shared_ptr<ui::View> ZYROsdTopBarSettingAboutView::tableViewViewForHeaderInSection(ui::TableView&, int) {
    return nullptr;
}
void ZYROsdTopBarSettingAboutView::tableViewWillDisplayCell(ui::TableView&, ui::TableViewCell&, const ui::IndexPath&) {}
void ZYROsdTopBarSettingAboutView::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {}

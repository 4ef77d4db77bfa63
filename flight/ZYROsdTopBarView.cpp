#include "flight/ZYROsdTopBarView.h"

ZYROsdTopBarViewDelegate::~ZYROsdTopBarViewDelegate() = default;

ZYROsdTopBarView::ZYROsdTopBarView() = default;
ZYROsdTopBarView::~ZYROsdTopBarView() = default;
void ZYROsdTopBarView::registerOutlets(ui::OutletRegistry&) {}
void ZYROsdTopBarView::viewDidInit() {}
void ZYROsdTopBarView::awakeFromNib() {}
void ZYROsdTopBarView::updateDataWithZYROsdStructObject(const ZYROsdStruct&) {}
void ZYROsdTopBarView::updateDataWithZYRCameraPushStatusInfoStructObject(const ZYRCameraPushStatusInfoStruct&) {}
void ZYROsdTopBarView::updateISO(const std::string&, const std::string&, const std::string&) {}
void ZYROsdTopBarView::changeRemoteControlParam(unsigned) {}
void ZYROsdTopBarView::highlightCameraParam() {}
void ZYROsdTopBarView::setIsAELock(bool on) { isAELock_ = on; }
void ZYROsdTopBarView::setIsShowAELock(bool show) { isShowAELock_ = show; }
void ZYROsdTopBarView::setWarningType(int bits) { warningType_ = bits; }
void ZYROsdTopBarView::updateIOCState(unsigned) {}
void ZYROsdTopBarView::resetMCLabel() {}
void ZYROsdTopBarView::resetCameraLabel() {}
void ZYROsdTopBarView::resetRCLabel() {}
void ZYROsdTopBarView::resetBatterLabel() {}
void ZYROsdTopBarView::switchMasterSlaveState(int) {}
void ZYROsdTopBarView::switchRCType(int) {}
void ZYROsdTopBarView::updateOsdWarningWithText(const std::optional<std::string>&, const std::optional<std::string>&,
                                                uint32_t, bool) {}
void ZYROsdTopBarView::backButtonAction() {}
void ZYROsdTopBarView::iocButtonAction() {}
void ZYROsdTopBarView::mcButtonAction() {}
void ZYROsdTopBarView::rcSignalButtonAction() {}
void ZYROsdTopBarView::radioSignalButtonAction() {}
void ZYROsdTopBarView::showBatteryInfoButton() {}
void ZYROsdTopBarView::settingButtonAction() {}
void ZYROsdTopBarView::testButtonAction() {}
void ZYROsdTopBarView::showCheckListButtonAction() {}
void ZYROsdTopBarView::aeLockAction() {}
void ZYROsdTopBarView::backButtonDown() {}
void ZYROsdTopBarView::backButtonUp() {}
void ZYROsdTopBarView::selectViewChange() {}
void ZYROsdTopBarView::showBatteryInfo() {}
std::shared_ptr<ui::View> ZYROsdTopBarView::hitTest(ui::Point p, const ui::Event* e) { return ZYRView::hitTest(p, e); }
bool ZYROsdTopBarView::lastIOCShown() { return false; }
int ZYROsdTopBarView::blinkToggle() { return 0; }
void ZYROsdTopBarView::resetSharedState() {}
unsigned ZYROsdTopBarView::gpsLevel(unsigned, bool, int) { return 0; }
void ZYROsdTopBarView::setupCustomUI() {}
void ZYROsdTopBarView::buttonAction(unsigned, const char*) {}
void ZYROsdTopBarView::startBlink() {}

#include "camera/advanced/ZYRCameraAdvancedMoreExtraWhiteBalanceView.h"

ZYRCameraAdvancedMoreExtraWhiteBalanceView::~ZYRCameraAdvancedMoreExtraWhiteBalanceView() = default;
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::registerOutlets(ui::OutletRegistry& r) { ZYRCameraAdvancedMoreExtraView::registerOutlets(r); }
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::willMoveToWindow(ui::Window*) {}
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::initCustomView() {}
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::updateHighlighted() {}
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::buttonTouched(ZYRCameraAdvancedMoreExtraViewCell&) {}
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::setWhiteBalanceValue(std::uint8_t) {}
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::setIsInCustom(bool) {}
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::updateValueLabel() {}
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::backAction() {}
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::valueDown() {}
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::valueUp() {}
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::valueChange() {}
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::stopTimer() {}
std::uint8_t ZYRCameraAdvancedMoreExtraWhiteBalanceView::sliderValue() const { return 0; }
void ZYRCameraAdvancedMoreExtraWhiteBalanceView::sendValue(std::uint8_t) {}

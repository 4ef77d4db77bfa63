#include "camera/advanced/ZYRCameraAdvancedMoreExtraPhotoStyleView.h"

void ZYRCameraAdvancedMoreExtraPhotoStyleView::registerOutlets(ui::OutletRegistry& r) { ZYRCameraAdvancedMoreExtraView::registerOutlets(r); }
void ZYRCameraAdvancedMoreExtraPhotoStyleView::initCustomView() {}
void ZYRCameraAdvancedMoreExtraPhotoStyleView::buttonTouched(ZYRCameraAdvancedMoreExtraViewCell&) {}
void ZYRCameraAdvancedMoreExtraPhotoStyleView::setSharpness(int) {}
void ZYRCameraAdvancedMoreExtraPhotoStyleView::setContrast(int) {}
void ZYRCameraAdvancedMoreExtraPhotoStyleView::setSaturation(int) {}
void ZYRCameraAdvancedMoreExtraPhotoStyleView::setIsInCustom(bool) {}
void ZYRCameraAdvancedMoreExtraPhotoStyleView::backAction() {}
void ZYRCameraAdvancedMoreExtraPhotoStyleView::addActionFromIncreaseReduceView(ZYRIncreaseReduceView&) {}
void ZYRCameraAdvancedMoreExtraPhotoStyleView::subActionFromIncreaseReduceView(ZYRIncreaseReduceView&) {}
void ZYRCameraAdvancedMoreExtraPhotoStyleView::resetActionFromIncreaseReduceView(ZYRIncreaseReduceView&) {}
void ZYRCameraAdvancedMoreExtraPhotoStyleView::step(ZYRIncreaseReduceView&, int, bool) {}

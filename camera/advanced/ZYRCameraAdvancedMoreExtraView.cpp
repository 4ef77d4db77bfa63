#include "camera/advanced/ZYRCameraAdvancedMoreExtraView.h"

void ZYRCameraAdvancedMoreExtraView::registerOutlets(ui::OutletRegistry& r) { ZYRView::registerOutlets(r); }
void ZYRCameraAdvancedMoreExtraView::setSettingObject(const ZYRCameraSettingObjectPtr& object) { settingObject_ = object; }
void ZYRCameraAdvancedMoreExtraView::initView() {}
void ZYRCameraAdvancedMoreExtraView::refreshCells() {}
void ZYRCameraAdvancedMoreExtraView::updateHighlighted() {}
void ZYRCameraAdvancedMoreExtraView::buttonTouched(ZYRCameraAdvancedMoreExtraViewCell&) {}
void ZYRCameraAdvancedMoreExtraView::rebuildCells() {}
void ZYRCameraAdvancedMoreExtraView::addLine(const ui::Rect&, const ui::Color&) {}
void ZYRCameraAdvancedMoreExtraView::applyGridHeight(float, float) {}
int ZYRCameraAdvancedMoreExtraView::indexOfCell(const ZYRCameraAdvancedMoreExtraViewCell&) const { return -1; }
void ZYRCameraAdvancedMoreExtraView::askOwner(int) {}

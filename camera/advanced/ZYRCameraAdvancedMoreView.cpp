#include "camera/advanced/ZYRCameraAdvancedMoreView.h"

void ZYRCameraMoreRows::registerOutlets(ui::OutletRegistry&) {}
void ZYRCameraMoreRows::sortBySubviewOrder() {}
void ZYRCameraMoreRows::setTitles(const std::vector<ZYRCameraSettingObjectPtr>&) {}
void ZYRCameraMoreRows::updateIcons() {}
bool ZYRCameraMoreRows::select(unsigned) { return false; }
int ZYRCameraMoreRows::rowOfButton(const ui::Control&) const { return -1; }

void ZYRCameraAdvancedMoreView::registerOutlets(ui::OutletRegistry& r) { ZYRView::registerOutlets(r); }
void ZYRCameraAdvancedMoreView::viewDidInit() {}
void ZYRCameraAdvancedMoreView::setObjectArray(std::vector<ZYRCameraSettingObjectPtr>) {}
void ZYRCameraAdvancedMoreView::setTitlesWithCameraSettingObjectArray(const std::vector<ZYRCameraSettingObjectPtr>&) {}
void ZYRCameraAdvancedMoreView::updateUI() {}
void ZYRCameraAdvancedMoreView::setSelectedIndex(unsigned) {}
void ZYRCameraAdvancedMoreView::pressButton(ui::Control&) {}
void ZYRCameraAdvancedMoreView::pullDownAction() {}

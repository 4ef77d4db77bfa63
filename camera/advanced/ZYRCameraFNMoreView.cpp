#include "camera/advanced/ZYRCameraFNMoreView.h"

void ZYRCameraFNMoreView::registerOutlets(ui::OutletRegistry& r) { ZYRView::registerOutlets(r); }
void ZYRCameraFNMoreView::viewDidInit() {}
void ZYRCameraFNMoreView::setObjectArray(std::vector<ZYRCameraSettingObjectPtr>) {}
void ZYRCameraFNMoreView::setTitlesWithCameraSettingObjectArray(const std::vector<ZYRCameraSettingObjectPtr>&) {}
void ZYRCameraFNMoreView::updateUI() {}
void ZYRCameraFNMoreView::setSelectedIndex(unsigned) {}
void ZYRCameraFNMoreView::pressButton(ui::Control&) {}

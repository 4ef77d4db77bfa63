#include "camera/settings/ZYRCameraSettingView.h"

ZYRCameraSettingView::ZYRCameraSettingView() = default;

ZYRCameraSettingView::ZYRCameraSettingView(const ui::Rect& frame) : ZYRFPVMutexView(frame) {}

ZYRCameraSettingView::~ZYRCameraSettingView() = default;

void ZYRCameraSettingView::setCurWorkMode(int mode) {
    if (mode == curWorkMode_) return;
    curWorkMode_ = mode;
}

void ZYRCameraSettingView::setMenuHidden(bool hidden) {
    if (auto d = delegate()) d->setMenuHiddenInZYRCameraSettingView(*this, hidden);
    if (hidden == menuHidden_) return;
    menuHidden_ = hidden;
}

/*
 * Runs a column of setting rows and turns button presses into row numbers. The state sits in
 * rows_; a press only reports its row, and the selection changes when setSelectedIndex is called
 * in turn.
 */
#include "camera/advanced/ZYRCameraFNMoreView.h"

#include "ui/Layer.h"

namespace {
constexpr double kFNMoreCornerRadius = 5.0;
}

void ZYRCameraFNMoreView::registerOutlets(ui::OutletRegistry& r) {
    ZYRView::registerOutlets(r);
    rows_.registerOutlets(r);
    r.action("pressButton:", [this](ui::Control& sender, const ui::Event*) { pressButton(sender); });
}

void ZYRCameraFNMoreView::viewDidInit() {
    ZYRView::viewDidInit();
    layer()->setCornerRadius(kFNMoreCornerRadius);
    setClipsToBounds(true);
    layer()->setMasksToBounds(true);
    rows_.selectedIndex = kZYRCameraNoSelectionIndex;
    rows_.sortBySubviewOrder();
}

void ZYRCameraFNMoreView::setObjectArray(std::vector<ZYRCameraSettingObjectPtr> objects) {
    rows_.objectArray = std::move(objects);
    // Read from the stored list, since objects has been moved from.
    setTitlesWithCameraSettingObjectArray(rows_.objectArray);
    updateUI();
}

void ZYRCameraFNMoreView::setTitlesWithCameraSettingObjectArray(const std::vector<ZYRCameraSettingObjectPtr>& objects) {
    rows_.setTitles(objects);
}

void ZYRCameraFNMoreView::updateUI() { rows_.updateIcons(); }

void ZYRCameraFNMoreView::setSelectedIndex(unsigned index) { rows_.select(index); }

void ZYRCameraFNMoreView::pressButton(ui::Control& sender) {
    const int row = rows_.rowOfButton(sender);
    // A negative row names no button; it must stop here, before the cast would turn -1 into a huge
    // index.
    if (row < 0) return;
    // Holds the view across the callback, in case the delegate lets go of it.
    auto keep = self();
    if (auto d = delegate()) d->FNMoreViewPressButtonWithIndex(*this, static_cast<unsigned>(row));
}

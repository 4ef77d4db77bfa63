/*
 * Shows the name of the chosen stick mode in the layout's label and builds the custom-mapping page
 * on first request.
 */
#include "aircraft/checklist/ZYRRCSignalMasterChannelView.h"

#include "aircraft/checklist/ZYRCheckListView.h"

void ZYRRCSignalMasterChannelView::registerOutlets(ui::OutletRegistry& r) { r.outlet("modeLabel", modeLabel_); }

void ZYRRCSignalMasterChannelView::setControlMode(std::uint8_t mode) {
    controlMode_ = mode;
    if (auto label = modeLabel_.lock()) label->setText(ZYRCheckListView::rcModeStringWithMode(mode));
}

std::shared_ptr<ZYRRCSignalMasterCustomChannelView> ZYRRCSignalMasterChannelView::masterCustomChannelView() {
    // The page takes the bounds of this first call; later calls return the same page.
    if (!masterCustomChannelView_) masterCustomChannelView_ = std::make_shared<ZYRRCSignalMasterCustomChannelView>(bounds());
    return masterCustomChannelView_;
}

/*
 * Supplies the master's part of the custom stick editor: its icons, its texts and the call that
 * writes its mapping. The rest of the editing is left to the base class.
 */
#include "remotepanels/ZYRRCSignalMasterCustomChannelView.h"

#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCStickModePageParts.h"

void ZYRRCSignalMasterCustomChannelView::registerOutlets(ui::OutletRegistry& r) {
    // The base class binds its own outlets here; leaving this call out would leave them empty.
    ZYRRCSignalCustomChannelView::registerOutlets(r);
    r.outlet("leftIcon", leftIcon_);
    r.outlet("rightIcon", rightIcon_);
    r.outlet("backIcon", backIcon_);
    r.outlet("forwardIcon", forwardIcon_);
    r.outlet("downIcon", downIcon_);
    r.outlet("upIcon", upIcon_);
    r.outlet("turnLeftIcon", turnLeftIcon_);
    r.outlet("turnRightIcon", turnRightIcon_);
    r.outlet("leftLabel", leftLabel_);
    r.outlet("rightLabel", rightLabel_);
    r.outlet("backLabel", backLabel_);
    r.outlet("forwardLabel", forwardLabel_);
    r.outlet("downLabel", downLabel_);
    r.outlet("upLabel", upLabel_);
    r.outlet("turnLeftLabel", turnLeftLabel_);
    r.outlet("turnRightLabel", turnRightLabel_);
}

void ZYRRCSignalMasterCustomChannelView::initUI() {
    // The icons are passed without names, so position alone tells them apart; opposite directions
    // sit side by side. The outlets must be bound by now, as an empty one would be copied as
    // empty.
    setChannelIcons({leftIcon_, rightIcon_, backIcon_, forwardIcon_, downIcon_, upIcon_, turnLeftIcon_, turnRightIcon_});
    zyrSetStickLabelTexts({{leftLabel_, "rc_control_leftLabel"},
                   {rightLabel_, "rc_control_rightLabel"},
                   {backLabel_, "rc_control_backLabel"},
                   {forwardLabel_, "rc_control_towardLabel"},
                   {downLabel_, "rc_control_downLabel"},
                   {upLabel_, "rc_control_upLabel"},
                   {turnLeftLabel_, "rc_control_turnLeftLabel"},
                   {turnRightLabel_, "rc_control_turnRightLabel"}});
}

// Sends the whole config through the same logic call that the stick-mode page uses for its fixed
// modes.
void ZYRRCSignalMasterCustomChannelView::setupMode(const ControlModeData& config) {
    ZYRRCLogic::sharedInstance()->setupMasterMode(config);
}

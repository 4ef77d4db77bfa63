/*
 * Supplies the slave's part of the custom stick editor: six gimbal direction icons, their texts
 * and the call that writes the mapping. It also prepares the gimbal speed page, which is created
 * by class name in initUI and pushed onto the settings panel by the button.
 */
#include "remotepanels/ZYRRCSignalSlaverCustomChannelView.h"

#include "analytics/Analytics.h"
#include "fnd/Console.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCStickModePageParts.h"
#include "ui/ClassRegistry.h"
#include "ui/Image.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"

namespace {
// Serves both as the key in the class registry and as the layout name, so the page's class and its
// layout must share it.
constexpr const char* kGimbalSpeedPageClass = "ZYRRCSignalGimbalSpeedView";
}  // namespace

void ZYRRCSignalSlaverCustomChannelView::registerOutlets(ui::OutletRegistry& r) {
    ZYRRCSignalCustomChannelView::registerOutlets(r);
    r.outlet("downIcon", downIcon_);
    r.outlet("upIcon", upIcon_);
    r.outlet("rollAnticlockwiseIcon", rollAnticlockwiseIcon_);
    r.outlet("rollClockwiseIcon", rollClockwiseIcon_);
    r.outlet("turnLeftIcon", turnLeftIcon_);
    r.outlet("turnRightIcon", turnRightIcon_);
    r.outlet("pitchDownLabel", pitchDownLabel_);
    r.outlet("pitchUpLabel", pitchUpLabel_);
    r.outlet("rollAntiClockwiseLabel", rollAntiClockwiseLabel_);
    r.outlet("rollClockwiseLabel", rollClockwiseLabel_);
    r.outlet("yawLeftLabel", yawLeftLabel_);
    r.outlet("yawRightLabel", yawRightLabel_);
    r.outlet("gimbalSpeedButton", gimbalSpeedButton_);
    r.action("gimbalSpeedButtonAction:", [this](ui::Control&, const ui::Event*) { gimbalSpeedButtonAction(); });
}

void ZYRRCSignalSlaverCustomChannelView::initUI() {
    // Three pairs of opposites, in the order pitch, roll, yaw. Only position tells the icons
    // apart, so the order must not change casually.
    setChannelIcons({downIcon_, upIcon_, rollAnticlockwiseIcon_, rollClockwiseIcon_, turnLeftIcon_, turnRightIcon_});
    zyrSetStickLabelTexts({{pitchDownLabel_, "rc_gimbalControlSetting_pitchDown"},
                   {pitchUpLabel_, "rc_gimbalControlSetting_pitchUp"},
                   {rollAntiClockwiseLabel_, "rc_gimbalControlSetting_rollAnticlockwise"},
                   {rollClockwiseLabel_, "rc_gimbalControlSetting_rollClockwise"},
                   {yawLeftLabel_, "rc_gimbalControlSetting_yawLeft"},
                   {yawRightLabel_, "rc_gimbalControlSetting_yawRight"}});
    if (auto button = gimbalSpeedButton()) {
        button->setTitle(ui::localizedString("rc_gimbalControlSetting_gimbalSpeedButtonTitle"));
        // A one-pixel image is enough for a plain fill: half-transparent white at rest, solid
        // white while pressed.
        button->setBackgroundImage(ui::Image::solid(ui::Color(1, 1, 1, 0.5), {1, 1}));
        button->setBackgroundImage(ui::Image::solid(ui::Color(1, 1, 1, 1), {1, 1}), ui::ControlStateHighlighted);
    }
    // The page comes from its own library, reached by class name only.
    gimbalSpeedView_ = ui::ClassRegistry::shared().create(kGimbalSpeedPageClass);
    // A factory that made the page bare leaves its layout to be loaded here.
    if (auto page = std::dynamic_pointer_cast<ZYRView>(gimbalSpeedView_); page && page->loadedLayoutName().empty() &&
        ui::LayoutResource::resolve(kGimbalSpeedPageClass, ui::LayoutResource::viewCandidates(kGimbalSpeedPageClass, layoutScreenType())))
        page->initWithDefaultNib();
    // A missing page is only logged; the mapping editor still works, and gimbalSpeedButtonAction
    // returns early when there is no page.
    if (!gimbalSpeedView_) fnd::consoleLog("ZYRRCSignalSlaverCustomChannelView: no page %@", std::string(kGimbalSpeedPageClass));
}

// Writes to the slave's mode, where the master's editor writes to the master's; the config is
// passed on unchanged.
void ZYRRCSignalSlaverCustomChannelView::setupMode(const ControlModeData& config) {
    ZYRRCLogic::sharedInstance()->setupSlaverMode(config);
}

void ZYRRCSignalSlaverCustomChannelView::gimbalSpeedButtonAction() {
    analytics::logEvent("FPV_RCSettings_SlaveRCControlSettings_StickMode_ CustomChannels_Button_GimbalSpeed");
    auto panel = topSettingView();
    // The panel is held weakly and must have been set through setTopSettingView; without it, or
    // without the page, the tap is logged for analytics but opens nothing.
    if (!panel || !gimbalSpeedView_) return;
    // The page is made once and reused, so it takes the editor's current frame at every opening.
    gimbalSpeedView_->setFrame(frame());
    panel->pushView(gimbalSpeedView_, ui::localizedString("rc_slaver_gimbalSpeed"));
}

/*
 * Shows which stick mode the master controller is in and lets the user change it. A tap goes
 * through askFor, which remembers the wanted mode and raises the alert; the OK button then leads
 * to selectControlMode, which writes a fixed mode or opens the custom editor. Values reported for
 * the control-mode parameter travel the other way, into the editor, the preview, the selection
 * marks and config_. The tap path itself never moves a mark; that is left to the reported value.
 * The editor and alert are built before the observation starts, because its callback uses the
 * editor.
 */
#include "remotepanels/ZYRRCSignalMasterChannelView.h"

#include "analytics/Analytics.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "remote/ZYRRCLogic.h"
#include "ui/Strings.h"

namespace {
// Also the upper bound of the loop over the marks, so it has to stay the highest mode number that
// modeSelectedIcon knows.
constexpr unsigned kMasterCustomMode = 4;

std::string masterText(const char* key) { return ui::localizedString(key); }
}  // namespace

void ZYRRCSignalMasterChannelView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("usModeSelectedIcon", usModeSelectedIcon_);
    r.outlet("jpModeSelectedIcon", jpModeSelectedIcon_);
    r.outlet("chModeSelectedIcon", chModeSelectedIcon_);
    r.outlet("customModeSelectedIcon", customModeSelectedIcon_);
    r.outlet("usButtonView", usButtonView_);
    r.outlet("jpButtonView", jpButtonView_);
    r.outlet("chineseButtonView", chineseButtonView_);
    r.outlet("customButtonView", customButtonView_);
    r.outlet("mode1Label", mode1Label_);
    r.outlet("mode2Label", mode2Label_);
    r.outlet("mode3Label", mode3Label_);
    r.outlet("customModeLabel", customModeLabel_);
    r.outlet("tutorialView", tutorialView_);
    r.outlet("tipsView", tipsView_);
    r.outlet("tipsLabel", tipsLabel_);
    r.outlet("upLabel", upLabel_);
    r.outlet("downLabel", downLabel_);
    r.outlet("turnLeftLabel", turnLeftLabel_);
    r.outlet("turnRightLabel", turnRightLabel_);
    r.outlet("leftLabel", leftLabel_);
    r.outlet("rightLabel", rightLabel_);
    r.outlet("towardLabel", towardLabel_);
    r.outlet("backLabel", backLabel_);
    // The preview binds its own image views from the same layout, so they are not listed here.
    preview_.registerOutlets(r);
    r.action("usbBtnAction:", [this](ui::Control&, const ui::Event*) { usbBtnAction(); });
    r.action("jpBtnAction:", [this](ui::Control&, const ui::Event*) { jpBtnAction(); });
    r.action("chineseBtnAction:", [this](ui::Control&, const ui::Event*) { chineseBtnAction(); });
    r.action("customBtnAction:", [this](ui::Control&, const ui::Event*) { customBtnAction(); });
}

// The order matters: bindData's callback feeds the editor that setupDefualUI creates, and would
// skip both editor and preview if it ran without one.
void ZYRRCSignalMasterChannelView::viewDidInit() {
    ZYRView::viewDidInit();
    setupDefualUI();
    bindData();
}

void ZYRRCSignalMasterChannelView::setupDefualUI() {
    // The delegate interface is a separate base class beside ZYRView, so the pointer needs a
    // dynamic cast. shared_from_this also requires the view to be owned by a shared_ptr already,
    // which rules out doing this in the constructor.
    auto me = std::dynamic_pointer_cast<ui::AlertViewDelegate>(shared_from_this());
    controlModeAlertView_ = std::make_shared<ui::AlertView>(masterText("rc_selectMasterMode_alertView_title"), "", me,
                                                            masterText("Cancel"), std::vector<std::string>{masterText("OK")});
    controlModeAlertView_->setTag(kZYRSelectMasterModeAlertTag);
    // One editor is made here and kept for the life of the page; each opening pushes this same
    // instance, so it must be given the right config before it is shown.
    masterCustomChannelView_ = ZYRView::create<ZYRRCSignalMasterCustomChannelView>();
    // Marks mode 2 until the first usable value arrives; nothing is written to the controller.
    setControlMode(2);
    zyrSetStickLabelTexts({{mode1Label_, "rc_mode1"},
                                                 {mode2Label_, "rc_mode2"},
                                                 {mode3Label_, "rc_mode3"},
                                                 {customModeLabel_, "rc_custom_mode"},
                                                 {tipsLabel_, "rc_tips_title"},
                                                 {upLabel_, "rc_tips_upLabel"},
                                                 {downLabel_, "rc_tips_downLabel"},
                                                 {turnLeftLabel_, "rc_tips_turnLeftLabel"},
                                                 {turnRightLabel_, "rc_tips_turnRightLabel"},
                                                 {leftLabel_, "rc_tips_leftLabel"},
                                                 {rightLabel_, "rc_tips_rightLabel"},
                                                 {towardLabel_, "rc_tips_towardLabel"},
                                                 {backLabel_, "rc_tips_backLabel"}});
    // The cell is needed only to find the grid that holds it; without a cell or a parent the page
    // simply has no separator lines.
    if (auto cell = jpButtonView(); cell && cell->superviewPtr()) {
        ui::View& grid = *cell->superviewPtr();
        separators_ = ZYRStickModeSeparators::addTo(grid, *cell);
        // The tutorial lies over the grid and its lines.
        if (auto tutorial = tutorialView(); tutorial && tutorial->superviewPtr() == &grid) grid.bringSubviewToFront(tutorial.get());
    }
}

void ZYRRCSignalMasterChannelView::bindData() {
    // The observation is a member of this view, so a strong pointer in its callback could keep the
    // page alive through its own member.
    std::weak_ptr<ZYRRCSignalMasterChannelView> weak =
        std::static_pointer_cast<ZYRRCSignalMasterChannelView>(shared_from_this());
    controlModeRefresh_ = ZYRDataManager::autoRefreshByName(kParam_RC_ControlMode, [weak](const ZYRDataManager::ValuePtr& v, ParamState s) {
        auto self = weak.lock();
        auto mode = zyrControlModeOf(v, s);
        // A value that yields no mode is dropped whole, leaving the marks, config_ and editor at
        // the last good one.
        if (!self || !mode) return;
        if (auto editor = self->masterCustomChannelView()) {
            // The editor has to take the config first, because the preview copies its pictures
            // from the editor's stick icons.
            editor->setConfig(*mode);
            self->updateCustomControlViewWithImageViewArray(editor->stickIcons());
        }
        self->setControlMode(mode->type);
        // config_ holds the last reported channel bytes, which selectControlMode sends back along
        // with a newly chosen type.
        self->setConfig(*mode);
    });
}

// Hides every mark except the one for the given mode. With 3, marks 1, 2 and 4 are hidden and 3 is
// shown; a value outside 1 to 4 hides all four.
void ZYRRCSignalMasterChannelView::setControlMode(unsigned mode) {
    controlMode_ = mode;
    for (unsigned m = 1; m <= kMasterCustomMode; ++m)
        if (auto icon = modeSelectedIcon(m)) icon->setHidden(m != mode);
}

std::shared_ptr<ui::View> ZYRRCSignalMasterChannelView::modeSelectedIcon(unsigned mode) const {
    switch (mode) {
        case 1: return jpModeSelectedIcon_.lock();
        case 2: return usModeSelectedIcon_.lock();
        case 3: return chModeSelectedIcon_.lock();
        case 4: return customModeSelectedIcon_.lock();
        default: return nullptr;
    }
}

// Decides whether a tap needs confirming. With mode 2 active, a tap on 2 does nothing, while a tap
// on 3 stores 3 and shows the alert. Tapping custom while custom is active changes no mode, so it
// opens the editor at once.
void ZYRRCSignalMasterChannelView::askFor(unsigned mode) {
    if (mode != kMasterCustomMode && controlMode_ == mode) return;
    // Kept because the alert answers later with only a button index. A cancelled choice stays here
    // harmlessly until the next tap overwrites it.
    selectControlMode_ = mode;
    if (mode == kMasterCustomMode && controlMode_ == kMasterCustomMode) {
        selectControlMode(kMasterCustomMode);
        return;
    }
    if (controlModeAlertView_) controlModeAlertView_->show();
}

void ZYRRCSignalMasterChannelView::jpBtnAction() {
    analytics::logEvent("FPV_RCSignalMasterChannelView_Button_SelectJapaneseControlMode");
    askFor(1);
}

void ZYRRCSignalMasterChannelView::usbBtnAction() {
    analytics::logEvent("FPV_RCSignalMasterChannelView_Button_SelectUSAControlMode");
    askFor(2);
}

void ZYRRCSignalMasterChannelView::chineseBtnAction() {
    analytics::logEvent("FPV_RCSignalMasterChannelView_Button_SelectChineseControlMode");
    askFor(3);
}

void ZYRRCSignalMasterChannelView::customBtnAction() {
    analytics::logEvent("FPV_RCSignalMasterChannelView_Button_SelectCustomControlMode");
    askFor(kMasterCustomMode);
}

void ZYRRCSignalMasterChannelView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    // Index 1 is OK, the single button after Cancel. The tag check keeps answers from other alerts
    // from changing the mode.
    if (alert.tag() == kZYRSelectMasterModeAlertTag && buttonIndex == 1) selectControlMode(selectControlMode_);
}

void ZYRRCSignalMasterChannelView::selectControlMode(unsigned mode) {
    auto rc = ZYRRCLogic::sharedInstance();
    // Works on a copy, so config_ keeps the last reported values until the controller reports new
    // ones.
    ControlModeData config = config_;
    if (mode == kMasterCustomMode) {
        // Runs before the editor and panel are checked, so the owner is told of the choice even
        // when nothing can be opened.
        if (selectCustomRCControlModeButtonAction_) selectCustomRCControlModeButtonAction_();
        rc->requestMasterMode();
        auto editor = masterCustomChannelView_;
        if (!editor) return;
        // Nothing is written until the editor is saved.
        if (config.type != kMasterCustomMode) {
            config.type = kMasterCustomMode;
            editor->setConfig(config);
        }
        if (auto panel = topSettingView()) {
            editor->setFrame(frame());
            panel->pushView(editor, masterText("rc_custom_channel"));
        }
        return;
    }
    // The custom channel bytes survive a fixed mode.
    config.type = static_cast<std::uint8_t>(mode);
    // Only the type differs from the reported config: choosing 3 over a custom mapping sends type
    // 3 with the same channel bytes, so returning to custom finds the mapping again.
    rc->setupMasterMode(config);
}

void ZYRRCSignalMasterChannelView::updateCustomControlViewWithImageViewArray(const std::vector<std::shared_ptr<ZYRDragView>>& targets) {
    preview_.update(targets);
}

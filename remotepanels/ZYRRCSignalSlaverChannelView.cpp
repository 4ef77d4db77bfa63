/*
 * Shows whether the slave controller uses its default or a custom stick mapping and switches
 * between them without asking for confirmation. A button leads to selectSlaverControlMode, which
 * writes through the remote-controller logic and, for custom, opens the editor. Reported values
 * come back through the observation and refresh the editor, the preview and the check marks, in
 * that order.
 */
#include "remotepanels/ZYRRCSignalSlaverChannelView.h"

#include "analytics/Analytics.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "remote/ZYRRCLogic.h"
#include "ui/Strings.h"

namespace {
// These are the slave's own type values; custom is 1 here but 4 on the master, so the two sets
// must not be mixed.
constexpr std::uint8_t kSlaverDefaultMode = 0, kSlaverCustomMode = 1;
}  // namespace

void ZYRRCSignalSlaverChannelView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("defaultButtonView", defaultButtonView_);
    r.outlet("customButtonView", customButtonView_);
    r.outlet("defaultCheckItem", defaultCheckItem_);
    r.outlet("customCheckItem", customCheckItem_);
    r.outlet("defaultLabel", defaultLabel_);
    r.outlet("customLabel", customLabel_);
    preview_.registerOutlets(r);
    r.action("defaultButtonAction:", [this](ui::Control&, const ui::Event*) { defaultButtonAction(); });
    r.action("customBtnAction:", [this](ui::Control&, const ui::Event*) { customBtnAction(); });
}

void ZYRRCSignalSlaverChannelView::viewDidInit() {
    ZYRView::viewDidInit();
    // Must come before bindData, whose callback uses the editor made here.
    initUI();
    bindData();
}

void ZYRRCSignalSlaverChannelView::initUI() {
    zyrSetStickLabelTexts({{defaultLabel_, "rc_default_mode"}, {customLabel_, "rc_custom_mode"}});
    // Default is shown as chosen until a reported value says otherwise.
    if (auto item = defaultCheckItem()) item->setHidden(false);
    if (auto item = customCheckItem()) item->setHidden(true);
    if (auto cell = defaultButtonView(); cell && cell->superviewPtr())
        separators_ = ZYRStickModeSeparators::addTo(*cell->superviewPtr(), *cell);
    slaverCustomChannelView_ = ZYRView::create<ZYRRCSignalSlaverCustomChannelView>();
}

void ZYRRCSignalSlaverChannelView::bindData() {
    std::weak_ptr<ZYRRCSignalSlaverChannelView> weak =
        std::static_pointer_cast<ZYRRCSignalSlaverChannelView>(shared_from_this());
    controlModeRefresh_ = ZYRDataManager::autoRefreshByName(kParam_RC_SlaverControlMode, [weak](const ZYRDataManager::ValuePtr& v, ParamState s) {
        auto self = weak.lock();
        auto mode = zyrControlModeOf(v, s);
        if (!self || !mode) return;
        if (auto editor = self->slaverCustomChannelView()) {
            // The preview is copied from the editor's stick icons, so the editor is brought up to
            // date first.
            editor->setConfig(*mode);
            self->updateCustomControlViewWithImageViewArray(editor->stickIcons());
        }
        self->setControlMode(*mode);
    });
}

void ZYRRCSignalSlaverChannelView::setControlMode(const ControlModeData& mode) {
    // Stored before the type is checked, so controlMode() can return a type that neither mark
    // stands for.
    controlMode_ = mode;
    if (mode.type != kSlaverDefaultMode && mode.type != kSlaverCustomMode) return;
    const bool custom = mode.type == kSlaverCustomMode;
    if (auto item = defaultCheckItem()) item->setHidden(custom);
    if (auto item = customCheckItem()) item->setHidden(!custom);
}

void ZYRRCSignalSlaverChannelView::defaultButtonAction() {
    analytics::logEvent("FPV_RCSettings_SlaveRCControlSettings_StickMode_Button_Default");
    selectSlaverControlMode(kSlaverDefaultMode);
}

void ZYRRCSignalSlaverChannelView::customBtnAction() {
    analytics::logEvent("FPV_RCSettings_SlaveRCControlSettings_StickMode_ CustomChannels");
    selectSlaverControlMode(kSlaverCustomMode);
}

void ZYRRCSignalSlaverChannelView::selectSlaverControlMode(unsigned mode) {
    auto rc = ZYRRCLogic::sharedInstance();
    if (mode == kSlaverDefaultMode) {
        // An empty record has type 0 and no channels, so going back to default drops the custom
        // mapping, unlike the master, which keeps its channel bytes.
        rc->setupSlaverMode(ControlModeData{});
        return;
    }
    if (mode != kSlaverCustomMode) return;
    rc->requestSlaverMode();
    auto editor = slaverCustomChannelView_;
    if (!editor) return;
    // The editor's config decides, not controlMode_. With type 0 the empty mapping is written
    // first; with type 1 the existing mapping is kept and the editor just opens.
    if (editor->config().type == kSlaverDefaultMode) {
        // The slave's default carries no channels: custom starts empty.
        ControlModeData empty{};
        empty.type = kSlaverCustomMode;
        rc->setupSlaverMode(empty);
        // Gives the editor type 1 right away, so it does not open on the default config, and a
        // second tap does not write the empty mapping again.
        editor->setConfig(empty);
    }
    if (auto panel = topSettingView()) {
        editor->setFrame(frame());
        panel->pushView(editor, ui::localizedString("rc_custom_channel"));
    }
}

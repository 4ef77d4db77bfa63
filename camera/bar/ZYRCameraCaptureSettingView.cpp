/*
 * Lets the user pick a photo type with its count or interval, and keeps the panel's look in step.
 * Three fields, type, number and interval, hold the choice; the setters change them and updateUI
 * redraws the groups, marks and intro text from them. A setter called from code changes only the
 * display, while a tapped choice also runs callBack, which sends all three fields to the delegate.
 * The number is shared by burst and AEB, so the counts on offer depend on the type.
 */
#include "camera/bar/ZYRCameraCaptureSettingView.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "analytics/Analytics.h"
#include "fnd/ThreadCheck.h"
#include "ui/Strings.h"

namespace {

constexpr double kPanelSeconds = 0.3;
constexpr double kIntroSeconds = 0.3;
// The order must match that of the marks in the outlet collections, as values and marks are paired
// by position.
constexpr std::uint32_t kBurstCounts[] = {3, 5, 7};
constexpr std::uint32_t kAEBCounts[] = {3, 5};
constexpr std::uint32_t kIntervals[] = {5, 7, 10, 20, 30};

struct MenuEntry {
    ZYRCameraCaptureType type;
    const char* event;
};
// By menu tag 1-4.
constexpr MenuEntry kMenuEntries[] = {
    {ZYRCameraCaptureTypeSingle, "FPV_RightBarView_CameraCaptureSettingView_TakePhotoType_Button_Normal"},
    {ZYRCameraCaptureTypeBurst, "FPV_RightBarView_CameraCaptureSettingView_TakePhotoType_Button_Burst"},
    {ZYRCameraCaptureTypeAEB, "FPV_RightBarView_CameraCaptureSettingView_TakePhotoType_Button_AEB"},
    {ZYRCameraCaptureTypeTimeLapse, "FPV_RightBarView_CameraCaptureSettingView_TakePhotoType_Button_TimeLapse"},
};

void show(const std::shared_ptr<ui::View>& view, bool shown, ZYRPopTransitionType type) {
    // A view absent from the layout is skipped.
    if (view) ::setHidden(*view, !shown, type);
}

// Each mark shows exactly when its value is the current one.
template <class Marks, class Values>
void showValueMarks(const Marks& marks, const Values& values, std::uint32_t current, bool panelShown) {
    std::size_t i = 0;
    for (std::uint32_t v : values) {
        // With current 5 in {3, 5, 7}, position 1 matches and the second mark shows while the
        // others hide. When panelShown is false they all hide. Values without a mark are passed
        // over.
        if (i < marks.size()) show(marks[i], panelShown && v == current, ZYRPopTransitionFade);
        ++i;
    }
}

}  // namespace

void ZYRCameraCaptureSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRFPVMutexView::registerOutlets(outlets);
    outlets.outletCollection("highlightedViews", highlightedViews_);
    outlets.outletCollection("continuousSelectArray", continuousSelectArray_);
    outlets.outletCollection("aebSelectArray", aebSelectArray_);
    outlets.outletCollection("timelapseSelectArray", timelapseSelectArray_);
    outlets.outlet("menuView", menuView_);
    outlets.outlet("captureSelectView", captureSelectView_);
    outlets.outlet("continuousSelectView", continuousSelectView_);
    outlets.outlet("aebSelectView", aebSelectView_);
    outlets.outlet("timelapseSelectView", timelapseSelectView_);
    outlets.outlet("continuousSettingView", continuousSettingView_);
    outlets.outlet("aebSettinView", aebSettinView_);
    outlets.outlet("timelapseSettingView", timelapseSettingView_);
    outlets.outlet("introView", introView_);
    outlets.action("menuAction:", [this](ui::Control& c, const ui::Event*) { menuAction(c); });
    outlets.action("numberAction:", [this](ui::Control& c, const ui::Event*) { numberAction(c); });
    outlets.action("timelapseAction:", [this](ui::Control& c, const ui::Event*) { timelapseAction(c); });
    outlets.action("menuDownAction:", [this](ui::Control& c, const ui::Event*) { menuDownAction(c); });
    outlets.action("menuUpAction:", [this](ui::Control& c, const ui::Event*) { menuUpAction(c); });
    outlets.action("backAction:", [this](ui::Control&, const ui::Event*) { backAction(); });
}

void ZYRCameraCaptureSettingView::viewDidInit() {
    ZYRFPVMutexView::viewDidInit();
    setExpandedElement(kZYRExpandedElementCaptureSetting);
    // Written straight to the fields, so one updateUI serves all three and runs even when they
    // already hold these values.
    captureType_ = ZYRCameraCaptureTypeSingle;
    captureNumber_ = 3;
    captureInterval_ = 5;
    updateUI();
    // Collapsed from the start, the collapse run even on a fresh panel.
    storeIsExpanded(true);
    setIsExpanded(false);
}

void ZYRCameraCaptureSettingView::setIsExpanded(bool expanded, bool animated) {
    if (expanded == isExpanded()) return;
    ZYRFPVMutexView::setIsExpanded(expanded, animated);
    ::setHidden(*this, !expanded, animated ? kPanelSeconds : 0.0, ZYRPopTransitionScale, {});
}

void ZYRCameraCaptureSettingView::setCaptureType(ZYRCameraCaptureType type) {
    ZYR_ASSERT_MAIN_THREAD();
    if (type == captureType_) return;
    captureType_ = type;
    // 3 is in both count lists. Without the reset a 7 chosen for burst would carry over to AEB,
    // whose list has no 7, and no mark would show.
    if (type == ZYRCameraCaptureTypeBurst || type == ZYRCameraCaptureTypeAEB) captureNumber_ = 3;
    updateUI();
}

void ZYRCameraCaptureSettingView::setCaptureNumber(std::uint32_t number) {
    // The number is not checked against the lists; one outside them leaves every count mark
    // hidden.
    if (number == captureNumber_) return;
    captureNumber_ = number;
    updateUI();
}

void ZYRCameraCaptureSettingView::setCaptureInterval(std::uint32_t interval) {
    if (interval == captureInterval_) return;
    captureInterval_ = interval;
    updateUI();
}

std::string ZYRCameraCaptureSettingView::introKey() const {
    switch (captureType_) {
    case ZYRCameraCaptureTypeSingle:
        return "camera_setting_continuous_value_single_intro";
    case ZYRCameraCaptureTypeBurst:
    case ZYRCameraCaptureTypeAEB: {
        const char* aeb = captureType_ == ZYRCameraCaptureTypeAEB ? "aeb_" : "";
        // Burst with 7 gives camera_setting_seven_continuous_icon_intro; AEB with 5 gives
        // camera_setting_five_aeb_continuous_icon_intro.
        const char* count = captureNumber_ == 3 ? "three" : captureNumber_ == 5 ? "five" : captureNumber_ == 7 ? "seven"
                                                                                                                : nullptr;
        // Any other count has no text, and the empty key makes updateUI leave the last intro
        // standing.
        if (!count) return {};
        return std::string("camera_setting_") + count + "_" + aeb + "continuous_icon_intro";
    }
    case ZYRCameraCaptureTypeTimeLapse:
        return "camera_setting_autoTimer_continuous_icon_intro";
    default:
        return {};
    }
}

void ZYRCameraCaptureSettingView::updateUI() {
    const bool burst = captureType_ == ZYRCameraCaptureTypeBurst;
    const bool aeb = captureType_ == ZYRCameraCaptureTypeAEB;
    const bool timelapse = captureType_ == ZYRCameraCaptureTypeTimeLapse;
    show(continuousSettingView(), burst, ZYRPopTransitionScale);
    show(aebSettinView(), aeb, ZYRPopTransitionScale);
    show(timelapseSettingView(), timelapse, ZYRPopTransitionScale);
    show(captureSelectView(), captureType_ == ZYRCameraCaptureTypeSingle, ZYRPopTransitionFade);
    show(continuousSelectView(), burst, ZYRPopTransitionFade);
    show(aebSelectView(), aeb, ZYRPopTransitionFade);
    show(timelapseSelectView(), timelapse, ZYRPopTransitionFade);
    if (const std::string key = introKey(); !key.empty()) {
        if (auto intro = introView()) intro->setIntro(ui::localizedString(key), kIntroSeconds);
    }
    // Both count lists read captureNumber_, so the burst and aeb flags keep the other group's
    // marks off when a 3 or 5 fits both.
    showValueMarks(continuousSelectArray_, kBurstCounts, captureNumber_, burst);
    showValueMarks(aebSelectArray_, kAEBCounts, captureNumber_, aeb);
    showValueMarks(timelapseSelectArray_, kIntervals, captureInterval_, timelapse);
}

void ZYRCameraCaptureSettingView::callBack() {
    // Number and interval go along whatever the type, so one that does not apply still holds its
    // last value.
    if (auto d = delegate()) d->didCaptureSettingViewSelectCaptureType(*this, captureType_, captureNumber_, captureInterval_);
}

void ZYRCameraCaptureSettingView::menuAction(const ui::Control& sender) {
    const int tag = sender.tag();
    // Tags count from 1, the table from 0: tag 2 gives entry 1, burst. The test also keeps other
    // tags from reading outside the table.
    if (tag >= 1 && tag <= static_cast<int>(std::size(kMenuEntries))) {
        const MenuEntry& entry = kMenuEntries[tag - 1];
        analytics::logEvent(entry.event);
        setCaptureType(entry.type);
    }
    // Outside the test, so pressing the type already chosen, or a control with an unlisted tag,
    // still reports.
    callBack();
}

void ZYRCameraCaptureSettingView::numberAction(const ui::Control& sender) {
    analytics::logEvent("FPV_RightBarView_CameraCaptureSettingView_Button_number");
    // Here the tag is the count itself, so tag 5 sets the number 5; negative tags are refused
    // before the cast could wrap them.
    if (sender.tag() >= 0) setCaptureNumber(static_cast<std::uint32_t>(sender.tag()));
    callBack();
}

void ZYRCameraCaptureSettingView::timelapseAction(const ui::Control& sender) {
    analytics::logEvent("FPV_RightBarView_CameraCaptureSettingView_Button_timeLapse");
    // The tag is the interval itself, so tag 10 sets an interval of 10.
    if (sender.tag() >= 0) setCaptureInterval(static_cast<std::uint32_t>(sender.tag()));
    callBack();
}

void ZYRCameraCaptureSettingView::menuDownAction(const ui::Control& sender) {
    const int tag = sender.tag();
    // Paired with menuUpAction: a highlight shown here stays until the same tag arrives there.
    if (tag >= 1 && tag <= static_cast<int>(highlightedViews_.size())) highlightedViews_[tag - 1]->setHidden(false);
}

void ZYRCameraCaptureSettingView::menuUpAction(const ui::Control& sender) {
    const int tag = sender.tag();
    if (tag >= 1 && tag <= static_cast<int>(highlightedViews_.size())) highlightedViews_[tag - 1]->setHidden(true);
}

// No choice needs saving on the way out, since each tap has already been reported.
void ZYRCameraCaptureSettingView::backAction() { setIsExpanded(false, true); }

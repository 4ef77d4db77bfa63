/*
 * Keeps a slider and its number label in step with one controller parameter. A subscription and an
 * initial read both end in takeGain, which records the reported gain and redraws. Dragging changes
 * only the label; a release snaps the slider and writes the value. The recorded gain is not
 * touched by a write, so it is what the page falls back to when a write fails.
 */
#include "remotepanels/ZYRRCWheelControlGainSettingView.h"

#include "analytics/Analytics.h"
#include "fnd/Format.h"
#include "fnd/ThreadCheck.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "remotepanels/ZYRRCPageRules.h"
#include "remotepanels/ZYRRCSliderTouch.h"
#include "ui/Strings.h"

std::shared_ptr<ZYRRCWheelControlGainSettingView> ZYRRCWheelControlGainSettingView::create() {
    return ZYRView::create<ZYRRCWheelControlGainSettingView>();
}

void ZYRRCWheelControlGainSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRView::registerOutlets(outlets);
    outlets.outlet("gainSlider", gainSlider_);
    outlets.outlet("gainValue", gainValue_);
    outlets.outlet("fastLabel", fastLabel_);
    outlets.outlet("slowLabel", slowLabel_);
    outlets.outlet("bgView", bgView_);
    outlets.outlet("contentView", contentView_);
    outlets.action("handleSlider:event:", [this](ui::Control& c, const ui::Event* e) { handleSlider(c, e); });
    outlets.action("sliderValueChanged:", [this](ui::Control&, const ui::Event*) { sliderValueChanged(); });
}

void ZYRRCWheelControlGainSettingView::viewDidInit() {
    ZYRView::viewDidInit();
    if (auto bg = bgView_.lock()) bg->layer()->setCornerRadius(5);
    if (auto l = fastLabel()) l->setText(ui::localizedString("channel_gimbal_speed_fast"));
    if (auto l = slowLabel()) l->setText(ui::localizedString("channel_gimbal_speed_slow"));
    setupData();
}

void ZYRRCWheelControlGainSettingView::adaptAutoLayout() {
    if (auto content = contentView_.lock()) {
        content->setFrame(bounds());
        content->layoutIfNeeded();
    }
}

void ZYRRCWheelControlGainSettingView::setupData() {
    ZYR_ASSERT_MAIN_THREAD();
    auto completion = [this](const ZYRDataManager::ValuePtr& v, ParamState s) { takeGain(v, s); };
    // The completion captures this, so the two observations are kept in members of the page. The
    // subscription follows later changes, while the read fetches the value to start with.
    gainRefresh_ = ZYRDataManager::autoRefreshByName(kParam_RC_GimbalControlGain, completion);
    gainRead_ = ZYRDataManager::readByName(kParam_RC_GimbalControlGain, completion);
}

// A failed or missing value leaves the recorded gain and the slider as they are.
void ZYRRCWheelControlGainSettingView::takeGain(const std::shared_ptr<ZYRParamValue>& value, unsigned state) {
    if (state != ParamStateSuccess || !value) return;
    lastGain_ = static_cast<float>(value->numberValue().toInt());
    updateSliderValue();
}

void ZYRRCWheelControlGainSettingView::handleSlider(ui::Control&, const ui::Event* event) {
    switch (zyrSliderTouchPhase(event)) {
        case ZYRSliderTouch::Began:
            analytics::logEvent("FPV_RCSettings_MasterRCControlSettings_GimbalWheelSpeed_Slider_SlowFast");
            break;
        // A touch reported as stationary counts as released too, so one drag can write more than
        // once.
        case ZYRSliderTouch::Released: setSliderValue(); break;
        case ZYRSliderTouch::None: break;
    }
}

void ZYRRCWheelControlGainSettingView::sliderValueChanged() {
    auto slider = gainSlider();
    auto label = gainValue();
    // The label passes through the same snapping as the write, so during a drag it shows the value
    // that a release would send.
    if (slider && label) label->setText(fnd::format("%d", static_cast<int>(zyrSnapToTens(static_cast<float>(slider->value())))));
}

void ZYRRCWheelControlGainSettingView::setSliderValue() {
    ZYR_ASSERT_MAIN_THREAD();
    auto slider = gainSlider();
    if (!slider) return;
    const float snapped = zyrSnapToTens(static_cast<float>(slider->value()));
    // Slider and label take the snapped value before the controller answers. If the write fails,
    // the completion redraws both from lastGain_; if it succeeds, lastGain_ waits for the next
    // report.
    slider->setValue(snapped, true);
    if (auto label = gainValue()) label->setText(fnd::format("%d", static_cast<int>(snapped)));
    ZYRDataManager::writeByName(kParam_RC_GimbalControlGain, fnd::Value(static_cast<double>(snapped)), paramTarget_,
                                [this](const ZYRDataManager::ValuePtr&, ParamState s) {
                                    // Not taken: back to what the controller last said.
                                    if (s != ParamStateSuccess) updateSliderValue();
                                });
}

void ZYRRCWheelControlGainSettingView::updateSliderValue() {
    // The limit is stored, not just shown: a reported 120 becomes 100 in lastGain_, the label and
    // the slider.
    if (lastGain_ > 100) lastGain_ = 100;
    if (auto label = gainValue()) label->setText(fnd::format("%d", static_cast<int>(lastGain_)));
    if (auto slider = gainSlider()) slider->setValue(lastGain_, true);
}

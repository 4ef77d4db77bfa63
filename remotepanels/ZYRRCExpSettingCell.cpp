/*
 * Keeps a curve view and a text field in step for throttle and yaw. Values set from outside go to
 * both the curve and the field. A value chosen on the curve or typed into the field is reported
 * through the same setter block for that axis. The ranges come from the parameter list during
 * awakeFromNib.
 */
#include "remotepanels/ZYRRCExpSettingCell.h"

#include <cstdlib>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "analytics/Analytics.h"
#include "fnd/Format.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"

namespace {

constexpr float kBorderFade = 0.3f;

// A number of the parameter list in hundredths, as a value.
float hundredthsOf(const fnd::Value& v, float fallback) {
    // The parameter list counts in hundredths: 35 becomes 0.35. A null entry leaves the fallback,
    // which is the curve's present setting.
    if (v.isNull()) return fallback;
    return static_cast<float>(v.toDouble() * 0.01);
}

}  // namespace

void ZYRRCExpSettingCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("throttleExpView", throttleExpView_);
    r.outlet("yawExpView", yawExpView_);
    r.outlet("throttleExpLabel", throttleExpLabel_);
    r.outlet("yawExpLabel", yawExpLabel_);
    r.outlet("throttleExpTextField", throttleExpTextField_);
    r.outlet("yawExpTextField", yawExpTextField_);
}

// The outlets must be connected by now, as both axes are set up through them.
void ZYRRCExpSettingCell::awakeFromNib() {
    ZYRTableViewCell::awakeFromNib();
    setUpAxis(throttleExpView(), throttleExpTextField(), kParam_MC_g_config_control_thr_exp_mid_point_0, true);
    setUpAxis(yawExpView(), yawExpTextField(), kParam_MC_g_config_control_yaw_exp_mid_point_0, false);
}

// Either view may be missing. The curve is handled first because the field takes its limits from
// it.
void ZYRRCExpSettingCell::setUpAxis(const std::shared_ptr<ZYREXPView>& curve, const std::shared_ptr<ZYRTextField>& field,
                                    const char* param, bool throttle) {
    if (curve) {
        if (auto value = ZYRDataManager::paramValueByName(param)) {
            curve->setMinEXPValue(hundredthsOf(value->minValue(), curve->minEXPValue()));
            curve->setMaxEXPValue(hundredthsOf(value->maxValue(), curve->maxEXPValue()));
            curve->setDefaultEXPValue(hundredthsOf(value->defaultValue(), curve->defaultEXPValue()));
        }
        // weak_from_this gives null instead of throwing when the cell has no shared owner.
        curve->setDelegate(std::dynamic_pointer_cast<ZYREXPViewDelegate>(weak_from_this().lock()));
    }
    if (!field) return;
    field->layer()->setBorderColor(ui::Color::white());
    field->layer()->setBorderWidth(1);
    field->layer()->setCornerRadius(5);
    field->setClipsToBounds(true);
    setFontByCustom(*field, ZYRCustomFontDemi);
    field->setInputType(ZYRTextFieldInputUnsignedFloat);
    field->setMaxFloatDigitNum(2);
    // Read back from the curve, so typing and dragging share one range even when the parameter was
    // not found.
    if (curve) {
        field->setMinInputNum(curve->minEXPValue());
        field->setMaxInputNum(curve->maxEXPValue());
    }
    field->setInputString([this, throttle](ZYRTextField&, const std::string& text) {
        // The block is looked up at each call, so it may be set after this setup. strtof turns
        // empty text into 0.
        const auto& block = throttle ? setThrottleExpValue_ : setYawExpValue_;
        if (block) block(std::strtof(text.c_str(), nullptr));
    });
    field->setNotifyEvent([this, throttle](ZYRTextField& f, ZYRTextFieldEvent code) {
        if (code == ZYRTextFieldEventBegin) {
            analytics::logEvent(throttle ? "FPV_RCSettings_MasterRCControlSettings_StickEXPCurve_TextField_ThrottleExpCurve"
                                         : "FPV_RCSettings_MasterRCControlSettings_StickEXPCurve_TextField_YawEXPCurve");
            animateBorderColorTo(f, UIColorZYRUIKit::zyrBrilliantBlueColor(), kBorderFade);
        } else {
            animateBorderColorTo(f, ui::Color::white(), kBorderFade);
        }
        if (notifyTextFieldEvent_) notifyTextFieldEvent_(f, code);
    });
}

void ZYRRCExpSettingCell::setCurrentThrottleExpValue(float value) {
    currentThrottleExpValue_ = value;
    if (auto curve = throttleExpView()) curve->setCurrentEXPValue(value);
    if (auto field = throttleExpTextField()) field->setText(fnd::format("%.2f", value));
}

void ZYRRCExpSettingCell::setCurrentYawExpValue(float value) {
    currentYawExpValue_ = value;
    if (auto curve = yawExpView()) curve->setCurrentEXPValue(value);
    if (auto field = yawExpTextField()) field->setText(fnd::format("%.2f", value));
}

// The stick position is drawn on the curve only; the field has no part in it.
void ZYRRCExpSettingCell::setCurrentThrottleRCPoint(float point) {
    currentThrottleRCPoint_ = point;
    if (auto curve = throttleExpView()) curve->setCurrentRCPoint(point);
}

void ZYRRCExpSettingCell::setCurrentYawRCPoint(float point) {
    currentYawRCPoint_ = point;
    if (auto curve = yawExpView()) curve->setCurrentRCPoint(point);
}

// Compares addresses, so a view that is neither of the two curves gives null.
std::shared_ptr<ZYRTextField> ZYRRCExpSettingCell::fieldOf(const ZYREXPView& view) const {
    if (&view == throttleExpView().get()) return throttleExpTextField();
    if (&view == yawExpView().get()) return yawExpTextField();
    return nullptr;
}

// Only the text follows a changing value; nothing is reported until didEXPViewSelectEXPValue.
void ZYRRCExpSettingCell::didEXPViewExpValueChangeTo(ZYREXPView& view, float value) {
    if (auto field = fieldOf(view)) field->setText(fnd::format("%.2f", value));
}

// Reports the chosen value. currentThrottleExpValue_ and currentYawExpValue_ stay as they are
// until their setters are called.
void ZYRRCExpSettingCell::didEXPViewSelectEXPValue(ZYREXPView& view, float value) {
    if (&view == throttleExpView().get()) {
        if (setThrottleExpValue_) setThrottleExpValue_(value);
    } else if (&view == yawExpView().get()) {
        if (setYawExpValue_) setYawExpValue_(value);
    }
}

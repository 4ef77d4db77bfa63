/*
 * Runs a white balance chooser with two pages, the value grid and a custom page whose slider sets
 * a colour temperature. Temperatures are bytes in units of 100 K; setWhiteBalanceValue turns them
 * into slider fractions and sliderValue turns them back. valueDown starts a timer that sends the
 * slider's value, valueChange only refreshes the label, and valueUp stops the timer and sends the
 * final value. Between down and up isChangingValue_ keeps outside values off the slider. The
 * visible page follows the grid's mark, a touch on the custom cell and the back button.
 */
#include "camera/advanced/ZYRCameraAdvancedMoreExtraWhiteBalanceView.h"

#include <algorithm>
#include <cmath>

#include "flightkit/ZYRVoiceManager.h"
#include "fnd/Format.h"
#include "ui/Image.h"
#include "ui/Strings.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"

namespace {

// Slider position p is the temperature value p + 20: 2000 K ... 10000 K in steps of 100 K.
constexpr int kTemperatureMin = 20;
constexpr int kTemperatureMax = 100;
constexpr int kKelvinPerStep = 100;
// The slider runs from 0 to 1 (the kit places labels by that fraction); its
// 81 positions are the fractions p / 80.
constexpr double kPositions = kTemperatureMax - kTemperatureMin;
constexpr const char* kChangeSound = "click.mp3";

}  // namespace

// The timer's block holds the view only weakly, so the view can go while the timer is still
// scheduled; it has to be invalidated here.
ZYRCameraAdvancedMoreExtraWhiteBalanceView::~ZYRCameraAdvancedMoreExtraWhiteBalanceView() { stopTimer(); }

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::registerOutlets(ui::OutletRegistry& r) {
    ZYRCameraAdvancedMoreExtraView::registerOutlets(r);
    r.outlet("customView", customView_);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("customSlider", customSlider_);
    r.outlet("valueLabel", valueLabel_);
    r.outlet("highlightedBgView", highlightedBgView_);
    r.outlet("backButton", backButton_);
    r.action("backAction:", [this](ui::Control&, const ui::Event*) { backAction(); });
    r.action("valueDown:", [this](ui::Control&, const ui::Event*) { valueDown(); });
    r.action("valueUp:", [this](ui::Control&, const ui::Event*) { valueUp(); });
    r.action("valueChange:", [this](ui::Control&, const ui::Event*) { valueChange(); });
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::willMoveToWindow(ui::Window* window) {
    ZYRCameraAdvancedMoreExtraView::willMoveToWindow(window);
    if (!window) stopTimer();
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::initCustomView() {
    isChangingValue_ = false;
    isInCustom_ = false;
    if (auto t = titleLabel()) t->setText(ui::localizedString("advanced_more_whitebalance_custom_intro"));
    auto back = backButton();
    auto bg = highlightedBgView();
    if (back && bg) bindHighlightedView(*back, *bg);
    if (auto slider = customSlider()) {
        slider->setThumbImage(ui::Image::named("fpv_advanced_slider_normal_icon"), ui::ControlStateNormal);
        slider->setMinimumValue(0);
        slider->setMaximumValue(1);
    }
    // Duration 0 puts both pages in their start state without a visible transition, matching
    // isInCustom_ = false above.
    if (auto custom = customView()) ::setHidden(*custom, true, 0.0, ZYRPopTransitionRight, {});
    if (auto container = moreExtraViewContinerView()) ::setHidden(*container, false, 0.0, ZYRPopTransitionLeft, {});
    updateValueLabel();
    // The grid was marked before this page existed: a camera already in the
    // custom mode opens it now (the mark will not move again to do so).
    if (selectedIndex_ == kZYRWhiteBalanceCustomIndex) setIsInCustom(true);
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::setIsInCustom(bool inCustom) {
    // Without this return a repeated call would run both page transitions again.
    if (inCustom == isInCustom_) return;
    isInCustom_ = inCustom;
    if (auto custom = customView()) ::setHidden(*custom, !inCustom, ZYRPopTransitionRight);
    if (auto container = moreExtraViewContinerView()) ::setHidden(*container, inCustom, ZYRPopTransitionLeft);
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::backAction() { setIsInCustom(false); }

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::setWhiteBalanceValue(std::uint8_t value) {
    // The pilot's finger wins over the camera's echo.
    if (isChangingValue_) return;
    // Values outside the range land on its ends: 0 becomes 20 and 120 becomes 100. A value of 56
    // puts the slider at (56 - 20) / 80 = 0.45, and the label reads 5600K.
    const int t = std::clamp<int>(value, kTemperatureMin, kTemperatureMax);
    whiteBalanceValue_ = static_cast<std::uint8_t>(t);
    if (auto slider = customSlider()) slider->setValue((t - kTemperatureMin) / kPositions, false);
    updateValueLabel();
}

std::uint8_t ZYRCameraAdvancedMoreExtraWhiteBalanceView::sliderValue() const {
    auto slider = customSlider();
    // Rounds to the nearest position: 0.46 * 80 = 36.8 gives 37, so the value is 57. Without a
    // slider the position is 0 and the value 20.
    const long position = slider ? std::lround(slider->value() * kPositions) : 0;
    return static_cast<std::uint8_t>(std::clamp<long>(position + kTemperatureMin, kTemperatureMin, kTemperatureMax));
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::updateValueLabel() {
    auto label = valueLabel();
    auto slider = customSlider();
    if (!label || !slider) return;
    const unsigned kelvin = static_cast<unsigned>((sliderValue() - kTemperatureMin) * kKelvinPerStep + 2000);
    label->setText(fnd::format("%uK", kelvin));
    // Only x follows the thumb; the label keeps its own y.
    const ui::Point thumb = UISliderZYRUIKit::centerByThumb(*slider);
    label->setCenter({thumb.x, label->center().y});
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::sendValue(std::uint8_t value) {
    auto keep = self();
    if (auto d = whiteBalanceDelegate()) d->didMoreExtraWhiteBalanceViewSelectWhiteBalanceValue(*this, value);
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::valueDown() {
    isChangingValue_ = true;
    // A second timer would replace the pointer to the first, which would then go on ticking with
    // nothing left to invalidate it.
    if (settingTimer_) return;
    std::weak_ptr<ZYRCameraAdvancedMoreExtraWhiteBalanceView> weak =
        std::static_pointer_cast<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(self());
    // Sent on every tick, changed or not, so the camera follows a held slider.
    settingTimer_ = fnd::Timer::scheduled(kZYRWhiteBalanceRepeatInterval, true, [weak](fnd::Timer&) {
        if (auto me = weak.lock()) me->sendValue(me->sliderValue());
    });
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::valueChange() {
    auto label = valueLabel();
    // Comparing the text before and after limits the click to movements that reach another 100 K
    // step.
    const std::string before = label ? label->text() : std::string();
    updateValueLabel();
    if (label && label->text() != before) ZYRVoiceManager::playVoice(kChangeSound);
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::valueUp() {
    stopTimer();
    // Cleared before setWhiteBalanceValue, which returns at once while the flag is set. That call
    // then snaps the thumb to its step, for example from 0.46 to 37 / 80 = 0.4625.
    isChangingValue_ = false;
    const std::uint8_t value = sliderValue();
    setWhiteBalanceValue(value);
    sendValue(value);
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::stopTimer() {
    if (!settingTimer_) return;
    settingTimer_->invalidate();
    // With the pointer empty, isRepeating is false again and the next valueDown can schedule a new
    // timer.
    settingTimer_.reset();
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::updateHighlighted() {
    // The page switches only when the base class has moved the mark. Otherwise any update in
    // custom mode would reopen the page right after the back button closed it.
    const int before = selectedIndex_;
    ZYRCameraAdvancedMoreExtraView::updateHighlighted();
    if (selectedIndex_ != before) setIsInCustom(selectedIndex_ == kZYRWhiteBalanceCustomIndex);
}

void ZYRCameraAdvancedMoreExtraWhiteBalanceView::buttonTouched(ZYRCameraAdvancedMoreExtraViewCell& cell) {
    const int index = indexOfCell(cell);
    auto object = settingObject();
    if (index < 0 || !object) return;
    const auto i = static_cast<unsigned>(index);
    // A different value within the list is only requested here. If the custom cell is already the
    // current one, the mark will not move, so the page is opened directly.
    if (i != object->curValue() && i < object->valueNum()) {
        askOwner(index);  // the custom page opens when the camera reports index 5
    } else if (index == kZYRWhiteBalanceCustomIndex) {
        setIsInCustom(true);
    }
}

/*
 * Shows one signed speed as a sector, a number without its sign and, for the vertical type, a pair
 * of icons that carry the sign. The type set by configureIndicateSectorViewType decides which of
 * these an update touches, so it belongs before the first speed; it starts at 0. The number's text
 * comes from the shared read-out code, which converts to the user's unit.
 */
#include "flight/ZYRAttitudeIndicateView.h"

#include <cmath>

#include "ZYRWidget/ZYRUIKitText.h"
#include "flight/ZYRAttitudeReadouts.h"
#include "ui/Image.h"

namespace {
constexpr const char* kGaugeUpNormal = "osd_attitude_speed_up_normal";
constexpr const char* kGaugeUpHighlighted = "osd_attitude_speed_up_highlighted";
constexpr const char* kGaugeDownNormal = "osd_attitude_speed_down_normal";
constexpr const char* kGaugeDownHighlighted = "osd_attitude_speed_down_highlighted";
// The gauges' read-outs are pad-sized on every screen (they exist on the pad only).
constexpr ZYRReadoutFontSizes kGaugeReadoutSizes{18, 13};
}  // namespace

ZYRAttitudeIndicateView::ZYRAttitudeIndicateView(const ui::Rect& frame) : ui::View(frame) {
    sectorView_ = std::make_shared<ZYRIndicateSectorView>(ui::Rect{10, 0, 35, 35});
    addSubview(sectorView_);
    headTipLabel_ = std::make_shared<ui::Label>(ui::Rect{30, 11, 23, 13});
    headTipLabel_->setBackgroundColor(ui::Color::clear());
    headTipLabel_->setTextColor(ui::Color::white());
    headTipLabel_->setFont(ui::Font::systemFont(12));
    addSubview(headTipLabel_);
    numberLabel_ = std::make_shared<ui::Label>(ui::Rect{30, 15, 70, 30});
    numberLabel_->setBackgroundColor(ui::Color::clear());
    setFontByCustom(*numberLabel_, ZYRCustomFontDemi, 17);
    numberLabel_->setLineBreakMode(ui::LineBreakMode::Clip);
    numberLabel_->setTextColor(ui::Color::white());
    addSubview(numberLabel_);
    positiveIcon_ = std::make_shared<ui::ImageView>(ui::Image::named(kGaugeUpNormal));
    positiveIcon_->setFrame({4, 2, 8, 14});
    addSubview(positiveIcon_);
    negativeIcon_ = std::make_shared<ui::ImageView>(ui::Image::named(kGaugeDownNormal));
    negativeIcon_->setFrame({4, 18, 8, 14});
    addSubview(negativeIcon_);
    // Comes last because it writes to numberLabel_, which has to exist by then.
    reset();
}

// The type goes to the sector and is kept here for later updates. A value other than 0 or 1 leaves
// the icons as they were, and updates then do no more than ask the sector to redraw.
void ZYRAttitudeIndicateView::configureIndicateSectorViewType(int type) {
    sectorView_->setIndicateSectorViewTypeInSectorView(type);
    indicateSectorViewType_ = type;
    if (type == 0) showPositiveAndNegativeIcon(true);
    else if (type == 1) showPositiveAndNegativeIcon(false);
}

void ZYRAttitudeIndicateView::showPositiveAndNegativeIcon(bool show) {
    positiveIcon_->setHidden(!show);
    negativeIcon_->setHidden(!show);
}

void ZYRAttitudeIndicateView::updateAttitudeViewWithSpeed(float speed) {
    if (indicateSectorViewType_ == 0) {
        // Both tests are strict, so at exactly 0 neither icon is highlighted. At -2.5 the sink
        // icon is, and the number is built from 2.5.
        positiveIcon_->setImage(ui::Image::named(speed > 0 ? kGaugeUpHighlighted : kGaugeUpNormal));
        negativeIcon_->setImage(ui::Image::named(speed < 0 ? kGaugeDownHighlighted : kGaugeDownNormal));
        sectorView_->setCurrentValue(speed);
        set_v_speed_text(speed);
    } else if (indicateSectorViewType_ == 1) {
        sectorView_->setCurrentValue(speed);
        set_h_speed_text(speed);
    }
    sectorView_->setNeedsDisplay();
}

void ZYRAttitudeIndicateView::set_v_speed_text(float speed) {
    numberLabel_->setAttributedText(attitudeSpeedReadout(std::fabs(speed), kGaugeReadoutSizes));
}

void ZYRAttitudeIndicateView::set_h_speed_text(float speed) { set_v_speed_text(speed); }

// Changes the number alone; the sector and icons keep their last state until the next speed.
void ZYRAttitudeIndicateView::reset() {
    numberLabel_->setText("N/A");
}

/*
 * Keeps two values per channel, the latest power and its running average, and paints them over a
 * numbered scale. Setup must run initObject before initUI, because the labels are built from the
 * channel count. After that updatePoints changes the data, setShowIllegalPoints changes the
 * layout, and both request the redraw in which drawRect reads the state. Arrays and the current
 * channel are 0-based, while the legal limits and the label texts are 1-based.
 */
#include "remotepanels/ZYRRadioSnrDrawView.h"

#include <algorithm>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "fnd/ThreadCheck.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "ui/Canvas.h"
#include "ui/Strings.h"

namespace {

constexpr const char* kIsmChannelsKey = "radio_ism_channel";
constexpr double kCaptionY = -24, kCaptionHeight = 20;
constexpr double kScaleLabelWidth = 40, kScaleLabelHeight = 20, kScaleLabelFontSize = 15;
constexpr double kBarWidth = 5, kGridLineWidth = 1.5, kAverageLineWidth = 2, kDotDiameter = 6;
constexpr double kPowerRange = 40, kLowestRSSI = -100;

}  // namespace

ZYRRadioSnrDrawView::ZYRRadioSnrDrawView() = default;

ZYRRadioSnrDrawView::ZYRRadioSnrDrawView(const ui::Rect& frame) : ZYRView(frame) {
    initObject();
    initUI();
}

void ZYRRadioSnrDrawView::awakeFromNib() {
    ZYRView::awakeFromNib();
    initObject();
    initUI();
}

void ZYRRadioSnrDrawView::initObject() {
    count_ = kChannelCount;
    points_.assign(std::size_t(count_), 0.0f);
    averagePoints_.assign(std::size_t(count_), 0.0f);
    averageCount_ = 0;
    // The frame held at this moment is the one setShowIllegalPoints goes back to for the full
    // range, so it has to be taken before any narrowing.
    originFrame_ = frame();
    currentPoint_ = 0;
    minLegalPoint_ = kMinLegalPoint;
    maxLegalPoint_ = kMaxLegalPoint;
    showIllegalPoints_ = true;
    scaleLabelOffset_ = kScaleLabelOffset;
}

void ZYRRadioSnrDrawView::initUI() {
    setBackgroundColor(ui::Color::clear());
    const double w = bounds().width(), h = bounds().height();
    // Setup can run more than once on the same view, so the old caption and scale labels are
    // removed before new ones are added.
    if (ismChannelsLabel_) ismChannelsLabel_->removeFromSuperview();
    // With y at -24 and a height of 20 the caption lies wholly above the view's top edge, so it
    // shows only while the view does not clip its subviews.
    ismChannelsLabel_ = std::make_shared<ZYRLabel>(ui::Rect(0, kCaptionY, w, kCaptionHeight));
    ismChannelsLabel_->setText(ui::localizedString(kIsmChannelsKey));
    ismChannelsLabel_->setTextColor(ui::Color::white());
    ismChannelsLabel_->setTextAlignment(ui::TextAlignment::Center);
    ismChannelsLabel_->setBackgroundColor(ui::Color::clear());
    setFontByCustom(*ismChannelsLabel_, ZYRCustomFontBook,
                    UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? 15.0f : 12.0f);
    addSubview(ismChannelsLabel_);

    for (auto& l : scaleXLabels_) l->removeFromSuperview();
    scaleXLabels_.clear();
    // Dividing by one more than the count leaves a free step at both ends. A width of 330 with 32
    // channels gives a step of 10, with channel 1 at x 10 and channel 32 at x 320.
    const double step = w / (count_ + 1);
    for (int i = 1; i <= count_; ++i) {
        auto l = std::make_shared<ZYRLabel>(
            ui::Rect(step * i - kScaleLabelWidth / 2, h - kScaleLabelOffset, kScaleLabelWidth, kScaleLabelHeight));
        l->setText(std::to_string(i));
        l->setTextColor(ui::Color::lightGray());
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setBackgroundColor(ui::Color::clear());
        l->setFont(ui::Font::systemFont(kScaleLabelFontSize));
        setFontByCustom(*l, ZYRCustomFontBook);
        addSubview(l);
        scaleXLabels_.push_back(l);
    }
}

float ZYRRadioSnrDrawView::powerForRSSI(int rssi) {
    const double r = ZYROFDMPushFrequencyPowerPack::powerTransFromRSSI(rssi);
    // Maps the 40 dB span onto 0..100: -100 gives 0, -92 gives 8 * 100 / 40 = 20, and -60 gives
    // 100.
    return static_cast<float>((r - kLowestRSSI) * 100.0 / kPowerRange);
}

void ZYRRadioSnrDrawView::updatePoints(const std::int8_t* rssi, int count) {
    ZYR_ASSERT_MAIN_THREAD();
    // An empty push is ignored and the chart keeps what it showed.
    if (!rssi || count <= 0) return;
    // Averages of another channel count cannot be carried over, so both arrays are resized and the
    // run starts again.
    if (count != count_) {
        count_ = count;
        points_.assign(std::size_t(count_), 0.0f);
        averagePoints_.assign(std::size_t(count_), 0.0f);
        averageCount_ = 0;
    }
    // The restart needs no clearing of the averages: the next push has c = 1, which multiplies the
    // old average by 0.
    if (averageCount_ > kAverageRun) averageCount_ = 0;
    const int c = ++averageCount_;
    for (std::size_t i = 0; i < std::size_t(count_); ++i) {
        const float p = powerForRSSI(rssi[i]);
        points_[i] = p;
        // Incremental mean, which needs no history. With c = 3, an old average of 20 and a new
        // power of 50 it gives (50 + 20 * 2) / 3 = 30.
        averagePoints_[i] = (p + averagePoints_[i] * float(c - 1)) / float(c);
    }
    setNeedsDisplay();
}

void ZYRRadioSnrDrawView::clearPoints() {
    ZYR_ASSERT_MAIN_THREAD();
    std::fill(points_.begin(), points_.end(), 0.0f);
    std::fill(averagePoints_.begin(), averagePoints_.end(), 0.0f);
    averageCount_ = 0;
}

// Both limits count, so 13..20 gives 8. The floor of 1 keeps reversed limits from yielding a zero
// or negative count, which callers use as a divisor and a size.
int ZYRRadioSnrDrawView::legalCount() const { return std::max(1, int(maxLegalPoint_) - int(minLegalPoint_) + 1); }

ui::Color ZYRRadioSnrDrawView::barColor(int index) const {
    // Tested first, so the channel in use stays blue even when its power is above the red
    // threshold.
    if (index == currentPoint_) return kBlue;
    if (index >= 0 && std::size_t(index) < points_.size() && points_[std::size_t(index)] > kInterferencePower) return kRed;
    return kGreen;
}

void ZYRRadioSnrDrawView::setShowIllegalPoints(bool show) {
    ZYR_ASSERT_MAIN_THREAD();
    // Repeating the current mode does nothing, so a new container rect or new limits take effect
    // on the labels and frame only at the next real switch.
    if (show == showIllegalPoints_) return;
    showIllegalPoints_ = show;
    // The band's step comes from the container rect, which must therefore be set before the band
    // is shown. A width of 180 with 8 channels gives a step of 20.
    const double a = show ? originFrame_.width() / (count_ + 1) : containerRect_.width() / (legalCount() + 1);
    const double h = bounds().height();
    const std::size_t shown = show ? scaleXLabels_.size() : std::size_t(legalCount());
    for (std::size_t i = 0; i < scaleXLabels_.size(); ++i) {
        auto& l = scaleXLabels_[i];
        l->setCenter({a * double(i + 1), h - kScaleLabelOffset + l->bounds().height() / 2});
        // The same labels serve both modes: for the band 13..20 the first eight are renumbered 13
        // to 20 and the others hidden.
        l->setText(std::to_string(show ? int(i) + 1 : int(minLegalPoint_) + int(i)));
        l->setHidden(i >= shown);
    }
    // Only the width differs between the modes. It is the width the label step was computed from,
    // so drawRect arrives at the same step and the bars stand over their numbers.
    setFrame(show ? originFrame_
                  : ui::Rect(originFrame_.x(), originFrame_.y(), containerRect_.width(), originFrame_.height()));
    if (ismChannelsLabel_) {
        ui::Rect c = ismChannelsLabel_->frame();
        // Centred on the bounds just changed, so this has to follow setFrame. The caption keeps
        // its width and may stick out equally on both sides.
        ismChannelsLabel_->setFrame({(bounds().width() - c.width()) / 2, c.y(), c.width(), c.height()});
    }
    setNeedsDisplay();
}

void ZYRRadioSnrDrawView::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    const double w = bounds().width(), b = bounds().height() - scaleLabelOffset_;
    const int n = showIllegalPoints_ ? count_ : legalCount();
    // Turns the 1-based lower limit into an array index: a band from 13 starts at index 12.
    const int f = showIllegalPoints_ ? 0 : int(minLegalPoint_) - 1;
    const double e = w / (n + 1);
    // Shades the legal band from the centre of its first channel to that of its last. With a step
    // of 10 that is x 130 to 200.
    if (showIllegalPoints_)
        canvas.fillRect({e * minLegalPoint_, 0, e * (maxLegalPoint_ - minLegalPoint_), b}, ui::Color::white().withAlpha(0.1));
    // A band reaching past the pushed channels draws what there is.
    auto valueAt = [](const std::vector<float>& v, int index) {
        return index >= 0 && std::size_t(index) < v.size() ? double(v[std::size_t(index)]) : 0.0;
    };
    // Canvas y grows downwards, so power 100 lands at 0 and power 0 on the baseline b; with b =
    // 200, a power of 25 gives 150.
    auto y = [b](double v) { return (100.0 - v) * b / 100.0; };
    for (int g = 0; g < n; ++g) {
        const double x = e * (g + 1);
        canvas.setStrokeColor(ui::Color::gray(0.5).withAlpha(0.5));
        canvas.setLineWidth(kGridLineWidth);
        canvas.drawLine({x, 0}, {x, b});
        canvas.setStrokeColor(barColor(f + g));
        canvas.setLineWidth(kBarWidth);
        canvas.drawLine({x, b}, {x, y(valueAt(points_, f + g))});
    }
    canvas.setStrokeColor(ui::Color::white());
    canvas.setLineWidth(kAverageLineWidth);
    // Joins neighbouring averages, so a single channel gets no line, just its dot.
    for (int j = 1; j < n; ++j)
        canvas.drawLine({e * j, y(valueAt(averagePoints_, f + j - 1))}, {e * (j + 1), y(valueAt(averagePoints_, f + j))});
    // A pass of its own after the line, so that no segment is painted over a dot.
    for (int k = 0; k < n; ++k) {
        const double cx = e * (k + 1), cy = y(valueAt(averagePoints_, f + k));
        canvas.setFillColor(f + k == currentPoint_ ? kBlue : ui::Color::white());
        canvas.fillEllipse({cx - kDotDiameter / 2, cy - kDotDiameter / 2, kDotDiameter, kDotDiameter});
    }
}

/*
 * Draws a bar from two stretchable image layers that meet in the middle, of which at most one is
 * given a length at a time. buildLayers and buildSeperators throw away their old layers and make
 * new ones from the current bounds and orientation, so layoutSubviews calls both. setProcess
 * stores the value first and then sizes the layers; buildLayers ends with it, so a rebuilt bar
 * takes up the last value.
 */
#include "remotepanels/ZYRRCCalibrateProcessView.h"

#include <algorithm>
#include <cmath>

#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/Screen.h"

namespace {

// Nine marks cut the bar into ten equal parts; the 5 and 10.0 in buildSeperators depend on this
// count.
constexpr int kSeperatorCount = 9;

std::shared_ptr<ui::Layer> fillingLayer(const char* image, ui::Point anchor, const ui::Rect& centre) {
    auto layer = std::make_shared<ui::Layer>();
    layer->setContentsScale(ui::Screen::main().scale());
    layer->setContents(ui::Image::named(image));
    layer->setAnchorPoint(anchor);
    layer->setContentsCenter(centre);
    return layer;
}

}  // namespace

ZYRRCCalibrateProcessView::ZYRRCCalibrateProcessView() { setBackgroundColor(ui::Color::clear()); }

ZYRRCCalibrateProcessView::ZYRRCCalibrateProcessView(const ui::Rect& frame) : ZYRView(frame) {
    setBackgroundColor(ui::Color::clear());
}

void ZYRRCCalibrateProcessView::setProcessViewType(unsigned type) {
    // The type starts as vertical, so the layer check lets a first call with that type still build
    // the layers.
    if (processViewType_ == type && normalLayer_) return;
    processViewType_ = type;
    buildLayers();
}

void ZYRRCCalibrateProcessView::setHasSeperator(bool has) {
    hasSeperator_ = has;
    buildSeperators();
}

void ZYRRCCalibrateProcessView::layoutSubviews() {
    ZYRView::layoutSubviews();
    const ui::Rect b = bounds();
    layer()->setCornerRadius((horizontal() ? b.height() : b.width()) / 2);
    layer()->setBorderWidth(1);
    layer()->setBorderColor(ui::Color(1, 1, 1, 0.2));
    buildLayers();
    // Added after the fillings so that the marks lie on top.
    buildSeperators();
}

void ZYRRCCalibrateProcessView::buildLayers() {
    if (normalLayer_) normalLayer_->removeFromSuperlayer();
    if (reverseLayer_) reverseLayer_->removeFromSuperlayer();
    const ui::Rect b = bounds();
    const ui::Point centre(b.width() / 2, b.height() / 2);
    if (horizontal()) {
        // The anchor is the edge held at the bar's centre: the left edge here, so a wider layer
        // grows to the right.
        normalLayer_ = fillingLayer("rc_calibrate_process_right", {0, 0.5}, ui::Rect(0.1, 0, 0.3, 1));
        reverseLayer_ = fillingLayer("rc_calibrate_process_left", {1, 0.5}, ui::Rect(0.6, 0, 0.3, 1));
        for (const auto& l : {normalLayer_, reverseLayer_}) l->setBounds(ui::Rect(0, 0, 0, std::max(0.0, b.height() - 2)));
    } else {
        normalLayer_ = fillingLayer("rc_calibrate_process_up", {0.5, 1}, ui::Rect(0, 0.3, 1, 0.6));
        reverseLayer_ = fillingLayer("rc_calibrate_process_down", {0.5, 0}, ui::Rect(0, 0.1, 1, 0.6));
        for (const auto& l : {normalLayer_, reverseLayer_}) l->setBounds(ui::Rect(0, 0, std::max(0.0, b.width() - 2), 0));
    }
    for (const auto& l : {normalLayer_, reverseLayer_}) {
        l->setPosition(centre);
        layer()->addSublayer(l);
    }
    setProcess(process_, false);
}

void ZYRRCCalibrateProcessView::buildSeperators() {
    for (const auto& l : seperatorLayers_) l->removeFromSuperlayer();
    seperatorLayers_.clear();
    if (!hasSeperator_) return;
    const ui::Rect b = bounds();
    for (int i = 1; i <= kSeperatorCount; ++i) {
        const bool middle = i == 5;
        const double thickness = middle ? 2 : 1;
        auto mark = std::make_shared<ui::Layer>();
        mark->setBackgroundColor(ui::Color(1, 1, 1, middle ? 0.4 : 0.2));
        if (horizontal()) {
            // For a width of 200, mark 3 is centred on x = 60 and the thicker mark 5 spans 99 to
            // 101.
            const double x = b.width() * i / 10.0, h = b.height() / 2;
            mark->setFrame(ui::Rect(x - thickness / 2, (b.height() - h) / 2, thickness, h));
        } else {
            const double y = b.height() * i / 10.0, w = b.width() / 2;
            mark->setFrame(ui::Rect((b.width() - w) / 2, y - thickness / 2, w, thickness));
        }
        layer()->addSublayer(mark);
        seperatorLayers_.push_back(mark);
    }
}

void ZYRRCCalibrateProcessView::setProcess(float value, bool animated) {
    value = std::clamp(value, -1.0f, 1.0f);
    process_ = value;
    if (!normalLayer_ || !reverseLayer_) return;
    const ui::Rect b = bounds();
    // Full deflection fills about half the bar: a horizontal width of 202 and a value of -0.5 give
    // 0.5 * 200 / 2 = 50, for the reverse layer.
    const double length = horizontal() ? std::fabs(value) * (b.width() - 2) / 2 : std::fabs(value) * (b.height() - 1) / 2;
    auto sized = [&](const std::shared_ptr<ui::Layer>& l, double len) {
        ui::Rect r = l->bounds();
        if (horizontal()) r.size.width = len;
        else r.size.height = len;
        return r;
    };
    const ui::Rect normal = sized(normalLayer_, value >= 0 ? length : 0);
    const ui::Rect reverse = sized(reverseLayer_, value >= 0 ? 0 : length);
    for (const auto& [l, r] : {std::pair{normalLayer_, normal}, std::pair{reverseLayer_, reverse}}) {
        if (animated) {
            // Starts from the size now on screen, so a value arriving during an animation
            // continues without a jump.
            auto a = ui::BasicAnimation::make("bounds", l->presentation().bounds, r, 0.1);
            a->fillMode = ui::FillMode::Forwards;
            a->removedOnCompletion = false;
            l->addAnimation(a, "left_bounds");
        }
        // The layer's own bounds must change as well, as the animation affects only what is
        // presented.
        l->setBounds(r);
    }
}

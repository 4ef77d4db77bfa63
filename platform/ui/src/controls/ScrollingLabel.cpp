/*
 * Scrolls text that is too wide for the label in an endless loop, and leaves text that fits to the
 * ordinary label drawing. The long text is rendered once into a strip layer that an animation
 * moves, optionally under a mask that fades both ends. Content changes go through restart, which
 * keeps a running pass if the look is the same; stop removes the layers and returns to plain
 * drawing.
 */
#include "ui/ScrollingLabel.h"

#include <cmath>
#include <limits>

#include "ui/Animation.h"
#include "ui/Canvas.h"
#include "ui/Layer.h"
#include "ui/LayoutProperties.h"

namespace ui {

namespace {
constexpr const char* kScrollKey = "scrolling_label_pass";
}

ScrollingLabel::ScrollingLabel() { setClipsToBounds(true); }
ScrollingLabel::ScrollingLabel(const Rect& frame) : Label(frame) {
    setClipsToBounds(true);
    // Virtual calls made while the Label base is being built do not reach this class, so scrolling
    // is started explicitly.
    restart();
}

void ScrollingLabel::setScrollDuration(double seconds) {
    // Written as a negated comparison so that NaN is refused along with zero and negatives.
    if (!(seconds > 0) || seconds == scrollDuration_) return;
    scrollDuration_ = seconds;
    // The duration is not part of the key restart compares, so without this stop the running pass
    // would carry on unchanged. The same holds for the fade length and gap.
    stop();
    restart();
}

void ScrollingLabel::setFadeLength(double points) {
    if (!(points >= 0) || points == fadeLength_) return;
    fadeLength_ = points;
    stop();
    restart();
}

void ScrollingLabel::setGap(double points) {
    if (!(points >= 0) || points == gap_) return;
    gap_ = points;
    stop();
    restart();
}

std::shared_ptr<Layer> ScrollingLabel::scrollLayer() const { return strip_; }

double ScrollingLabel::currentOffset() const {
    if (!strip_) return 0;
    // The animation leaves the layer's own position at the start, so the difference is the
    // distance moved: from 0 down to minus one pass.
    return strip_->presentation().position.x - strip_->position().x;
}

void ScrollingLabel::contentChanged() { restart(); }

void ScrollingLabel::stop() {
    bool was = scrolling_;
    if (strip_) strip_->removeFromSuperlayer();
    strip_.reset();
    if (fade_) layer()->setMask(nullptr);
    fade_.reset();
    scrolling_ = false;
    shownKey_.clear();
    // The label has to draw its text itself again, now that the strip is gone.
    if (was) setNeedsDisplay();
}

void ScrollingLabel::restart() {
    const std::string& t = text();
    Rect b = bounds();
    Font f = effectiveFont();
    double textWidth = t.empty() ? 0 : std::ceil(f.sizeOfText(t).width);
    // Empty text, an empty frame or text that fits needs no strip.
    if (t.empty() || b.width() <= 0 || b.height() <= 0 || textWidth <= b.width()) {
        stop();
        return;
    }
    Color c = textColor();
    // What the strip shows; an unchanged one keeps its pass running.
    char look[160];
    std::snprintf(look, sizeof look, "|%s|%.3f|%.4f,%.4f,%.4f,%.4f|%.2fx%.2f", f.familyName().c_str(), f.pointSize(),
                  c.r, c.g, c.b, c.a, b.width(), b.height());
    std::string key = t + look;
    if (scrolling_ && key == shownKey_) return;
    stop();

    // The text twice, one pass apart: moving by one pass shows the same picture again.
    double pass = textWidth + gap_;
    Rect line = textRectForBounds(b, 1);
    Size stripSize{pass + textWidth, b.height()};
    ImageContext ctx(stripSize, 0);
    for (double x : {0.0, pass})
        ctx.canvas().drawText(t, Rect{x, line.y() - b.y(), textWidth + 1, line.height()}, f, c, TextAlignment::Left,
                              LineBreakMode::Clip, 1);
    strip_ = Layer::make();
    strip_->setContents(ctx.makeImage());
    strip_->setFrame({0, 0, stripSize.width, stripSize.height});
    Point start = strip_->position();
    auto anim = BasicAnimation::make("position", AnimValue(start), AnimValue(Point{start.x - pass, start.y}),
                                     scrollDuration_, TimingFunction::linear());
    anim->repeatCount = std::numeric_limits<float>::infinity();
    layer()->addSublayer(strip_);
    strip_->addAnimation(anim, kScrollKey);

    if (fadeLength_ > 0) {
        // A fade of 20 in a 200 point label gives 0.1, so the stops are 0, 0.1, 0.9 and 1. The cap
        // at 0.5 keeps the two inner stops from crossing in a narrow label.
        double edge = std::min(0.5, fadeLength_ / b.width());
        fade_ = GradientLayer::make();
        fade_->setFrame({0, 0, b.width(), b.height()});
        // As a mask, clear hides the strip and black shows it, so the text fades at both ends.
        fade_->setColors({Color::clear(), Color::black(), Color::black(), Color::clear()});
        fade_->setLocations({0, edge, 1 - edge, 1});
        fade_->setStartPoint({0, 0.5});
        fade_->setEndPoint({1, 0.5});
        fade_->setShouldRasterize(true);
        layer()->setMask(fade_);
    }
    scrolling_ = true;
    shownKey_ = key;
    // Redraws with scrolling_ set, which removes the label's own text from behind the strip.
    setNeedsDisplay();
}

void ScrollingLabel::drawRect(Canvas& canvas, const Rect& rect) {
    // While scrolling the strip layer shows the text.
    if (!scrolling_) Label::drawRect(canvas, rect);
}

const LayoutPropertyTable& ScrollingLabel::layoutProperties() {
    static const LayoutPropertyTable table = LayoutProperties<ScrollingLabel>(Label::layoutProperties())
                                                 .add("scrollDuration", &ScrollingLabel::setScrollDuration)
                                                 .add("fadeLength", &ScrollingLabel::setFadeLength)
                                                 .add("gap", &ScrollingLabel::setGap)
                                                 .table();
    return table;
}

}  // namespace ui

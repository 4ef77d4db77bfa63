/*
 * Turns a value into a thumb position and a drag back into a value. create() builds the parts
 * through setupUI(), which attaches a pan recognizer to the touch area; each movement reaches
 * thumbPan(), which updates value_, tells the delegate and has setupUIFrame() redraw. value_ is
 * the single source for the drawing, so setters and drags both end in setupUIFrame().
 */
#include "ZYRWidget/ZYRSimpleSlider.h"

#include <algorithm>
#include <cmath>

#include "ui/Button.h"

ZYRSimpleSlider::ZYRSimpleSlider(const ui::Rect& frame) : ZYRView(frame) {
    setBackgroundColor(ui::Color::clear());
    // The thumb is centred on the view's top edge, so half of it lies outside the bounds and must
    // not be cut off.
    setClipsToBounds(false);
    setUserInteractionEnabled(true);
    lastFrame_ = frame;
}

std::shared_ptr<ZYRSimpleSlider> ZYRSimpleSlider::create(const ui::Rect& frame) {
    auto s = std::make_shared<ZYRSimpleSlider>(frame);
    s->setupUI();
    return s;
}

void ZYRSimpleSlider::setupUI() {
    if (!leftTrackView_) {
        leftTrackView_ = std::make_shared<ui::View>();
        leftTrackView_->setBackgroundColor(ui::Color(0.3, 0.9, 1.0, 1.0));
        leftTrackView_->layer()->setCornerRadius(1.0);
        leftTrackView_->layer()->setMasksToBounds(true);
        leftTrackView_->setUserInteractionEnabled(false);
    }
    if (!rightTrackView_) {
        rightTrackView_ = std::make_shared<ui::View>();
        rightTrackView_->setBackgroundColor(ui::Color(0.717, 0.717, 0.717, 1.0));
        rightTrackView_->layer()->setCornerRadius(1.0);
        rightTrackView_->layer()->setMasksToBounds(true);
        rightTrackView_->setUserInteractionEnabled(false);
    }
    if (!thumbView_) {
        auto b = std::make_shared<ui::Button>(ui::Rect(0, 0, 6, 25));
        // The larger touch view takes the drags, not the thumb itself.
        b->setUserInteractionEnabled(false);
        b->setBackgroundColor(ui::Color::gray(1.0, 0.7));
        thumbView_ = b;
        thumnOriginWidth_ = 6;
    } else {
        // A thumb supplied beforehand is kept, and its own width is the one restored after a slow
        // drag.
        thumnOriginWidth_ = static_cast<float>(thumbView_->bounds().width());
    }
    if (!thumbTouchView_) {
        thumbTouchView_ = std::make_shared<ui::View>(ui::Rect({0, 0}, thumbTouchSize_));
        thumbTouchView_->setBackgroundColor(ui::Color::clear());
        thumbTouchView_->setUserInteractionEnabled(true);
    }
    addSubview(leftTrackView_);
    addSubview(rightTrackView_);
    addSubview(thumbView_);
    addSubview(thumbTouchView_);
    setupGestures();
    setupUIFrame();
    // From here on setFrame() may lay the parts out.
    setUp_ = true;
}

void ZYRSimpleSlider::setupGestures() {
    // The slider is not yet owned while it is being constructed: the
    // recognizer reaches it through its touch view's superview.
    ui::View* touch = thumbTouchView_.get();
    panGR_ = std::make_shared<ui::PanGestureRecognizer>([touch](ui::GestureRecognizer& g) {
        // If the touch view has no slider above it, the cast gives null and the pan is ignored.
        if (auto* s = dynamic_cast<ZYRSimpleSlider*>(touch->superviewPtr()))
            s->thumbPan(static_cast<ui::PanGestureRecognizer&>(g));
    });
    panGR_->minimumNumberOfTouches = 1;
    panGR_->maximumNumberOfTouches = 1;
    thumbTouchView_->addGestureRecognizer(panGR_);
}

void ZYRSimpleSlider::setupUIFrame() {
    // The value setters may be called before the parts exist; the stored value is then drawn by
    // setupUI().
    if (!leftTrackView_) return;
    float x = currentValueToFrame();
    double W = frame().width();
    // The two tracks meet under the thumb: at width 200 and value 0.5 of 0 to 1, the left covers 0
    // to 100 and the right 100 to 200.
    leftTrackView_->setFrame({0, 0, x, sliderTrackHight_});
    rightTrackView_->setFrame({x, 0, W - x, sliderTrackHight_});
    thumbView_->setCenter({x, 0});
    thumbTouchView_->setCenter(thumbView_->center());
}

float ZYRSimpleSlider::valueToFrame(float v) const {
    float range = maximumValue_ - minimumValue_;
    // An empty or reversed range would divide by zero or give std::clamp its limits in the wrong
    // order.
    if (range <= 0) return 0;
    float c = std::clamp(v, minimumValue_, maximumValue_);
    // For a range of 0 to 10 and width 200, 2.5 gives 50, and 12 is held at 200.
    return (c - minimumValue_) * static_cast<float>(frame().width()) / range;
}

float ZYRSimpleSlider::frameToValue(float x) const {
    float range = maximumValue_ - minimumValue_;
    float w = static_cast<float>(bounds().width());
    if (range <= 0 || w <= 0) return 0;
    // The inverse of valueToFrame(): with a range of 10 to 20 and width 200, x = 50 gives 10 +
    // 0.25 * 10 = 12.5. Positions past either end give the end values.
    return minimumValue_ + (std::clamp(x, 0.0f, w) / w) * range;
}

void ZYRSimpleSlider::setValue(float v) {
    if (v == value_) return;
    // The value is stored as given; only its drawn position is limited to the range. The delegate
    // hears of drags, not of this call.
    value_ = v;
    setupUIFrame();
}
void ZYRSimpleSlider::setMinimumValue(float v) {
    if (v == minimumValue_) return;
    minimumValue_ = v;
    setupUIFrame();
}
void ZYRSimpleSlider::setMaximumValue(float v) {
    if (v == maximumValue_) return;
    maximumValue_ = v;
    setupUIFrame();
}

void ZYRSimpleSlider::setFrame(const ui::Rect& f) {
    // The base class goes first because setupUIFrame() reads the new width from frame().
    ZYRView::setFrame(f);
    if (f != lastFrame_) {
        lastFrame_ = f;
        if (setUp_) setupUIFrame();
    }
}

std::shared_ptr<ui::View> ZYRSimpleSlider::hitTest(ui::Point p, const ui::Event* event) {
    if (!thumbTouchView_) return nullptr;
    // Only the touch area around the thumb reacts, even where it reaches outside the slider; a tap
    // on the bare track does nothing.
    return thumbTouchView_->hitTest(thumbTouchView_->convertPointFrom(p, this), event);
}

void ZYRSimpleSlider::becameAccurate(bool accurate) {
    std::weak_ptr<ui::View> weakThumb = thumbView_;
    float width = accurate ? 1.0f : thumnOriginWidth_;
    ui::View::animate(0.1, [weakThumb, width] {
        auto t = weakThumb.lock();
        if (!t) return;
        ui::Rect b = t->bounds();
        // Only the width changes; the thumb keeps its height.
        t->setBounds({b.origin, {width, b.height()}});
    });
}

void ZYRSimpleSlider::thumbPan(ui::PanGestureRecognizer& g) {
    // Measured in the slider's own coordinates, where the track starts at y = 0, so l.y tells how
    // far the finger is from it.
    ui::Point l = g.locationInView(this);
    auto report = [this] {
        if (auto d = sliderDelegate()) d->valueChanged(value_, *this);
    };
    switch (g.state()) {
        case ui::GestureState::Began:
            changeStartValue_ = value_;
            accurateMoveStartPoint_ = l;
            break;
        case ui::GestureState::Changed: {
            // Setting either distance to 0 turns the slow drag off.
            if (accuratePanRange_ == 0 || nonAccuratePanRange_ == 0 || std::fabs(l.y) < nonAccuratePanRange_) {
                value_ = frameToValue(static_cast<float>(l.x));
                if (isaccurateMoving_) becameAccurate(false);
                isaccurateMoving_ = false;
            } else {
                if (!isaccurateMoving_) {
                    becameAccurate(true);
                    // The slow drag counts from where the finger entered it, so the thumb does not
                    // jump at the change.
                    accurateMoveStartPoint_ = l;
                }
                isaccurateMoving_ = true;
                double gr = std::min(1.0, std::fabs(l.y - nonAccuratePanRange_) / double(accuratePanRange_));
                // The ratio falls from 1 to 0.1 with distance. With the default ranges, a finger
                // at y = 150 gives gr = 100 / 200 = 0.5 and ratio 0.55, so 20 points of travel
                // move the thumb 11.
                double ratio = (1 - gr) * 0.9 + 0.1;
                double sx = accurateMoveStartPoint_.x;
                value_ = frameToValue(static_cast<float>(sx + ratio * (l.x - sx)));
            }
            report();
            // Drawn after the report, so a value the delegate sets in its callback is the one
            // shown.
            setupUIFrame();
            break;
        }
        case ui::GestureState::Ended:
        // A cancelled drag keeps the value reached, reports it once more and restores the thumb's
        // width, just as a finished one does.
        case ui::GestureState::Cancelled:
            if (isaccurateMoving_) {
                becameAccurate(false);
                isaccurateMoving_ = false;
            }
            report();
            break;
        default: break;
    }
}

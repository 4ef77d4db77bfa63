/*
 * Draws a range from `startPos_` and `length_` and passes long presses on to a handler. A press
 * does not move the range here: gestureAction only reports it, and the frame follows when someone
 * calls selectStart. All placing is done in updateUI, which runs after a new range and on each
 * layout pass. Most outlets are held weakly, so they are locked and tested for null before use.
 */
#include "editor/timeline/ZYRVETimeLineObjectRangeSelectView.h"

#include <algorithm>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "editor/timeline/ZYRVETimelineLook.h"

std::shared_ptr<ZYRVETimeLineObjectRangeSelectView> ZYRVETimeLineObjectRangeSelectView::create() {
    return ZYRView::create<ZYRVETimeLineObjectRangeSelectView>();
}

void ZYRVETimeLineObjectRangeSelectView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("contentView", contentView_);
    outlets.outlet("leftTransparentView", leftTransparentView_);
    outlets.outlet("rightTransparentView", rightTransparentView_);
    outlets.outlet("selectRangeView", selectRangeView_);
    outlets.outlet("leftHandleView", leftHandleView_);
    outlets.outlet("rightHandleView", rightHandleView_);
    outlets.outlet("rangeCenterView", rangeCenterView_);
    outlets.outlet("leftHandleIndicator", leftHandleIndicator_);
    outlets.outlet("rightHandleIndicator", rightHandleIndicator_);
}

void ZYRVETimeLineObjectRangeSelectView::viewDidInit() {
    setBackgroundColor(ui::Color::clear());
    // Recorded before updateUI, which would otherwise see a changed height and set up the look a
    // second time.
    selfHeight_ = float(frame().size.height);
    setupLook();
    // The flags must be set before setupGestures, which reads them to decide whether each
    // recognizer starts enabled; here all three start disabled.
    canRangePan_ = false;
    canRangeSelect_ = false;
    setupGestures();
    updateUI();
}

// Called again by updateUI whenever the height changes, so it must stay repeatable: it only sets
// values and adds no views.
void ZYRVETimeLineObjectRangeSelectView::setupLook() {
    auto left = leftHandleIndicator();
    auto right = rightHandleIndicator();
    if (left) {
        left->setBackgroundColor(zyrveHighlightColor());
        roundCornersOnTopLeft(*left, true, false, true, false, float(kIndicatorRadius));
    }
    if (right) {
        right->setBackgroundColor(zyrveHighlightColor());
        roundCornersOnTopLeft(*right, false, true, false, true, float(kIndicatorRadius));
    }
    if (auto center = rangeCenterView()) {
        center->layer()->setBorderWidth(1);
        // The frame takes its colour from the right indicator, so the two match; without one it
        // falls back to the highlight colour.
        center->layer()->setBorderColor(right && right->backgroundColor() ? *right->backgroundColor() : zyrveHighlightColor());
    }
}

void ZYRVETimeLineObjectRangeSelectView::setupGestures() {
    auto make = [this](double press, const std::shared_ptr<ui::View>& on, bool enabled) {
        auto recognizer = std::make_shared<ui::LongPressGestureRecognizer>();
        recognizer->minimumPressDuration = press;
        recognizer->numberOfTouchesRequired = 1;
        recognizer->addTarget(
            [this](ui::GestureRecognizer& r) { gestureAction(static_cast<ui::LongPressGestureRecognizer&>(r)); }, this);
        recognizer->setEnabled(enabled);
        // The recognizer is made and returned even when its view is missing; it is then just
        // attached to nothing.
        if (on) on->addGestureRecognizer(recognizer);
        return recognizer;
    };
    // The two handles follow the select flag and the body follows the pan flag, so resizing and
    // moving can be allowed separately.
    leftGR_ = make(kHandlePressSeconds, leftHandleView(), canRangeSelect_);
    rightGR_ = make(kHandlePressSeconds, rightHandleView(), canRangeSelect_);
    centerGR_ = make(kBodyPressSeconds, selectRangeView(), canRangePan_);
}

void ZYRVETimeLineObjectRangeSelectView::setCanRangeSelect(bool can) {
    if (can == canRangeSelect_) return;
    canRangeSelect_ = can;
    // The recognizers exist only after setupGestures, hence the tests; a flag set earlier is still
    // stored.
    if (leftGR_) leftGR_->setEnabled(can);
    if (rightGR_) rightGR_->setEnabled(can);
}

void ZYRVETimeLineObjectRangeSelectView::setCanRangePan(bool can) {
    if (can == canRangePan_) return;
    canRangePan_ = can;
    if (centerGR_) centerGR_->setEnabled(can);
}

void ZYRVETimeLineObjectRangeSelectView::selectStart(float start, float length) {
    if (start == startPos_ && length == length_) return;
    // Stored as given, without limits; only updateUI clamps, so startPos() and length() may
    // describe a range that reaches outside the view.
    startPos_ = start;
    length_ = length;
    updateUI();
}

void ZYRVETimeLineObjectRangeSelectView::cancelGesture() {
    // Switching a recognizer off is what ends its press. The flags stay untouched, so the lines
    // below can restore each one to its allowed state.
    for (auto* r : {&leftGR_, &rightGR_, &centerGR_})
        if (*r) (*r)->setEnabled(false);
    if (leftGR_) leftGR_->setEnabled(canRangeSelect_);
    if (rightGR_) rightGR_->setEnabled(canRangeSelect_);
    if (centerGR_) centerGR_->setEnabled(canRangePan_);
}

void ZYRVETimeLineObjectRangeSelectView::layoutSubviews() {
    ZYRView::layoutSubviews();
    // After the base's pass, so the frames set here are the ones that stay.
    updateUI();
}

void ZYRVETimeLineObjectRangeSelectView::updateUI() {
    double width = frame().size.width, height = frame().size.height;
    if (float(height) != selfHeight_) {
        selfHeight_ = float(height);
        setupLook();
    }
    double s = std::max<double>(startPos_, 0);
    // Cuts the range to the width and never lets the end fall before the start. At width 100,
    // start -10 and length 50 give 0 to 40; start 30 and length -5 give an empty range at 30.
    double e = std::max(std::min<double>(startPos_ + length_, width), s);
    // For a range from 20 to 80 in a width of 100, the left mask covers 0 to 25 and the right one
    // 75 to 100.
    if (leftTransparentView_) leftTransparentView_->setFrame({0, 0, s + kMaskOverlap, height});
    if (rightTransparentView_) rightTransparentView_->setFrame({e - kMaskOverlap, 0, width - e + kMaskOverlap, height});
    auto body = selectRangeView();
    auto leftHandle = leftHandleView();
    auto rightHandle = rightHandleView();
    auto leftIndicator = leftHandleIndicator();
    // The masks are already placed by now; the rest needs all four of these views.
    if (!body || !leftHandle || !rightHandle || !leftIndicator) return;
    body->setFrame({s, 0, e - s, height});
    double rangeLength = e - s;
    double hw = leftHandle->frame().size.width;
    double iw = leftIndicator->frame().size.width;
    // Handle and centre positions count from the body's left edge, not from this view's.
    leftHandle->setFrame({0, 0, hw, height});
    // The lower bound keeps the indicators from overlapping in a short range. With handles 20 wide
    // and indicators 12 wide, a range of 60 puts the right handle at 40; a range of 10 would give
    // -10, but 4 is used, and the indicators just touch at 12.
    double rightX = std::max(2 * iw - hw, rangeLength - hw);
    rightHandle->setFrame({rightX, 0, hw, height});
    // Reaches one point under each indicator so no gap shows: with the same sizes and a range of
    // 60 it runs from 11 to 49, while the right indicator starts at 48.
    if (auto center = rangeCenterView()) center->setFrame({iw - 1, 0, hw + rightX - 2 * iw + 2, height});
}

void ZYRVETimeLineObjectRangeSelectView::flash(RangeGestureType mask) {
    auto left = leftHandleIndicator();
    auto right = rightHandleIndicator();
    auto center = rangeCenterView();
    ui::Color from = right && right->backgroundColor() ? *right->backgroundColor() : zyrveHighlightColor();
    auto blink = [&](const std::string& keyPath) {
        auto animation = ui::BasicAnimation::make(keyPath, from, ui::Color::white(), kFlashSeconds);
        // Plays to white and back, so a blink lasts twice kFlashSeconds, 0.6 s in all.
        animation->autoreverses = true;
        return animation;
    };
    auto border = blink("borderColor");
    auto background = blink("backgroundColor");
    // Only the first matching bit counts: a mask of 3 blinks the left indicator alone, and 5 acts
    // like 4.
    if (mask & RangeGestureTypeCenter) {
        if (center) center->layer()->addAnimation(border, "borderColor");
        if (left) left->layer()->addAnimation(background, "backgroundColor");
        // A clone, so each indicator's layer gets an animation object of its own.
        if (right) right->layer()->addAnimation(background->clone(), "backgroundColor");
    } else if (mask & RangeGestureTypeLeft) {
        if (left) left->layer()->addAnimation(background, "backgroundColor");
    } else if (mask & RangeGestureTypeRight) {
        if (right) right->layer()->addAnimation(background, "backgroundColor");
    }
}

void ZYRVETimeLineObjectRangeSelectView::gestureAction(ui::LongPressGestureRecognizer& recognizer) {
    RangeGestureType type = RangeGestureTypeNone;
    // Tells the three recognizers apart by identity, since they share this one action.
    if (&recognizer == leftGR_.get())
        type = RangeGestureTypeLeft;
    else if (&recognizer == rightGR_.get())
        type = RangeGestureTypeRight;
    else if (&recognizer == centerGR_.get())
        type = RangeGestureTypeCenter;
    auto handler = handlerDelegate_.lock();
    if (!handler || !handler->respondsToRangeSelectReport()) return;
    // The host is held weakly, so the handler gets null when none was set or it is gone.
    handler->rangeSelectHandleGestureType(type, recognizer, containterObject_.lock());
}

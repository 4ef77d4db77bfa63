/*
 * Turns touches on the live picture into delegate calls. Both construction paths end in
 * setUpGestures, which builds six recognizers once, makes the tap and the swipes depend on the
 * long press failing, and adds them to the view. When one fires, its action passes the recognizer
 * to the matching method here, which checks for the main thread and forwards it to the delegate.
 * The delegate is held weakly, so a touch with no living delegate does nothing.
 */
#include "flight/ZYRFPVInteractionView.h"

#include "fnd/ThreadCheck.h"

ZYRFPVInteractionView::ZYRFPVInteractionView() = default;

ZYRFPVInteractionView::ZYRFPVInteractionView(const ui::Rect& frame) : ZYRView(frame) { setUpGestures(); }

// A view made with the frame constructor already has its recognizers; calling this on it as well
// adds none, because setUpGestures returns early.
void ZYRFPVInteractionView::viewDidInit() {
    ZYRView::viewDidInit();
    setUpGestures();
}

void ZYRFPVInteractionView::setUpGestures() {
    // The long press stands for the whole set: once it exists, another call would replace the
    // members and leave the first recognizers attached, reporting each gesture twice.
    if (longPressGesture_) return;
    // The recognizers live in this view's list, so `this` outlives their actions.
    tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) {
        tapGestureAction(*tapGesture_);
    });
    tapGesture_->numberOfTapsRequired = 1;
    auto swipe = [this](unsigned direction, void (ZYRFPVInteractionView::*action)(ui::SwipeGestureRecognizer&)) {
        auto g = std::make_shared<ui::SwipeGestureRecognizer>();
        // The action is stored inside the recognizer it needs, so a strong pointer here would form
        // a cycle and the recognizer would never be freed.
        std::weak_ptr<ui::SwipeGestureRecognizer> weak = g;
        g->addTarget([this, weak, action](ui::GestureRecognizer&) {
            if (auto self = weak.lock()) (this->*action)(*self);
        });
        g->direction = direction;
        return g;
    };
    leftSwipeGesture_ = swipe(ui::SwipeDirectionLeft, &ZYRFPVInteractionView::leftSwipeGestureAction);
    rightSwipeGesture_ = swipe(ui::SwipeDirectionRight, &ZYRFPVInteractionView::rightSwipeGestureAction);
    downSwipeGesture_ = swipe(ui::SwipeDirectionDown, &ZYRFPVInteractionView::downSwipeGestureAction);
    upSwipeGesture_ = swipe(ui::SwipeDirectionUp, &ZYRFPVInteractionView::upSwipeGestureAction);
    longPressGesture_ = std::make_shared<ui::LongPressGestureRecognizer>([this](ui::GestureRecognizer&) {
        longPressGestureAction(*longPressGesture_);
    });
    longPressGesture_->minimumPressDuration = kLongPressDuration;

    // A press held long enough is only a long press: the others wait for it to fail.
    addGestureRecognizer(longPressGesture_);
    // A drag that starts before 0.35 s has passed can still become a swipe, since by then the long
    // press has failed.
    for (const auto& g : {leftSwipeGesture_, rightSwipeGesture_, downSwipeGesture_, upSwipeGesture_}) {
        g->requireGestureRecognizerToFail(longPressGesture_);
        addGestureRecognizer(g);
    }
    tapGesture_->requireGestureRecognizerToFail(longPressGesture_);
    addGestureRecognizer(tapGesture_);
}

void ZYRFPVInteractionView::tapGestureAction(ui::TapGestureRecognizer& g) {
    ZYR_ASSERT_MAIN_THREAD();
    // delegate() locks the weak pointer, and d keeps the receiver alive for the length of the
    // call.
    if (auto d = delegate()) d->interactionViewActionTapGesture(*this, g);
}

void ZYRFPVInteractionView::leftSwipeGestureAction(ui::SwipeGestureRecognizer& g) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto d = delegate()) d->interactionViewActionLeftSwipeGesture(*this, g);
}

void ZYRFPVInteractionView::rightSwipeGestureAction(ui::SwipeGestureRecognizer& g) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto d = delegate()) d->interactionViewActionRightSwipeGesture(*this, g);
}

void ZYRFPVInteractionView::downSwipeGestureAction(ui::SwipeGestureRecognizer& g) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto d = delegate()) d->interactionViewActionDownSwipeGesture(*this, g);
}

void ZYRFPVInteractionView::upSwipeGestureAction(ui::SwipeGestureRecognizer& g) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto d = delegate()) d->interactionViewActionUpSwipeGesture(*this, g);
}

void ZYRFPVInteractionView::longPressGestureAction(ui::LongPressGestureRecognizer& g) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto d = delegate()) d->interactionViewActionLongPressGesture(*this, g);
}

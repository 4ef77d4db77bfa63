#include "flight/ZYRFPVInteractionView.h"

ZYRFPVInteractionView::ZYRFPVInteractionView() = default;
ZYRFPVInteractionView::ZYRFPVInteractionView(const ui::Rect& frame) : ZYRView(frame) {}
void ZYRFPVInteractionView::viewDidInit() {}
void ZYRFPVInteractionView::setUpGestures() {}
void ZYRFPVInteractionView::tapGestureAction(ui::TapGestureRecognizer&) {}
void ZYRFPVInteractionView::leftSwipeGestureAction(ui::SwipeGestureRecognizer&) {}
void ZYRFPVInteractionView::rightSwipeGestureAction(ui::SwipeGestureRecognizer&) {}
void ZYRFPVInteractionView::downSwipeGestureAction(ui::SwipeGestureRecognizer&) {}
void ZYRFPVInteractionView::upSwipeGestureAction(ui::SwipeGestureRecognizer&) {}
void ZYRFPVInteractionView::longPressGestureAction(ui::LongPressGestureRecognizer&) {}

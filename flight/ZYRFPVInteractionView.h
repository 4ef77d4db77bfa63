#pragma once
// The transparent touch layer over the live picture: a tap, four swipes and
// a long press (0.35 s), each reported to the delegate with the recognizer.
// The swipes and the tap wait for the long press to fail, so a held press is
// only ever a long press. Built in code (viewDidInit) or by a layout.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/GestureRecognizer.h"
#include "ui/Gestures.h"

class ZYRFPVInteractionView;

class ZYRFPVInteractionViewDelegate {
public:
    virtual ~ZYRFPVInteractionViewDelegate() = default;
    virtual void interactionViewActionTapGesture(ZYRFPVInteractionView& view, ui::TapGestureRecognizer& g) = 0;
    virtual void interactionViewActionLongPressGesture(ZYRFPVInteractionView& view,
                                                       ui::LongPressGestureRecognizer& g) = 0;
    virtual void interactionViewActionLeftSwipeGesture(ZYRFPVInteractionView& view, ui::SwipeGestureRecognizer& g) = 0;
    virtual void interactionViewActionRightSwipeGesture(ZYRFPVInteractionView& view,
                                                        ui::SwipeGestureRecognizer& g) = 0;
    virtual void interactionViewActionDownSwipeGesture(ZYRFPVInteractionView& view, ui::SwipeGestureRecognizer& g) = 0;
    virtual void interactionViewActionUpSwipeGesture(ZYRFPVInteractionView& view, ui::SwipeGestureRecognizer& g) = 0;
};

class ZYRFPVInteractionView : public ZYRView, public ui::GestureRecognizerDelegate {
public:
    static constexpr double kLongPressDuration = 0.35;

    ZYRFPVInteractionView();
    explicit ZYRFPVInteractionView(const ui::Rect& frame);  // also sets the recognizers up
    std::string className() const override { return "ZYRFPVInteractionView"; }
    void viewDidInit() override;

    void setDelegate(std::weak_ptr<ZYRFPVInteractionViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ZYRFPVInteractionViewDelegate> delegate() const { return delegate_.lock(); }

    // Each forwards to the delegate when one is set.
    void tapGestureAction(ui::TapGestureRecognizer& g);
    void leftSwipeGestureAction(ui::SwipeGestureRecognizer& g);
    void rightSwipeGestureAction(ui::SwipeGestureRecognizer& g);
    void downSwipeGestureAction(ui::SwipeGestureRecognizer& g);
    void upSwipeGestureAction(ui::SwipeGestureRecognizer& g);
    void longPressGestureAction(ui::LongPressGestureRecognizer& g);

    const std::shared_ptr<ui::TapGestureRecognizer>& tapGesture() const { return tapGesture_; }
    const std::shared_ptr<ui::SwipeGestureRecognizer>& leftSwipeGesture() const { return leftSwipeGesture_; }
    const std::shared_ptr<ui::SwipeGestureRecognizer>& rightSwipeGesture() const { return rightSwipeGesture_; }
    const std::shared_ptr<ui::SwipeGestureRecognizer>& downSwipeGesture() const { return downSwipeGesture_; }
    const std::shared_ptr<ui::SwipeGestureRecognizer>& upSwipeGesture() const { return upSwipeGesture_; }
    const std::shared_ptr<ui::LongPressGestureRecognizer>& longPressGesture() const { return longPressGesture_; }

private:
    void setUpGestures();

    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    std::shared_ptr<ui::SwipeGestureRecognizer> leftSwipeGesture_, rightSwipeGesture_, downSwipeGesture_,
        upSwipeGesture_;
    std::shared_ptr<ui::LongPressGestureRecognizer> longPressGesture_;
    std::weak_ptr<ZYRFPVInteractionViewDelegate> delegate_;
};

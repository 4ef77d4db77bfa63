#pragma once
// The base of the expandable button groups at the screen's edges: a trigger
// button opens and closes a strip of buttons by resizing the view between
// the trigger view's size (collapsed) and the strip's (expanded). Built from
// a layout; starts collapsed and shown. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Button.h"
#include "ui/Geometry.h"
#include "ui/ImageView.h"
#include "ZYRWidget/ZYRImageView.h"
#include "flightkit/ZYRFPVMutexView.h"

class ZYRExpandedView : public ZYRFPVMutexView {
public:
    using ZYRFPVMutexView::ZYRFPVMutexView;
    std::string className() const override { return "ZYRExpandedView"; }
    // Subclasses that add outlets call this first.
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    // 0: a group of the live view (shows and hides with the control bar);
    // otherwise of the ground station (always shown).
    unsigned controllerType() const { return controllerType_; }
    virtual void setControllerType(unsigned type);

    void setIsShow(bool show, bool animated) override;
    void setIsExpanded(bool expanded, bool animated) override;
    using ZYRFPVMutexView::setIsExpanded;
    using ZYRFPVMutexView::setIsShow;

    void triggerButtonAction(ui::Control& sender);
    void expandedButtonsAction(ui::Control& button);

    const ui::Rect& originFrame() const { return originFrame_; }
    const std::vector<std::shared_ptr<ui::Button>>& expandedButtons() const { return expandedButtons_; }
    std::shared_ptr<ui::View> expandedView() const { return expandedView_.lock(); }
    std::shared_ptr<ui::Button> triggerButton() const { return triggerButton_.lock(); }
    std::shared_ptr<ui::View> triggerView() const { return triggerView_.lock(); }
    std::shared_ptr<ui::ImageView> expandedBackgroundImageView() const { return expandedBackgroundImageView_.lock(); }
    // Called with the pressed button's index in expandedButtons().
    void setPressCompletion(std::function<void(unsigned index)> completion) { pressCompletion_ = std::move(completion); }
    // Called with the new expanded state after a trigger press.
    void setExpandCompletion(std::function<void(bool expanded)> completion) { expandCompletion_ = std::move(completion); }
    const std::shared_ptr<ZYRImageView>& animateIcon() const { return animateIcon_; }
    void setAnimateIcon(std::shared_ptr<ZYRImageView> icon) { animateIcon_ = std::move(icon); }

protected:
    // The map panels' round-ended group: corners of half the trigger's height,
    // clipped, and each press handed to `press` while the group lives.
    template <class Self>
    void roundAndForwardPresses(void (Self::*press)(unsigned)) {
        roundToTrigger();
        std::weak_ptr<ui::Responder> weak = weak_from_this();
        setPressCompletion([weak, press](unsigned index) {
            if (auto self = std::dynamic_pointer_cast<Self>(weak.lock())) ((*self).*press)(index);
        });
    }

private:
    void roundToTrigger();

    ui::Rect originFrame_;
    unsigned controllerType_ = 0;
    std::vector<std::shared_ptr<ui::Button>> expandedButtons_;
    std::weak_ptr<ui::View> expandedView_;
    std::weak_ptr<ui::Button> triggerButton_;
    std::weak_ptr<ui::View> triggerView_;
    std::weak_ptr<ui::ImageView> expandedBackgroundImageView_;
    std::function<void(unsigned)> pressCompletion_;
    std::function<void(bool)> expandCompletion_;
    std::shared_ptr<ZYRImageView> animateIcon_;
};

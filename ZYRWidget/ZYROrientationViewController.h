#pragma once
// A wrapper that shows one child screen with its own set of allowed
// orientations (a portrait or free-rotating screen in a landscape
// application). On its way out it takes its presenter's mask, so the
// interface turns back as it closes.

#include <memory>

#include "ZYRWidget/ZYRViewController.h"

class ZYROrientationViewController : public ZYRViewController {
public:
    // initWithChildController:supportedOrientation: (no layout resource).
    ZYROrientationViewController(std::shared_ptr<ui::ViewController> child, int supportedOrientation);
    std::string className() const override { return "ZYROrientationViewController"; }

    const std::shared_ptr<ui::ViewController>& childController() const { return child_; }
    int supportedOrientation() const { return supportedOrientation_; }
    void setSupportedOrientation(int mask) { supportedOrientation_ = mask; }

    int overrideRotate() const override { return supportedOrientation_; }
    int supportedInterfaceOrientations() const override { return supportedOrientation_; }
    bool shouldAutorotate() const override { return child_ ? child_->shouldAutorotate() : true; }

    // Takes the presenter's mask; callers that dismiss the wrapper by other
    // means call it before they do.
    void viewControllerWillDismiss();
    // Dismissing the wrapper itself takes the presenter's mask first.
    void dismiss(bool animated, std::function<void()> completion = {}) override;

    void viewDidLoad() override;
    // The child's view covers the wrapper again, with no transform left over.
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration);

private:
    std::shared_ptr<ui::ViewController> child_;
    int supportedOrientation_;
};

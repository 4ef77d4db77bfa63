#pragma once
// The slide-in bar of the aircraft's fly-limit state. The hub sets the title,
// the button's title and visibility, and moves the bar through its top
// constraint relative to `originConstrantValue()`. A tap on the button hides
// the bar but it still counts as shown: a later show does nothing until close.

#include <memory>
#include <string>

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ZYRWidget/ZYRView.h"

class ZYRFlyLimitStateView : public ZYRView {
public:
    ZYRFlyLimitStateView() = default;
    explicit ZYRFlyLimitStateView(const ui::Rect& frame);  // initWithFrame: commonInit, no layout
    std::string className() const override { return "ZYRFlyLimitStateView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // From its own layout or placed in another layout: commonInit after the layout.
    void viewDidInit() override;
    static std::shared_ptr<ZYRFlyLimitStateView> create() { return ZYRView::create<ZYRFlyLimitStateView>(); }

    bool isShow() const { return isShow_; }
    void show();
    void close();
    void clickButton();

    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::Button> actionButton() const { return actionButton_.lock(); }
    std::shared_ptr<ui::LayoutConstraint> topConstraint() const { return topConstraint_.lock(); }
    // The host's top constraint of the bar; its constant now becomes the origin.
    void setTopConstraint(const std::shared_ptr<ui::LayoutConstraint>& c);
    float originConstrantValue() const { return originConstrantValue_; }

private:
    void commonInit();
    bool isShow_ = false;
    float originConstrantValue_ = 0;
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::Button> actionButton_;
    std::weak_ptr<ui::LayoutConstraint> topConstraint_;
};

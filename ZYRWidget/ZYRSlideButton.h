#pragma once
// Slide to confirm: a release past 60 % of the track completes the slide
// (the thumb glides to the right end, the delegate is told once, the button
// takes no more touches); an earlier release sends the thumb back.

#include <memory>

#include "ui/Gestures.h"
#include "ZYRWidget/ZYRView.h"

class ZYRSlideButton;

class ZYRSlideButtonDelegate {
public:
    virtual ~ZYRSlideButtonDelegate() = default;
    virtual void slideButtonAction(ZYRSlideButton& button) = 0;
};

class ZYRSlideButton : public ZYRView {
public:
    std::string className() const override { return "ZYRSlideButton"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void awakeFromNib() override;
    // Made in code: the set-up a layout would finish with.
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;

    void panGestureAction(ui::PanGestureRecognizer& recognizer);
    bool checkIsAction() const;
    void callbackAction();

    std::shared_ptr<ui::View> slideIcon() const { return slideIcon_.lock(); }
    std::shared_ptr<ui::View> slideOffView() const { return slideOffView_.lock(); }
    std::shared_ptr<ui::View> slideOnView() const { return slideOnView_.lock(); }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }
    std::shared_ptr<ZYRSlideButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRSlideButtonDelegate> d) { delegate_ = std::move(d); }
    float startSlideX() const { return startSlideX_; }
    void setStartSlideX(float x) { startSlideX_ = x; }

private:
    std::weak_ptr<ui::View> slideIcon_, slideOffView_, slideOnView_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    std::weak_ptr<ZYRSlideButtonDelegate> delegate_;
    float startSlideX_ = 0;
};

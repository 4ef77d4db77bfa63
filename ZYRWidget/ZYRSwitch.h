#pragma once
// A two-state switch drawn from its layout's images: a knob that rests at
// one end of a background, tapped or dragged to the other end; horizontal or
// vertical by its own shape. Programmatic changes are silent; the user's
// reach the block and the delegate.

#include <functional>
#include <memory>

#include "ui/Gestures.h"
#include "ZYRWidget/ZYRView.h"

class ZYRSwitch;

class ZYRSwitchDelegate {
public:
    virtual ~ZYRSwitchDelegate() = default;
    virtual void ZYR_switchSwitchTo(ZYRSwitch& sw, bool on) = 0;
};

class ZYRSwitch : public ZYRView {
public:
    std::string className() const override { return "ZYRSwitch"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;

    bool on() const { return on_; }
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated) { setOn(on, animated, false); }
    void setOn(bool on, bool animated, bool force);
    void actionOn(bool on);
    void tapGestureAction(ui::GestureRecognizer& g);
    void panGestureAction(ui::PanGestureRecognizer& g);
    bool checkIsOn() const;
    static float restrainValue(float value, float min, float max);
    bool enable() const { return enable_; }
    void setEnable(bool e);
    bool isHorizon() const;
    bool isSwitching() const { return isSwitching_; }

    std::function<void(bool)> switchAction() const { return switchAction_; }
    void setSwitchAction(std::function<void(bool)> a) { switchAction_ = std::move(a); }
    std::shared_ptr<ZYRSwitchDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRSwitchDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ui::View> iconView() const { return iconView_.lock(); }
    std::shared_ptr<ui::View> bgView() const { return bgView_.lock(); }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGesture() const { return tapGesture_; }

private:
    ui::Point endCenter(bool on) const;
    std::weak_ptr<ui::View> iconView_, bgView_;
    bool on_ = false;
    bool enable_ = false;
    std::function<void(bool)> switchAction_;
    std::weak_ptr<ZYRSwitchDelegate> delegate_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    float originAlpha_ = 1;
    bool isSwitching_ = false;
};

/*
 * Declares the stepper view and the delegate that gives its buttons a meaning. A tap goes from a
 * button to the view's action method and from there to the delegate, which receives the view
 * itself and can reach the label through valueLabel.
 */
#pragma once
// A small stepper: a value label between a minus and a plus button, with a
// reset button. It keeps no value; the delegate changes it and writes the label.

#include <memory>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"

class ZYRIncreaseReduceView;

// Each call has an empty default, so a delegate overrides just the ones it needs. The view
// argument lets one delegate serve several steppers.
class ZYRIncreaseReduceViewDelegate {
public:
    virtual ~ZYRIncreaseReduceViewDelegate() = default;
    virtual void subActionFromIncreaseReduceView(ZYRIncreaseReduceView& view) { (void)view; }
    virtual void addActionFromIncreaseReduceView(ZYRIncreaseReduceView& view) { (void)view; }
    virtual void resetActionFromIncreaseReduceView(ZYRIncreaseReduceView& view) { (void)view; }
};

class ZYRIncreaseReduceView : public ZYRView {
public:
    std::string className() const override { return "ZYRIncreaseReduceView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // Attaches the button handlers; the outlets must be connected and the view owned by a
    // shared_ptr by then.
    void awakeFromNib() override;
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;

    void subButtonAction(ui::Control& sender);
    void addButtonAction(ui::Control& sender);
    void resetButtonAction(ui::Control& sender);

    // The getters lock weak pointers, so test the result for null before use.
    std::shared_ptr<ZYRButton> resetButton() const { return resetButton_.lock(); }
    std::shared_ptr<ZYRButton> addButton() const { return addButton_.lock(); }
    std::shared_ptr<ZYRButton> subButton() const { return subButton_.lock(); }
    std::shared_ptr<ZYRLabel> valueLabel() const { return valueLabel_.lock(); }
    std::shared_ptr<ZYRIncreaseReduceViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRIncreaseReduceViewDelegate> d) { delegate_ = std::move(d); }

private:
    std::weak_ptr<ZYRButton> resetButton_, addButton_, subButton_;
    std::weak_ptr<ZYRLabel> valueLabel_;
    // Weak, so an owner that is also the delegate forms no ownership cycle with the view.
    std::weak_ptr<ZYRIncreaseReduceViewDelegate> delegate_;
};

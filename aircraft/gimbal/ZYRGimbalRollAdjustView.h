#pragma once
// The gimbal roll fine-tune panel: decrease and increase buttons that each
// send one roll step (Gimbal 7, -2 or +2, not waited for), the value the
// display hub writes into `adjustNumLabel`, and a close button. Laid out by
// "ZYRGimbalRollAdjustView". Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"

class ZYRGimbalRollAdjustViewDelegate {
public:
    virtual ~ZYRGimbalRollAdjustViewDelegate() = default;
    virtual void didGimbalRollAdjustViewClose() {}
};

class ZYRGimbalRollAdjustView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRGimbalRollAdjustView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // The value's custom font, the title "gimbal_roll_adjust", corner radius 5.
    void viewDidInit() override;

    void subButtonAction();
    void addButtonAction();
    // Hides the panel (scale and fade), then tells the delegate.
    void closeButtonAction();

    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ZYRLabel> adjustNumLabel() const { return adjustNumLabel_.lock(); }
    std::shared_ptr<ZYRGimbalRollAdjustViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRGimbalRollAdjustViewDelegate> d) { delegate_ = std::move(d); }

private:
    void sendRollStep(int step, const char* event);

    std::weak_ptr<ZYRLabel> titleLabel_, adjustNumLabel_;
    std::weak_ptr<ZYRGimbalRollAdjustViewDelegate> delegate_;
};

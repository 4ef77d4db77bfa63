#pragma once
// The compass calibration alert: an instruction and a picture for each of
// the flight controller's two steps, and a failure page with "cancel" and
// "recalibrate". It decides nothing: the display hub moves it from state to
// state from the low-frequency push and is its delegate (index 0 cancel,
// 1 recalibrate). Laid out by "ZYRCompassAdjustAlertView". Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ui/ImageView.h"
#include "ui/TextView.h"

// 0 the starting picture, 1 step one, 2 step two, 3 failed.
enum ZYRCompassAdjustState : std::uint32_t {
    ZYRCompassAdjustStart = 0,
    ZYRCompassAdjustFirst = 1,
    ZYRCompassAdjustSecond = 2,
    ZYRCompassAdjustFailed = 3,
};

class ZYRCompassAdjustAlertView : public ZYRAlertView {
public:
    using ZYRAlertView::ZYRAlertView;
    std::string className() const override { return "ZYRCompassAdjustAlertView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // Corner radius 5, state 0, product type 1, the button titles.
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;

    std::uint32_t adjustState() const { return adjustState_; }
    // Nothing when unchanged; otherwise the page, the text and the picture of the state.
    void setAdjustState(std::uint32_t state);
    // 1 the second aircraft family, any other value the first.
    std::uint32_t productType() const { return productType_; }
    void setProductType(std::uint32_t type);

    // Tell the delegate 0 or 1; neither closes the alert.
    void cancelAction();
    void reCalibrateButton();

    // The picture of a state for a product type (empty for the failed page).
    static std::string pictureName(std::uint32_t state, std::uint32_t productType);

    std::shared_ptr<ZYRLabel> introLabel() const { return introLabel_.lock(); }
    std::shared_ptr<ZYRImageView> introIcon() const { return introIcon_.lock(); }
    std::shared_ptr<ZYRButton> cancelButton() const { return cancelButton_.lock(); }
    std::shared_ptr<ZYRButton> failedCancelButton() const { return failedCancelButton_.lock(); }
    std::shared_ptr<ZYRButton> failedReTryButton() const { return failedReTryButton_.lock(); }
    std::shared_ptr<ui::View> verticalLineView() const { return verticalLineView_.lock(); }
    std::shared_ptr<ui::TextView> failedTextView() const { return failedTextView_.lock(); }
    std::shared_ptr<ui::ImageView> failedIconView() const { return failedIconView_.lock(); }

private:
    void tellDelegate(unsigned index);

    std::uint32_t adjustState_ = ZYRCompassAdjustStart;
    std::uint32_t productType_ = 0;
    std::weak_ptr<ZYRLabel> introLabel_;
    std::weak_ptr<ZYRImageView> introIcon_;
    std::weak_ptr<ZYRButton> cancelButton_, failedCancelButton_, failedReTryButton_;
    std::weak_ptr<ui::View> verticalLineView_;
    std::weak_ptr<ui::TextView> failedTextView_;
    std::weak_ptr<ui::ImageView> failedIconView_;
};

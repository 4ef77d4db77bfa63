#pragma once
// White balance: the grid, and a second page with a colour-temperature
// slider (2000 K to 10000 K in steps of 100 K) for the custom mode (index 5).
// While the slider is held the temperature goes to the owner every 0.1 s.

#include <cstdint>
#include <memory>
#include <string>

#include "camera/advanced/ZYRCameraAdvancedMoreExtraView.h"
#include "fnd/RunLoop.h"
#include "ui/Slider.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRLabel.h"

class ZYRCameraAdvancedMoreExtraWhiteBalanceView;

class ZYRCameraAdvancedMoreExtraWhiteBalanceViewDelegate {
public:
    virtual ~ZYRCameraAdvancedMoreExtraWhiteBalanceViewDelegate() = default;
    // A custom colour temperature in units of 100 K.
    virtual void didMoreExtraWhiteBalanceViewSelectWhiteBalanceValue(ZYRCameraAdvancedMoreExtraWhiteBalanceView& view,
                                                                     std::uint8_t value) {
        (void)view; (void)value;
    }
};

// The list index of the custom mode (device value 6).
inline constexpr int kZYRWhiteBalanceCustomIndex = 5;
inline constexpr double kZYRWhiteBalanceRepeatInterval = 0.1;

class ZYRCameraAdvancedMoreExtraWhiteBalanceView : public ZYRCameraAdvancedMoreExtraView {
public:
    ~ZYRCameraAdvancedMoreExtraWhiteBalanceView() override;
    std::string className() const override { return "ZYRCameraAdvancedMoreExtraWhiteBalanceView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void willMoveToWindow(ui::Window* window) override;

    void initCustomView() override;
    void updateHighlighted() override;
    void buttonTouched(ZYRCameraAdvancedMoreExtraViewCell& cell) override;

    std::shared_ptr<ZYRView> customView() const { return customView_.lock(); }
    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::Slider> customSlider() const { return customSlider_.lock(); }
    std::shared_ptr<ZYRLabel> valueLabel() const { return valueLabel_.lock(); }
    std::shared_ptr<ZYRView> highlightedBgView() const { return highlightedBgView_.lock(); }
    std::shared_ptr<ZYRButton> backButton() const { return backButton_.lock(); }

    std::uint8_t whiteBalanceValue() const { return whiteBalanceValue_; }
    // The camera's temperature; ignored while the slider is held.
    void setWhiteBalanceValue(std::uint8_t value);
    bool isChangingValue() const { return isChangingValue_; }
    bool isInCustom() const { return isInCustom_; }
    void setIsInCustom(bool inCustom);
    bool isRepeating() const { return settingTimer_ != nullptr; }
    void updateValueLabel();

    // The back button's and the slider's actions.
    void backAction();
    void valueDown();
    void valueUp();
    void valueChange();

    std::shared_ptr<ZYRCameraAdvancedMoreExtraWhiteBalanceViewDelegate> whiteBalanceDelegate() const {
        return whiteBalanceDelegate_.lock();
    }
    void setWhiteBalanceDelegate(std::weak_ptr<ZYRCameraAdvancedMoreExtraWhiteBalanceViewDelegate> d) {
        whiteBalanceDelegate_ = std::move(d);
    }

private:
    void stopTimer();
    std::uint8_t sliderValue() const;
    void sendValue(std::uint8_t value);

    std::weak_ptr<ZYRView> customView_;
    std::weak_ptr<ZYRLabel> titleLabel_;
    std::weak_ptr<ui::Slider> customSlider_;
    std::weak_ptr<ZYRLabel> valueLabel_;
    std::weak_ptr<ZYRView> highlightedBgView_;
    std::weak_ptr<ZYRButton> backButton_;
    std::uint8_t whiteBalanceValue_ = 0;
    bool isChangingValue_ = false;
    bool isInCustom_ = false;
    std::shared_ptr<fnd::Timer> settingTimer_;
    std::weak_ptr<ZYRCameraAdvancedMoreExtraWhiteBalanceViewDelegate> whiteBalanceDelegate_;
};

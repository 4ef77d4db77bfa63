/*
 * Declares the row as a go-between: values enter through the setCurrent methods, and the pilot's
 * choices leave through blocks, so the row needs no part in how they are written. The page hands
 * in fractions such as 0.53, not whole hundredths, and installs the blocks whenever it configures
 * the row. Curves, labels and fields are held weakly, so their accessors may give null.
 */
#pragma once
// The stick-sensitivity row: the throttle and yaw curves with their labels
// and a two-decimal field each. The pilot's choice on a curve or a confirmed
// entry goes to the axis's block; the curves and fields show what they are
// given. Laid out by "ZYRRCExpSettingCell". Main thread.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableViewCell.h"
#include "ZYRWidget/ZYRTextField.h"
#include "remotepanels/ZYREXPView.h"

// One string serves as class name, layout name and the row's cell identifier, so the page and the
// cell must both take it from here.
inline constexpr const char kZYRRCExpSettingCell[] = "ZYRRCExpSettingCell";

class ZYRRCExpSettingCell : public ZYRTableViewCell, public ZYREXPViewDelegate {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRRCExpSettingCell; }
    static double defaultCellHeight() { return 256; }
    void registerOutlets(ui::OutletRegistry& r) override;
    // Fields, ranges from the parameter list and the field blocks.
    void awakeFromNib() override;

    void setCurrentThrottleExpValue(float value);
    void setCurrentYawExpValue(float value);
    void setCurrentThrottleRCPoint(float point);
    void setCurrentYawRCPoint(float point);

    // ZYREXPViewDelegate
    void didEXPViewExpValueChangeTo(ZYREXPView& view, float value) override;
    void didEXPViewSelectEXPValue(ZYREXPView& view, float value) override;

    using ValueBlock = std::function<void(float)>;
    using FieldBlock = std::function<void(ZYRTextField&, ZYRTextFieldEvent)>;
    // Each setter replaces the block held before, so a reused cell answers to the page that
    // configured it last.
    void setSetThrottleExpValue(ValueBlock b) { setThrottleExpValue_ = std::move(b); }
    void setSetYawExpValue(ValueBlock b) { setYawExpValue_ = std::move(b); }
    void setNotifyTextFieldEvent(FieldBlock b) { notifyTextFieldEvent_ = std::move(b); }

    float currentThrottleExpValue() const { return currentThrottleExpValue_; }
    float currentYawExpValue() const { return currentYawExpValue_; }
    float currentThrottleRCPoint() const { return currentThrottleRCPoint_; }
    float currentYawRCPoint() const { return currentYawRCPoint_; }
    // Locks the weak outlet: null once the view is gone or if the layout never supplied it, so
    // callers test the result before use.
    std::shared_ptr<ZYREXPView> throttleExpView() const { return throttleExpView_.lock(); }
    std::shared_ptr<ZYREXPView> yawExpView() const { return yawExpView_.lock(); }
    std::shared_ptr<ZYRLabel> throttleExpLabel() const { return throttleExpLabel_.lock(); }
    std::shared_ptr<ZYRLabel> yawExpLabel() const { return yawExpLabel_.lock(); }
    std::shared_ptr<ZYRTextField> throttleExpTextField() const { return throttleExpTextField_.lock(); }
    std::shared_ptr<ZYRTextField> yawExpTextField() const { return yawExpTextField_.lock(); }

private:
    void setUpAxis(const std::shared_ptr<ZYREXPView>& curve, const std::shared_ptr<ZYRTextField>& field,
                   const char* param, bool throttle);
    std::shared_ptr<ZYRTextField> fieldOf(const ZYREXPView& view) const;

    float currentThrottleExpValue_ = 0, currentYawExpValue_ = 0;
    // These match the page's own starting points, so the row agrees with it before the first
    // channel values come.
    float currentThrottleRCPoint_ = 0.5f, currentYawRCPoint_ = 0.5f;
    std::weak_ptr<ZYREXPView> throttleExpView_, yawExpView_;
    std::weak_ptr<ZYRLabel> throttleExpLabel_, yawExpLabel_;
    std::weak_ptr<ZYRTextField> throttleExpTextField_, yawExpTextField_;
    ValueBlock setThrottleExpValue_, setYawExpValue_;
    FieldBlock notifyTextFieldEvent_;
};

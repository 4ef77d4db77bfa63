#pragma once
// Slide to confirm before an automatic take-off (hosts re-title it for
// landing and going home): a completed slide closes the alert and reports
// button index 1, the cancel button closes it and reports 0. Hosts tell
// instances apart by the alert's tag.

#include <memory>
#include <string>

#include "ui/ImageView.h"
#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRSlideButton.h"

inline constexpr unsigned kZYRTakeoffAlertCancelIndex = 0;
inline constexpr unsigned kZYRTakeoffAlertConfirmIndex = 1;

class ZYRTakeoffAlertView : public ZYRAlertView, public ZYRSlideButtonDelegate {
public:
    std::string className() const override { return "ZYRTakeoffAlertView"; }
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;
    void registerOutlets(ui::OutletRegistry& r) override;

    // The take-off message in the current unit, the take-off icon.
    static std::shared_ptr<ZYRTakeoffAlertView> initWithDelegate(std::weak_ptr<ZYRAlertViewDelegate> delegate);
    // Taking off in attitude mode: the attitude message, a red title, the warning icon.
    static std::shared_ptr<ZYRTakeoffAlertView> initWarningWithDelegate(std::weak_ptr<ZYRAlertViewDelegate> delegate);

    std::shared_ptr<ZYRSlideButton> slideButton() const { return slideButton_.lock(); }
    std::shared_ptr<ZYRButton> cancelButton() const { return cancelButton_.lock(); }
    std::shared_ptr<ZYRLabel> slideTips() const { return slideTips_.lock(); }
    std::shared_ptr<ui::ImageView> warningIcon() const { return warningIcon_.lock(); }
    // The resource name of the icon shown (empty before any).
    const std::string& warningIconName() const { return warningIconName_; }

    void slideButtonAction(ZYRSlideButton& button) override;
    void cancelButtonDown();

private:
    void setUp(const char* metricMessage, const char* imperialMessage, const char* icon,
               std::weak_ptr<ZYRAlertViewDelegate> delegate);
    void closeAndReport(unsigned index);

    std::weak_ptr<ZYRSlideButton> slideButton_;
    std::weak_ptr<ZYRButton> cancelButton_;
    std::weak_ptr<ZYRLabel> slideTips_;
    std::weak_ptr<ui::ImageView> warningIcon_;
    std::string warningIconName_;
};

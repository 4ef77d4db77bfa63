#pragma once
// The beginner-mode notices: flying with GPS (green title) and without GPS
// (red title), each with an icon, a message, a third text and one button
// "ok" (index 0). The hub keeps one of each and decides when to show it.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"

class ZYRNewbieAlertView : public ZYRAlertView {
public:
    std::string className() const override { return "ZYRNewbieAlertView"; }
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;
    void registerOutlets(ui::OutletRegistry& r) override;

    static std::shared_ptr<ZYRNewbieAlertView> newbieAlertForGPS();
    static std::shared_ptr<ZYRNewbieAlertView> newbieAlertForNoGPS();

    std::shared_ptr<ZYRImageView> warningIcon() const { return warningIcon_.lock(); }
    std::shared_ptr<ZYRLabel> extraLabel() const { return extraLabel_.lock(); }
    const std::string& warningIconName() const { return warningIconName_; }

private:
    static std::shared_ptr<ZYRNewbieAlertView> make(const char* icon, ui::Color titleColor, const char* title,
                                                    const char* message, const char* extra);
    std::weak_ptr<ZYRImageView> warningIcon_;
    std::weak_ptr<ZYRLabel> extraLabel_;
    std::string warningIconName_;
};

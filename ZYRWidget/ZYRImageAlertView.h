/*
 * Declares an alert that adds one icon outlet to the base alert and offers two static factories,
 * one starting from a title and one from an icon. Both return a shared pointer that may be null,
 * so check it before calling show, which is inherited like the rest of the on-screen behaviour.
 */
#pragma once
// The general-purpose alert with an icon and a message.

#include <memory>
#include <string>
#include <vector>

#include "ui/Image.h"
#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRImageView.h"

class ZYRImageAlertView : public ZYRAlertView {
public:
    std::string className() const override { return "ZYRImageAlertView"; }
    // Adds rounded, clipped corners to what the base class sets up.
    bool initWithDefaultNib(fnd::Error* error = nullptr) override;
    void registerOutlets(ui::OutletRegistry& r) override;

    // initWithTitle:message:delegate:buttonTitles: (no titles: no buttons).
    static std::shared_ptr<ZYRImageAlertView> initWithTitle(const std::string& title, const std::string& message,
                                                           std::weak_ptr<ZYRAlertViewDelegate> delegate,
                                                           const std::vector<std::string>& buttonTitles);
    // Takes an icon in place of a title; setIcon can replace it later on the same alert.
    static std::shared_ptr<ZYRImageAlertView> initWithIcon(ui::ImagePtr icon, const std::string& message,
                                                          std::weak_ptr<ZYRAlertViewDelegate> delegate,
                                                          const std::vector<std::string>& buttonTitles);
    void setIcon(ui::ImagePtr icon);
    // Null until the outlet is connected, and again once the image view is gone.
    std::shared_ptr<ZYRImageView> iconView() const { return iconView_.lock(); }

private:
    std::weak_ptr<ZYRImageView> iconView_;
};

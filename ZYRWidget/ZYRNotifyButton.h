#pragma once
// A button with a small green badge dot at the top-right of its icon.

#include <memory>

#include "ZYRWidget/ZYRButton.h"

class ZYRNotifyButton : public ZYRButton {
public:
    using ZYRButton::ZYRButton;
    std::string className() const override { return "ZYRNotifyButton"; }
    bool hasNotify() const { return hasNotify_; }
    void setHasNotify(bool has);
    const std::shared_ptr<ui::View>& notifyView() const { return notifyView_; }
    void setNotifyView(std::shared_ptr<ui::View> v) { notifyView_ = std::move(v); }

private:
    bool hasNotify_ = false;
    std::shared_ptr<ui::View> notifyView_;
};

#pragma once
// The sign-in view, as far as the home screen relies on it: laid over the
// home screen from its layout, it tells its (weak) login delegate 1 when the
// pilot cancels, on the main queue. Signing in arrives with the community
// service's client.

#include <memory>

#include "ZYRWidget/ZYRView.h"

namespace ui {
class Button;
}

class ZYRLoginDelegate {
public:
    virtual ~ZYRLoginDelegate() = default;
    // 0 signed in, 1 cancelled.
    virtual void loginWithStatus(int status) = 0;
    virtual void forgotPasswordAction() {}
};

class ZYRLoginView : public ZYRView {
public:
    std::string className() const override { return "ZYRLoginView"; }
    std::shared_ptr<ZYRLoginDelegate> loginDelegate() const { return loginDelegate_.lock(); }
    void setLoginDelegate(std::weak_ptr<ZYRLoginDelegate> d) { loginDelegate_ = std::move(d); }

    void registerOutlets(ui::OutletRegistry& registry) override;
    void cancelButtonAction();
    void forgotPasswordButtonAction();
    std::shared_ptr<ui::Button> cancelButton() const { return cancelButton_.lock(); }

private:
    std::weak_ptr<ZYRLoginDelegate> loginDelegate_;
    std::weak_ptr<ui::Button> cancelButton_;
};

#include "community/account/ZYRLoginView.h"

#include "dispatch/Dispatch.h"
#include "ui/Button.h"

void ZYRLoginView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("cancelButton", cancelButton_);
    r.action("cancelButtonAction:", [this](ui::Control&, const ui::Event*) { cancelButtonAction(); });
    r.action("forgotPasswordButtonAction:", [this](ui::Control&, const ui::Event*) { forgotPasswordButtonAction(); });
}

void ZYRLoginView::cancelButtonAction() {
    // The delegate hears it on a later turn of the main queue, after the tap.
    std::weak_ptr<ZYRLoginDelegate> weak = loginDelegate_;
    dispatch::asyncMain([weak] {
        if (auto d = weak.lock()) d->loginWithStatus(1);
    });
}

void ZYRLoginView::forgotPasswordButtonAction() {
    if (auto d = loginDelegate_.lock()) d->forgotPasswordAction();
}

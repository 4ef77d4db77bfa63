/*
 * Builds an alert that carries either a title or an icon beside its message and buttons. Each
 * factory creates the view, fills in its own part and then leaves message, delegate and buttons to
 * the shared base helper. The icon outlet is added to those of the base class.
 */
#include "ZYRWidget/ZYRImageAlertView.h"

void ZYRImageAlertView::registerOutlets(ui::OutletRegistry& r) {
    ZYRAlertView::registerOutlets(r);
    r.outlet("iconView", iconView_);
}

// The corners are rounded only once the base set-up has succeeded; on failure it returns false and
// leaves the layer alone.
bool ZYRImageAlertView::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRAlertView::initWithDefaultNib(error)) return false;
    layer()->setCornerRadius(5);
    layer()->setMasksToBounds(true);
    return true;
}

// Returns null when the view cannot be created. The icon is not set here, and a layout without a
// title label just skips the title.
std::shared_ptr<ZYRImageAlertView> ZYRImageAlertView::initWithTitle(const std::string& title, const std::string& message,
                                                                  std::weak_ptr<ZYRAlertViewDelegate> delegate,
                                                                  const std::vector<std::string>& titles) {
    auto a = ZYRView::create<ZYRImageAlertView>();
    if (!a) return nullptr;
    if (auto l = a->titleLabel()) l->setText(title);
    // The delegate is held weakly, so the caller has to keep it alive for as long as it should
    // hear of taps.
    a->setMessageDelegateAndButtons(message, std::move(delegate), titles);
    return a;
}

// The counterpart of initWithTitle: it sets the icon and leaves the title label as the layout made
// it.
std::shared_ptr<ZYRImageAlertView> ZYRImageAlertView::initWithIcon(ui::ImagePtr icon, const std::string& message,
                                                                 std::weak_ptr<ZYRAlertViewDelegate> delegate,
                                                                 const std::vector<std::string>& titles) {
    auto a = ZYRView::create<ZYRImageAlertView>();
    if (!a) return nullptr;
    a->setIcon(std::move(icon));
    a->setMessageDelegateAndButtons(message, std::move(delegate), titles);
    return a;
}

void ZYRImageAlertView::setIcon(ui::ImagePtr icon) { placeIcon(iconView(), std::move(icon)); }

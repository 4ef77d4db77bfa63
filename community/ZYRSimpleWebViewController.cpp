/*
 * Remembers the requested address and mirrors it in a label. A request may come before or after
 * the view loads, and resetting is a request for an empty address.
 */
#include "community/ZYRSimpleWebViewController.h"

#include "ui/Label.h"
#include "ui/LayoutResource.h"

void ZYRSimpleWebViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("addressLabel", addressLabel_);
    r.action("backButtonAction", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
}

void ZYRSimpleWebViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    // Shows an address that was requested before the label was connected.
    if (auto l = addressLabel_.lock()) l->setText(url_);
}

void ZYRSimpleWebViewController::loadRequestWithURLString(const std::string& url) {
    url_ = url;
    if (auto l = addressLabel_.lock()) l->setText(url_);
}

void ZYRSimpleWebViewController::resetWebViewContent() { loadRequestWithURLString({}); }

void ZYRSimpleWebViewController::backButtonAction() { dismiss(true); }

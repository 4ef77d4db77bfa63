#pragma once
// A plain web page screen. There is no web view on this platform yet: it
// records the address it was asked to load and shows it.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"

namespace ui {
class Label;
}

class ZYRSimpleWebViewController : public ZYRViewController {
public:
    std::string className() const override { return "ZYRSimpleWebViewController"; }
    void loadRequestWithURLString(const std::string& url);
    const std::string& requestedURL() const { return url_; }
    void backButtonAction();
    void resetWebViewContent();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;

private:
    std::string url_;
    std::weak_ptr<ui::Label> addressLabel_;
};

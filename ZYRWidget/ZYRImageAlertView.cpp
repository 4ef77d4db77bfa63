#include "ZYRWidget/ZYRImageAlertView.h"

void ZYRImageAlertView::registerOutlets(ui::OutletRegistry& r) {
    ZYRAlertView::registerOutlets(r);
    r.outlet("iconView", iconView_);
}

bool ZYRImageAlertView::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRAlertView::initWithDefaultNib(error)) return false;
    layer()->setCornerRadius(5);
    layer()->setMasksToBounds(true);
    return true;
}

std::shared_ptr<ZYRImageAlertView> ZYRImageAlertView::initWithTitle(const std::string& title, const std::string& message,
                                                                  std::weak_ptr<ZYRAlertViewDelegate> delegate,
                                                                  const std::vector<std::string>& titles) {
    auto a = ZYRView::create<ZYRImageAlertView>();
    if (!a) return nullptr;
    if (auto l = a->titleLabel()) l->setText(title);
    if (auto m = a->messageLabel()) m->setText(message);
    a->setDelegate(std::move(delegate));
    a->setButtonTitles(titles);
    return a;
}

std::shared_ptr<ZYRImageAlertView> ZYRImageAlertView::initWithIcon(ui::ImagePtr icon, const std::string& message,
                                                                 std::weak_ptr<ZYRAlertViewDelegate> delegate,
                                                                 const std::vector<std::string>& titles) {
    auto a = ZYRView::create<ZYRImageAlertView>();
    if (!a) return nullptr;
    a->setIcon(std::move(icon));
    if (auto m = a->messageLabel()) m->setText(message);
    a->setDelegate(std::move(delegate));
    a->setButtonTitles(titles);
    return a;
}

void ZYRImageAlertView::setIcon(ui::ImagePtr icon) {
    auto v = iconView();
    if (!v) return;
    ui::Size s = icon ? icon->size() : ui::Size();
    double W = frame().width();
    v->setFrame({(W - s.width) / 2, v->frame().y(), s.width, s.height});
    v->setImage(std::move(icon));
}

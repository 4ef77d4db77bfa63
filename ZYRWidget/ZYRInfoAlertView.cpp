/*
 * Builds an alert whose title can appear in a label and in a text view, with an icon as the other
 * way to start. Creation runs the base set-up before the corners and the title colour are applied.
 * The factories then fill in their own part and pass message, delegate and buttons to the shared
 * base helper.
 */
#include "ZYRWidget/ZYRInfoAlertView.h"

void ZYRInfoAlertView::registerOutlets(ui::OutletRegistry& r) {
    ZYRAlertView::registerOutlets(r);
    r.outlet("iconView", iconView_);
    r.outlet("titleTextView", titleTextView_);
}

// A failed base set-up returns false before any styling, and a layout without the text view still
// succeeds.
bool ZYRInfoAlertView::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRAlertView::initWithDefaultNib(error)) return false;
    layer()->setCornerRadius(5);
    layer()->setMasksToBounds(true);
    if (auto t = titleTextView()) t->setTextColor(ui::Color::white());
    return true;
}

// Writes the same title to whichever of the label and the text view the layout has, and returns
// null if the view cannot be created.
std::shared_ptr<ZYRInfoAlertView> ZYRInfoAlertView::initWithTitle(const std::string& title, const std::string& message,
                                                                  std::weak_ptr<ZYRAlertViewDelegate> delegate,
                                                                  const std::vector<std::string>& titles) {
    auto a = ZYRView::create<ZYRInfoAlertView>();
    if (!a) return nullptr;
    if (auto l = a->titleLabel()) l->setText(title);
    if (auto t = a->titleTextView()) {
        t->setText(title);
        t->setTextColor(ui::Color::white());
    }
    a->setMessageDelegateAndButtons(message, std::move(delegate), titles);
    return a;
}

// Sets no title, so the label and the text view keep the layout's text.
std::shared_ptr<ZYRInfoAlertView> ZYRInfoAlertView::initWithIcon(ui::ImagePtr icon, const std::string& message,
                                                                 std::weak_ptr<ZYRAlertViewDelegate> delegate,
                                                                 const std::vector<std::string>& titles) {
    auto a = ZYRView::create<ZYRInfoAlertView>();
    if (!a) return nullptr;
    a->setIcon(std::move(icon));
    a->setMessageDelegateAndButtons(message, std::move(delegate), titles);
    return a;
}

// The icon view may be null here if its outlet was never connected; sizing and centring are left
// to placeIcon.
void ZYRInfoAlertView::setIcon(ui::ImagePtr icon) { placeIcon(iconView(), std::move(icon)); }

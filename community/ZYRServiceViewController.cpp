/*
 * Connects the close button to removing the panel's view; nothing is dismissed, because the panel
 * is a plain subview.
 */
#include "community/ZYRServiceViewController.h"

#include "ui/LayoutResource.h"
#include "ui/View.h"

void ZYRServiceViewController::registerOutlets(ui::OutletRegistry& r) {
    r.action("cancelButtonAction:", [this](ui::Control&, const ui::Event*) { cancelButtonAction(); });
}

void ZYRServiceViewController::cancelButtonAction() {
    if (isViewLoaded()) view()->removeFromSuperview();
}

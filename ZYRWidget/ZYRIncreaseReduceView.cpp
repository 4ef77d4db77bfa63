/*
 * Wires three buttons of a layout to a delegate and does no arithmetic of its own. The outlets are
 * connected first, then awakeFromNib attaches one handler to each button, and each handler passes
 * its tap on to the matching delegate call. With no delegate set, a tap does nothing.
 */
#include "ZYRWidget/ZYRIncreaseReduceView.h"

void ZYRIncreaseReduceView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("resetButton", resetButton_);
    r.outlet("addButton", addButton_);
    r.outlet("subButton", subButton_);
    r.outlet("valueLabel", valueLabel_);
}

void ZYRIncreaseReduceView::awakeFromNib() {
    ZYRView::awakeFromNib();
    if (auto r = resetButton()) {
        r->layer()->setCornerRadius(5.0);
        r->layer()->setMasksToBounds(true);
    }
    // Wiring needs a shared owner, because the handlers hold a weak pointer to the view. If no
    // shared_ptr owns it yet, the reset button is rounded but no handler is attached.
    auto owned = weak_from_this().lock();
    if (!owned) return;
    std::weak_ptr<ZYRIncreaseReduceView> weak = std::static_pointer_cast<ZYRIncreaseReduceView>(owned);
    // Skips a button the layout lacks. The inner handler copies weak and m because it outlives
    // this call, and a weak pointer keeps a button from holding its own parent alive.
    auto wire = [&](const std::shared_ptr<ZYRButton>& b, const char* name,
                    void (ZYRIncreaseReduceView::*m)(ui::Control&)) {
        if (!b) return;
        b->addTarget(this, name, [weak, m](ui::Control& c, const ui::Event*) {
            if (auto v = weak.lock()) ((*v).*m)(c);
        }, ui::ControlEventTouchUpInside);
    };
    wire(addButton(), "addButtonAction:", &ZYRIncreaseReduceView::addButtonAction);
    wire(subButton(), "subButtonAction:", &ZYRIncreaseReduceView::subButtonAction);
    wire(resetButton(), "resetButtonAction:", &ZYRIncreaseReduceView::resetButtonAction);
}

// Made in code (the gallery, tests): the set-up a layout would finish with.
bool ZYRIncreaseReduceView::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRView::initWithDefaultNib(error)) return false;
    // Runs after the base has loaded the layout, since the buttons must exist before they can be
    // wired.
    awakeFromNib();
    return true;
}

void ZYRIncreaseReduceView::subButtonAction(ui::Control&) {
    if (auto d = delegate()) d->subActionFromIncreaseReduceView(*this);
}
void ZYRIncreaseReduceView::addButtonAction(ui::Control&) {
    if (auto d = delegate()) d->addActionFromIncreaseReduceView(*this);
}
void ZYRIncreaseReduceView::resetButtonAction(ui::Control&) {
    if (auto d = delegate()) d->resetActionFromIncreaseReduceView(*this);
}

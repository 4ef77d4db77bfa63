/*
 * Connects the home button to an animated dismissal; the cross-dissolve style is set before the
 * dismissal starts.
 */
#include "community/ZYRCollegeController.h"

#include "ui/LayoutResource.h"

void ZYRCollegeController::registerOutlets(ui::OutletRegistry& r) {
    r.action("homeAction:", [this](ui::Control&, const ui::Event*) { homeAction(); });
}

void ZYRCollegeController::homeAction() {
    setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    dismiss(true);
}

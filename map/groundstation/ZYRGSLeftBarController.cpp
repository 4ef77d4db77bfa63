/*
 * Connects the left panel's buttons to the route model and draws the model's state back onto the
 * panel. Layout actions call the handlers, which pass presses on to the model; when the model
 * reports a State change, render() sets the menus and moves the highlight. The locate menu is the
 * exception: the handlers show and hide it directly and render() leaves it alone.
 */
#include "map/groundstation/ZYRGSLeftBarController.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "map/ZYRMapView.h"
#include "map/groundstation/ZYRGSControlsView.h"

namespace {

void hide(const std::shared_ptr<ui::View>& view, bool hidden) {
    if (view) view->setHidden(hidden);
}

}  // namespace

// The route must not be null: viewDidLoad(), render() and the handlers use it unchecked.
ZYRGSLeftBarController::ZYRGSLeftBarController(std::shared_ptr<ZYRGSRouteModel> route) : route_(std::move(route)) {
    initWithDefaultNib();
}

void ZYRGSLeftBarController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("controlsViewLeft", panel_);
    const auto action = [&](const char* name, void (ZYRGSLeftBarController::*method)(ui::Control*)) {
        // The method pointer is captured by value because the callback runs long after this helper
        // has returned. The event is dropped; handlers get the control only.
        outlets.action(name, [this, method](ui::Control& c, const ui::Event*) { (this->*method)(&c); });
    };
    action("functionAction:", &ZYRGSLeftBarController::functionAction);
    action("locateDetails:", &ZYRGSLeftBarController::locateDetails);
    action("addPointsFunctionAction:", &ZYRGSLeftBarController::addPointsFunctionAction);
}

void ZYRGSLeftBarController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    routeObservation_ = route_->observe([this](ZYRGSRouteChange change) {
        if (change == ZYRGSRouteChange::State) render();
    });
}

void ZYRGSLeftBarController::render() {
    if (auto left = panel()) {
        hide(left->leftMenuView(), !route_->leftMenuShown());
        hide(left->addPointsMenuView(), !route_->addPointsMenuShown());
    }
    using B = ZYRGSRouteModel::Button;
    // The panel may be missing and a highlight still be due, since the draw-line button is held
    // separately from it.
    auto left = panel();
    std::shared_ptr<ui::Button> highlight;
    switch (route_->highlighted()) {
        case B::TapToAdd: highlight = left ? left->tapToAddButton() : nullptr; break;
        case B::PaintToAdd: highlight = left ? left->paintToAddButton() : nullptr; break;
        case B::DrawPath: highlight = drawLineButton_.lock(); break;
        default: break;
    }
    // With nothing to highlight, the previous button keeps its look.
    if (highlight) selectAddPointsButton(highlight);
}

void ZYRGSLeftBarController::selectAddPointsButton(const std::shared_ptr<ui::Button>& button) {
    auto last = lastSelectedAddPointsButton();
    // render() runs on each State change, often with the same button; returning here keeps the
    // image reversal to once per real change.
    if (last == button) return;
    if (last) reverseBackgroundImageFromState(*last, ui::ControlStateHighlighted, ui::ControlStateNormal);
    if (button) reverseBackgroundImageFromState(*button, ui::ControlStateNormal, ui::ControlStateHighlighted);
    lastSelectedAddPointsButton_ = button;
}

ZYRGSRouteModel::Button ZYRGSLeftBarController::addPointsButtonFor(const ui::Control* sender) const {
    using B = ZYRGSRouteModel::Button;
    auto left = panel();
    if (!left || !sender) return B::Other;
    const std::pair<std::shared_ptr<ZYRButton>, B> buttons[] = {
        {left->addPointsBackButton(), B::Back},     {left->tapToAddButton(), B::TapToAdd},
        {left->paintToAddButton(), B::PaintToAdd},  {left->airDropButton(), B::AirDrop},
        {left->addTemplateButton(), B::Template},
    };
    for (const auto& [button, kind] : buttons)
        if (button && button.get() == sender) return kind;
    return B::Other;
}

void ZYRGSLeftBarController::functionAction(ui::Control* sender) {
    auto left = panel();
    if (!left) return;
    // Any press closes the locate menu first and the locate button then opens it again, so
    // pressing that button twice leaves it open.
    hide(left->locateMenuView(), true);
    if (!sender) return;
    const auto is = [sender](const std::shared_ptr<ZYRButton>& b) { return b && b.get() == sender; };
    if (is(left->locateButton())) {
        hide(left->locateMenuView(), false);
    } else if (is(left->addPointsButton())) {
        route_->addPoints();
        if (bottomBarHandler_) bottomBarHandler_(false);
    }
}

void ZYRGSLeftBarController::locateDetails(ui::Control*) {
    if (auto left = panel()) hide(left->locateMenuView(), true);
    if (auto map = mapView_.lock()) map->zoomToAircraft();
}

void ZYRGSLeftBarController::addPointsFunctionAction(ui::Control* sender) {
    const auto button = addPointsButtonFor(sender);
    // The model is updated before the bottom bar is told, so the handler sees the new state.
    // Unrecognised senders reach the model as Other.
    route_->addPointsFunction(button);
    // Counterpart of the false sent when adding points begins.
    if (button == ZYRGSRouteModel::Button::Back && bottomBarHandler_) bottomBarHandler_(true);
}

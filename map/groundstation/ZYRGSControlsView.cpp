/*
 * Decides which view gets a touch on the panels laid over the map. A side panel's hitTest first
 * asks its own pointInside, which admits only certain buttons and menus. A touch elsewhere within
 * the bounds goes to the sibling drawing surface and then to the sibling map, and one outside them
 * to nobody. The right panel hides its pop-ups after that search, and the small compass turns hits
 * on itself into hits on its button. Controls are weak outlets bound by name in registerOutlets,
 * so a getter may give null and is tested before use.
 */
#include "map/groundstation/ZYRGSControlsView.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "map/ZYRMapView.h"
#include "map/groundstation/ZYRHandPaintedView.h"
#include "ui/Strings.h"

namespace {

// `p` in `from`'s coordinates, hit-tested in `to`.
std::shared_ptr<ui::View> hitTestIn(const ui::View& from, const std::shared_ptr<ui::View>& to, ui::Point p,
                                    const ui::Event* event) {
    // Null means "not taken here", whether the view is missing or refuses the point, so the caller
    // can try the next surface.
    if (!to) return nullptr;
    const ui::Point local = from.convertPointTo(p, to.get());
    if (!to->pointInside(local, event)) return nullptr;
    return to->hitTest(local, event);
}

bool shows(const std::shared_ptr<ui::View>& v) { return v && !v->isHidden(); }

}  // namespace

// ---------------------------------------------------------------- both side panels

bool ZYRGSPassThroughPanel::pointInFrameOf(ui::Point p, const std::shared_ptr<ui::View>& view) const {
    if (!view) return false;
    // The outlets sit in menus of their own: their frames are taken into the panel.
    auto parent = view->superview();
    // A frame is in its superview's coordinates, so the conversion starts at the parent. With
    // plain offsets, a button at (5, 10) in a menu at (20, 100) is tested at (25, 110) in the
    // panel. Visibility is not looked at here; callers that care ask shows() first.
    const ui::Rect frame = parent ? parent->convertRectTo(view->frame(), this) : view->frame();
    return frame.contains(p);
}

std::shared_ptr<ui::View> ZYRGSPassThroughPanel::hitTest(ui::Point p, const ui::Event* event) {
    // A panel that is away takes and hands on nothing: its siblings are asked anyway.
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01) return nullptr;
    // The subclass's pointInside decides here. It comes before the bounds test, so a menu reaching
    // past the panel's edge is still searched.
    if (pointInside(p, event)) return ZYRView::hitTest(p, event);
    // Outside the panel the siblings are asked in their turn; handing on from
    // here would shadow every panel below this one.
    if (!bounds().contains(p)) return nullptr;
    // The panel's empty area: the drawing surface while it takes touches, else the map.
    if (auto h = hitTestIn(*this, viewInSuperviewForClass<ZYRHandPaintedView>(), p, event)) return h;
    // Reached when the drawing surface is absent or declines the point. Both surfaces are looked
    // up by type among the superview's subviews, so they have to be direct siblings of the panel.
    return hitTestIn(*this, viewInSuperviewForClass<ZYRMapView>(), p, event);
}

// ---------------------------------------------------------------- left

void ZYRGSControlsViewLeft::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("leftMenuView", leftMenuView_);
    r.outlet("locateMenuView", locateMenuView_);
    r.outlet("addPointsMenuView", addPointsMenuView_);
    r.outlet("locateButton", locateButton_);
    r.outlet("addPointsButton", addPointsButton_);
    r.outlet("goHomeButton", goHomeButton_);
    r.outlet("landButton", landButton_);
    r.outlet("moreButton", moreButton_);
    r.outlet("locatePlaneButton", locatePlaneButton_);
    r.outlet("locateHomeButton", locateHomeButton_);
    r.outlet("addPointsBackButton", addPointsBackButton_);
    r.outlet("tapToAddButton", tapToAddButton_);
    r.outlet("paintToAddButton", paintToAddButton_);
    r.outlet("airDropButton", airDropButton_);
    r.outlet("addTemplateButton", addTemplateButton_);
}

bool ZYRGSControlsViewLeft::pointInside(ui::Point p, const ui::Event*) const {
    // The buttons are tested one by one, not as a menu, so a touch in the gaps between them goes
    // on to the drawing surface or the map.
    for (const auto& b : {locateButton(), addPointsButton(), goHomeButton(), landButton(), moreButton()})
        if (pointInFrameOf(p, b)) return true;
    // Here the whole frame counts, gaps included, but only while the menu shows; otherwise the
    // hidden menu would keep touches from the map.
    return shows(locateMenuView()) && pointInFrameOf(p, locateMenuView());
}

// ---------------------------------------------------------------- right

void ZYRGSControlsViewRight::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("topMenuView", topMenuView_);
    r.outlet("mapTypeSelectionButton", mapTypeSelectionButton_);
    r.outlet("mapTypeSelectionView", mapTypeSelectionView_);
    r.outlet("standardMapTypeButton", standardMapTypeButton_);
    r.outlet("satelliteMapTypeButton", satelliteMapTypeButton_);
    r.outlet("hybirdMapTypeButton", hybirdMapTypeButton_);
    r.outlet("locationSelectionButton", locationSelectionButton_);
    r.outlet("locationSelectionView", locationSelectionView_);
    r.outlet("homePositionButton", homePositionButton_);
    r.outlet("aircraftPositionButton", aircraftPositionButton_);
    r.outlet("searchButton", searchButton_);
    r.outlet("compassButton", compassButton_);
}

bool ZYRGSControlsViewRight::pointInside(ui::Point p, const ui::Event*) const {
    if (pointInFrameOf(p, topMenuView())) return true;
    if (shows(mapTypeSelectionView()) && pointInFrameOf(p, mapTypeSelectionView())) return true;
    return shows(locationSelectionView()) && pointInFrameOf(p, locationSelectionView());
}

std::shared_ptr<ui::View> ZYRGSControlsViewRight::hitTest(ui::Point p, const ui::Event* event) {
    // Repeats the base class's test so that a panel that is away leaves its pop-ups as they are.
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01) return nullptr;
    // The search has to come before the hiding below: pointInside counts a pop-up only while it
    // shows, so hiding first would send the touch through to the map.
    auto found = ZYRGSPassThroughPanel::hitTest(p, event);
    // Any touch closes the pop-ups; it still goes where it landed, so a pop-up's button works too.
    for (const auto& popUp : {mapTypeSelectionView(), locationSelectionView()})
        if (shows(popUp)) ::setHidden(*popUp, true, ZYRPopTransitionFade);
    return found;
}

// ---------------------------------------------------------------- bottom

void ZYRGSControlsViewBottom::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("collectionView", collectionView_);
    r.outlet("bottomMenuView", bottomMenuView_);
    r.outlet("threeDLabel", threeDLabel_);
    r.outlet("editLabel", editLabel_);
    r.outlet("distanceLabel", distanceLabel_);
    r.outlet("threeDButton", threeDButton_);
    r.outlet("OKButton", OKButton_);
    r.outlet("allSelectButton", allSelectButton_);
    r.outlet("deleteButton", deleteButton_);
}

void ZYRGSControlsViewBottom::awakeFromNib() {
    // Outlets are connected before awakeFromNib runs, so the button can be reached here, which a
    // constructor could not do.
    if (auto ok = OKButton()) ok->setTitle(ui::localizedString("OK"));
}

// ---------------------------------------------------------------- widget compass

void ZYRGSWidgetCompassView::registerOutlets(ui::OutletRegistry& r) { r.outlet("compassButton", compassButton_); }

std::shared_ptr<ui::View> ZYRGSWidgetCompassView::hitTest(ui::Point p, const ui::Event* event) {
    auto found = ZYRView::hitTest(p, event);
    // Only a hit on the view itself is redirected. A hit on a subview or a miss is returned
    // unchanged, and without a button the view keeps the touch.
    if (found.get() == this) {
        if (auto button = compassButton()) return button;
    }
    return found;
}

/*
 * Shows one value of a camera setting's grid in one of three looks and reports touches on it. The
 * child views are held weakly and filled in by registerOutlets, so each use locks an outlet first
 * and skips it when it is gone. setType chooses which child views show, and for the filter look it
 * also restyles the icon. A touch ends in the delegate's buttonTouched, which gets the cell
 * itself.
 */
#include "camera/advanced/ZYRCameraAdvancedMoreExtraViewCell.h"

#include "ui/Color.h"

bool ZYRCameraAdvancedMoreExtraViewCell::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRView::initWithDefaultNib(error)) return false;
    setClipsToBounds(true);
    return true;
}

void ZYRCameraAdvancedMoreExtraViewCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRView::registerOutlets(r);
    r.outlet("button", button_);
    r.outlet("icon", icon_);
    r.outlet("intro", intro_);
    r.outlet("title", title_);
    r.outlet("highlighted", highlighted_);
    r.outlet("select", select_);
    r.action("onTouchedDown:", [this](ui::Control&, const ui::Event*) { onTouchedDown(); });
}

ui::Size ZYRCameraAdvancedMoreExtraViewCell::getCellSize() {
    static ui::Size size{};
    // The size is kept only once both sides are positive, so a load that failed is tried again on
    // the next call.
    if (size.width <= 0 || size.height <= 0) {
        if (auto cell = ZYRView::create<ZYRCameraAdvancedMoreExtraViewCell>()) size = cell->frame().size;
    }
    return size;
}

void ZYRCameraAdvancedMoreExtraViewCell::setType(unsigned type) {
    type_ = type;
    // Type 1 alone counts as text; types 0 and 2 both show icon and intro and hide the title.
    const bool text = type == kZYRMoreExtraCellTypeText;
    if (auto t = title()) t->setHidden(!text);
    if (auto i = icon()) i->setHidden(text);
    if (auto i = intro()) i->setHidden(text);
    if (type != kZYRMoreExtraCellTypeFilter) return;
    auto picture = icon();
    if (!picture) return;
    picture->setFrame({0, 0, bounds().width(), bounds().height()});
    picture->setAlpha(1.0);
    picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    if (auto i = intro()) i->setTextColor(ui::Color::white());
    // The caption stays readable on any picture.
    if (!gradient_) {
        gradient_ = ui::GradientLayer::make();
        gradient_->setColors({ui::Color::clear(), ui::Color::black()});
        // Clear down to 40 % of the height, then darkening to black at the bottom: on a picture
        // 100 points high the change starts at 40.
        gradient_->setLocations({0.4, 1.0});
        gradient_->setStartPoint({0.5, 0});
        gradient_->setEndPoint({0.5, 1});
        picture->layer()->addSublayer(gradient_);
    }
    // Set on every filter call, because the layer is built once while the cell's bounds may have
    // changed since.
    gradient_->setFrame(picture->bounds());
}

void ZYRCameraAdvancedMoreExtraViewCell::onTouchedDown() {
    // Holds the cell during the call, as the delegate may drop its last owner while handling the
    // touch.
    auto keep = self();
    if (auto d = delegate()) d->buttonTouched(*this);
}

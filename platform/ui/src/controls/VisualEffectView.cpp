/*
 * Renders an effect style as a translucent background color, with a content view on top that
 * resizes along with it. Both the constructors and the layout property go through the same setter,
 * so the stored style and the color stay in step.
 */
#include "ui/VisualEffectView.h"

#include "ui/LayoutProperties.h"

namespace ui {

VisualEffectView::VisualEffectView() : VisualEffectView(BlurEffectStyle::ExtraLight) {}

VisualEffectView::VisualEffectView(BlurEffectStyle effect) {
    content_ = std::make_shared<View>();
    content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(content_);
    setEffect(effect);
}

VisualEffectView::VisualEffectView(const Rect& frame, BlurEffectStyle effect) : VisualEffectView(effect) {
    setFrame(frame);
    // The content view was created without a size, so it is fitted once here; its flexible mask
    // applies to later resizes.
    content_->setFrame(bounds());
}

// ExtraLight leaves the switch and shares the final return with values outside the enum, so a
// color always comes back.
Color VisualEffectView::fillForEffect(BlurEffectStyle effect) {
    switch (effect) {
        case BlurEffectStyle::Light: return Color::white().withAlpha(0.5);
        case BlurEffectStyle::Dark: return Color::gray(0.11, 0.73);
        case BlurEffectStyle::ExtraLight: break;
    }
    return Color::white().withAlpha(0.75);
}

void VisualEffectView::setEffect(BlurEffectStyle effect) {
    effect_ = effect;
    setBackgroundColor(fillForEffect(effect));
}

const LayoutPropertyTable& VisualEffectView::layoutProperties() {
    static const LayoutNames<BlurEffectStyle> effects{
        {"extralight", BlurEffectStyle::ExtraLight},
        {"light", BlurEffectStyle::Light},
        {"dark", BlurEffectStyle::Dark},
    };
    static const LayoutPropertyTable table = LayoutProperties<VisualEffectView>(View::layoutProperties())
                                                 .add("effect", &VisualEffectView::setEffect, effects)
                                                 .table();
    return table;
}

}  // namespace ui

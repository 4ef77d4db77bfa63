#pragma once
// A translucent panel over what lies behind it: drawn in software as a
// frosted fill of the effect's colour (no blur of the backdrop). Content goes
// into contentView(), which fills the view.

#include <memory>

#include "ui/Color.h"
#include "ui/View.h"

namespace ui {

enum class BlurEffectStyle { ExtraLight = 0, Light = 1, Dark = 2 };

class VisualEffectView : public View {
public:
    VisualEffectView();
    explicit VisualEffectView(BlurEffectStyle effect);
    explicit VisualEffectView(const Rect& frame, BlurEffectStyle effect = BlurEffectStyle::ExtraLight);
    std::string className() const override { return "VisualEffectView"; }
    static const LayoutPropertyTable& layoutProperties();

    BlurEffectStyle effect() const { return effect_; }
    // Sets the fill to the effect's colour.
    void setEffect(BlurEffectStyle effect);
    // The frosted fill of an effect (extra light: white at 0.75).
    static Color fillForEffect(BlurEffectStyle effect);

    const std::shared_ptr<View>& contentView() const { return content_; }

private:
    BlurEffectStyle effect_ = BlurEffectStyle::ExtraLight;
    std::shared_ptr<View> content_;
};

}  // namespace ui

#pragma once
// An on/off switch (51 x 31): a tap toggles it, a drag moves the knob; the
// user's changes send value-changed, setOn does not.

#include "ui/Control.h"

namespace ui {

class Switch : public Control {
public:
    static constexpr double kWidth = 51, kHeight = 31;
    Switch();
    explicit Switch(const Rect& frame);
    std::string className() const override { return "Switch"; }
    static const LayoutPropertyTable& layoutProperties();

    bool isOn() const { return on_; }
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);
    std::optional<Color> onTintColor() const { return onTint_; }
    void setOnTintColor(std::optional<Color> c) { onTint_ = c; setNeedsDisplay(); }
    std::optional<Color> thumbTintColor() const { return thumbTint_; }
    void setThumbTintColor(std::optional<Color> c) { thumbTint_ = c; setNeedsDisplay(); }
    // 0 (off) .. 1 (on): where the knob is drawn now.
    double knobPosition() const { return knob_; }

    bool beginTracking(const Touch& touch, const Event* event) override;
    bool continueTracking(const Touch& touch, const Event* event) override;
    void endTracking(const Touch* touch, const Event* event) override;
    void cancelTracking(const Event* event) override;
    Size sizeThatFits(Size size) const override { (void)size; return {kWidth, kHeight}; }
    void setFrame(const Rect& frame) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    void userChange(bool on);
    bool on_ = false;
    double knob_ = 0;
    double startX_ = 0;
    bool moved_ = false;
    std::optional<Color> onTint_, thumbTint_;
};

}  // namespace ui

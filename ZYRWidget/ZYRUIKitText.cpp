/*
 * Builds colours and fonts, applies fonts to labels and text fields, and fits labels to their
 * text. The setters that take a font code go through fontWithCustom and leave the control as it
 * was when the code gives a null font; setFontByName passes on whatever it gets. The two sizing
 * functions measure with the label's current font, so set font and text before calling them.
 */
#include "ZYRWidget/ZYRUIKitText.h"

#include <algorithm>

#include "ui/AppFonts.h"
#include "ui/AttributedFormat.h"

// Colour channels come in as 0 to 255 and are scaled to 0 to 1, while alpha is already a fraction
// and passes unchanged: 216 becomes about 0.847, but an alpha of 0.4 stays 0.4.
ui::Color UIColorZYRUIKit::colorWithR(float r, float g, float b, float a) {
    return {r / 255.0, g / 255.0, b / 255.0, a};
}
ui::Color UIColorZYRUIKit::zyrBrilliantBlueColor() { return colorWithR(0, 216, 255, 1.0f); }
ui::Color UIColorZYRUIKit::zyrLightBlackColor() { return colorWithR(0, 0, 0, 0.4f); }
ui::Color UIColorZYRUIKit::zyrWarningRed() { return colorWithR(231, 43, 43, 1.0f); }
ui::Color UIColorZYRUIKit::zyrWarningGreen() { return colorWithR(71, 143, 13, 1.0f); }
ui::Color UIColorZYRUIKit::zyrWarningYallow() { return colorWithR(207, 158, 10, 1.0f); }
ui::Color UIColorZYRUIKit::zyrWarningGray() { return colorWithR(98, 98, 98, 1.0f); }
// Works on channels already scaled to 0 to 1, so 0.2 turns into 0.8; alpha is kept.
ui::Color UIColorZYRUIKit::reverseColor(ui::Color c) { return {1 - c.r, 1 - c.g, 1 - c.b, c.a}; }

ui::Font UIFontZYRUIKit::fontWithCustom(ZYRCustomFont code, float size) {
    switch (code) {
        case ZYRCustomFontBook: return ui::applicationFont("AvantGardeCE-Book", size);
        case ZYRCustomFontDemi: return ui::applicationFont("AvantGardeCE-Demi", size);
        default: return {};
    }
}

void setFontByCustom(ui::Label& label, ZYRCustomFont code, float size) {
    ui::Font f = UIFontZYRUIKit::fontWithCustom(code, size);
    if (f) label.setFont(f);
}
void setFontByCustom(ui::Label& label, ZYRCustomFont code) {
    // Reuses the size of the font now on the label, so only the typeface changes.
    setFontByCustom(label, code, static_cast<float>(label.font().pointSize()));
}
void setFontByCustom(ui::TextField& field, ZYRCustomFont code, float size) {
    ui::Font f = UIFontZYRUIKit::fontWithCustom(code, size);
    if (f) field.setFont(f);
}
void setFontByCustom(ui::TextField& field, ZYRCustomFont code) {
    setFontByCustom(field, code, static_cast<float>(field.font().pointSize()));
}
void setFontByName(ui::Label& label, const std::string& name, float size) {
    label.setFont(ui::applicationFont(name, size));
}

void autoAdaptiveToText(ui::Label& label, double maxWidth) {
    ui::Size s;
    if (label.attributedText()) s = label.attributedText()->measure(label.font());
    else s = label.font().boundingSize(label.text(), {maxWidth, 0}, ui::LineBreakMode::WordWrap);
    // Caps the width whichever branch measured it: 340 with a maxWidth of 300 becomes 300.
    if (s.width > maxWidth) s.width = maxWidth;
    ui::Rect f = label.frame();
    label.setFrame({f.origin, s});
}

void alignTop(ui::Label& label) {
    ui::Rect f = label.frame();
    double lines = label.numberOfLines() * label.font().lineHeight();
    double text = label.font().boundingSize(label.text(), {f.width(), 0}, ui::LineBreakMode::WordWrap).height;
    // The smaller height wins. With 2 lines of 20 points, text needing 60 is held to 40, and text
    // needing 20 shrinks the label to 20.
    label.setFrame({f.x(), f.y(), f.width(), std::min(lines, text)});
}

ui::AttributedString NSAttributedStringZYRUIKit::getValueUnitStringWithValueString(
    const std::string& value, const std::string& unit, ui::Color valueColor, ui::Color unitColor, float valueSize,
    float unitSize) {
    ui::TextAttributes va, ua;
    va.font = ui::applicationFont("AvantGardeCE-Demi", valueSize);
    va.color = valueColor;
    ua.font = ui::applicationFont("AvantGardeCE-Demi", unitSize);
    ua.color = unitColor;
    return ui::attributedFormat("%@ %@", {ui::AttributedString(value, va), ui::AttributedString(unit, ua)});
}

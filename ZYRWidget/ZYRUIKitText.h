#pragma once
// The kit's visual vocabulary: the colour constructor and named colours, the
// two app fonts and their setters on labels and text fields, label sizing
// and the value-and-unit read-outs. Main thread only.

#include <optional>
#include <string>

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/Text.h"
#include "ui/TextField.h"

// UIColor(ZYRUIKit)
struct UIColorZYRUIKit {
    static ui::Color colorWithR(float red, float green, float blue, float alpha);
    static ui::Color zyrBrilliantBlueColor();
    static ui::Color zyrLightBlackColor();
    static ui::Color zyrWarningRed();
    static ui::Color zyrWarningGreen();
    static ui::Color zyrWarningYallow();
    static ui::Color zyrWarningGray();
    static ui::Color reverseColor(ui::Color c);
};

// The app fonts.
using ZYRCustomFont = unsigned;
inline constexpr ZYRCustomFont ZYRCustomFontBook = 0;  // "AvantGardeCE-Book"
inline constexpr ZYRCustomFont ZYRCustomFontDemi = 1;  // "AvantGardeCE-Demi"

struct UIFontZYRUIKit {
    // Null font for another code.
    static ui::Font fontWithCustom(ZYRCustomFont code, float size);
};

void setFontByCustom(ui::Label& label, ZYRCustomFont code, float size);
void setFontByCustom(ui::Label& label, ZYRCustomFont code);
void setFontByCustom(ui::TextField& field, ZYRCustomFont code, float size);
void setFontByCustom(ui::TextField& field, ZYRCustomFont code);
void setFontByName(ui::Label& label, const std::string& name, float size);

// Keeps the origin; the size of the text within at most `maxWidth` points of width.
void autoAdaptiveToText(ui::Label& label, double maxWidth = 300);
// Keeps origin and width; the height of at most numberOfLines lines.
void alignTop(ui::Label& label);

// NSAttributedString read-outs: the value, a space and the unit in "AvantGardeCE-Demi".
struct NSAttributedStringZYRUIKit {
    static ui::AttributedString getValueUnitStringWithValueString(const std::string& value, const std::string& unit,
                                                                  ui::Color valueTextColor, ui::Color unitTextColor,
                                                                  float valueFontSize, float unitFontSize);
};

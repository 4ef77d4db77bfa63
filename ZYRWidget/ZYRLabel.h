#pragma once
// The kit's label: the platform's, with its own text cross-fade (nothing
// when the text is unchanged; at once while hidden).

#include <string>

#include "ui/Label.h"

class ZYRLabel : public ui::Label {
public:
    using ui::Label::Label;
    std::string className() const override { return "ZYRLabel"; }
    void changeText(const std::string& text, unsigned type, float duration);
};

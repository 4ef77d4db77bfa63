/*
 * Swaps a label's text, cross-fading through changeTextOfLabel only when the label is not hidden
 * and has a superview.
 */
#include "ZYRWidget/ZYRLabel.h"

#include "ZYRWidget/ZYRPopAnimation.h"

void ZYRLabel::changeText(const std::string& text, unsigned type, float duration) {
    if (text == this->text()) return;
    if (isHidden() || type == 0 || !superview()) {
        setText(text);
        return;
    }
    changeTextOfLabel(*this, text, type, duration);
}

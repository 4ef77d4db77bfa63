/*
 * Builds a one-line centred label that fills the cell, and restyles it on selection and on bound
 * changes. The public font and colour fields are only storage: setSelected and setOutOfBound copy
 * them to the label. A field changed afterwards therefore shows only after the next such call.
 */
#include "ZYRWidget/VorqCollectionViewCell.h"

#include "ui/Animation.h"
#include "ui/Layer.h"

VorqCollectionViewCell::VorqCollectionViewCell() { initialize(); }

void VorqCollectionViewCell::initialize() {
    layer()->setDoubleSided(false);
    label_ = std::make_shared<ui::Label>(contentView()->bounds());
    label_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    label_->setBackgroundColor(ui::Color::clear());
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setNumberOfLines(1);
    label_->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    label_->setTextColor(ui::Color::grayColor());
    label_->setHighlightedTextColor(ui::Color::black());
    label_->setFont(ui::Font::systemFont(17));
    contentView()->addSubview(label_);
}

void VorqCollectionViewCell::setSelected(bool s) {
    ui::CollectionViewCell::setSelected(s);
    label_->layer()->addAnimation(
        ui::Transition::make(ui::TransitionType::Fade, ui::TransitionSubtype::None, 0.15), "transition");
    const auto& f = s ? highlightedFont : font;
    // Without a font for the new state the label keeps the one it has.
    if (!f) return;
    if (label_->attributedText()) {
        // The attributed string is rebuilt from the plain text with the font as its one attribute.
        ui::TextAttributes a;
        a.font = *f;
        label_->setAttributedText(ui::AttributedString(label_->text(), a));
    } else {
        label_->setFont(*f);
    }
}

void VorqCollectionViewCell::setOutOfBound(bool o) {
    outOfBound_ = o;
    // Both the normal and the highlighted colour change, so a selected item still shows that it is
    // out of bound.
    label_->setTextColor(o ? outOfBoundColor : textColor);
    label_->setHighlightedTextColor(o ? outOfBoundColor : highlightColor);
}

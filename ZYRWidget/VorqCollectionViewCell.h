#pragma once
// One item of the horizontal picker: a label in the fonts and colours the
// picker gives it, the highlighted font while selected, the warning colour
// when out of bound.

#include <memory>
#include <optional>

#include "ui/CollectionViewCell.h"
#include "ui/Font.h"
#include "ui/Label.h"

class VorqCollectionViewCell : public ui::CollectionViewCell {
public:
    VorqCollectionViewCell();
    std::string className() const override { return "VorqCollectionViewCell"; }
    void setSelected(bool s) override;
    void setOutOfBound(bool o);
    bool outOfBound() const { return outOfBound_; }

    const std::shared_ptr<ui::Label>& label() const { return label_; }
    std::optional<ui::Font> font, highlightedFont;
    ui::Color textColor = ui::Color::grayColor();
    ui::Color highlightColor = ui::Color::black();
    ui::Color outOfBoundColor = ui::Color::red();

private:
    void initialize();
    std::shared_ptr<ui::Label> label_;
    bool outOfBound_ = false;
};

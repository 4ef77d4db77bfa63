#pragma once
// The horizontal picker's layout: a flow layout whose items stand on a
// cylinder of radius half the visible width, fading out a quarter turn away.

#include "ui/CollectionViewLayout.h"

class VorqCollectionViewLayout : public ui::CollectionViewFlowLayout {
public:
    VorqCollectionViewLayout();
    void prepareLayout() override;
    bool shouldInvalidateLayoutForBoundsChange(const ui::Rect&) const override { return true; }
    std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const ui::Rect& rect) const override;
    std::optional<ui::CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const ui::IndexPath& ip) const override;

    float midX() const { return midX_; }
    float width() const { return width_; }
    float maxAngle() const { return maxAngle_; }

private:
    float midX_ = 0, width_ = 0, maxAngle_ = 0;
};

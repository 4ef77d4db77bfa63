/*
 * Bends a horizontal flow layout around a cylinder. prepareLayout caches the visible centre, the
 * radius and the angle limit, and the per-item method turns the distance from that centre into a
 * rotation. The cached values depend on the scroll offset, so they hold only until the next bounds
 * change.
 */
#include "ZYRWidget/VorqCollectionViewLayout.h"

#include <cmath>

#include "ui/CollectionView.h"

VorqCollectionViewLayout::VorqCollectionViewLayout() {
    setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
    setSectionInset({0, 0, 0, 0});
    setMinimumLineSpacing(0);
}

void VorqCollectionViewLayout::prepareLayout() {
    ui::CollectionViewFlowLayout::prepareLayout();
    auto* cv = collectionView();
    if (!cv) return;
    ui::Rect b = cv->bounds();
    midX_ = static_cast<float>(cv->contentOffset().x + b.width() / 2);
    width_ = static_cast<float>(b.width() / 2);
    maxAngle_ = static_cast<float>(M_PI / 2);
}

std::vector<ui::CollectionViewLayoutAttributes> VorqCollectionViewLayout::layoutAttributesForElementsInRect(
    const ui::Rect&) const {
    // The rect is ignored: the transforms move items away from their flow frames, so a test of
    // frames against it could drop items that are on screen.
    std::vector<ui::CollectionViewLayoutAttributes> out;
    auto* cv = collectionView();
    if (!cv || cv->numberOfSections() < 1) return out;
    int n = cv->numberOfItemsInSection(0);
    for (int i = 0; i < n; ++i)
        if (auto a = layoutAttributesForItemAtIndexPath({0, i})) out.push_back(*a);
    return out;
}

std::optional<ui::CollectionViewLayoutAttributes> VorqCollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const ui::IndexPath& ip) const {
    auto a = ui::CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(ip);
    // width_ is 0 until a pass has seen a view with a size, and the angle below divides by it.
    if (!a || width_ <= 0) return a;
    double d = a->frame.midX() - midX_;
    // With maxAngle_ a quarter turn, this comes to d / width_ radians: in a view 200 wide, an item
    // 50 right of the centre turns by 0.5.
    double angle = d * maxAngle_ / width_ / (M_PI / 2);
    // The shift by -d cancels the flow position, so the turn about an axis width_ away in depth
    // decides where the item appears.
    a->transform3D = ui::Transform3D::identity()
                         .translated(-d, 0, -width_)
                         .rotated(angle, 0, 1, 0)
                         .translated(0, 0, width_);
    // A hard cut: with width_ 100, items about 157 or more from the centre are hidden.
    a->alpha = std::fabs(angle) < maxAngle_ ? 1.0 : 0.0;
    return a;
}

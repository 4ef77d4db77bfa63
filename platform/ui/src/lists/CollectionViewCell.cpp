/*
 * Gives a reusable view its place on screen from layout attributes, and builds the cell on top of
 * that. A cell stacks an optional background, an optional selected background and a content view,
 * from bottom to top. ensureViews() attaches them late, from the accessors and from layout,
 * because this can't happen until a shared_ptr owns the cell.
 */
#include "ui/CollectionViewCell.h"

#include "ui/CollectionViewLayout.h"

namespace ui {

CollectionReusableView::CollectionReusableView() = default;

void CollectionReusableView::applyLayoutAttributes(const CollectionViewLayoutAttributes& a) {
    // Size and centre first, so the transform turns the item about its centre.
    layer()->setTransform(Transform3D::identity());
    // A frame at (10, 20) of size 100 by 50 gives bounds of that size and a centre of (60, 45).
    setBounds({0, 0, a.frame.size.width, a.frame.size.height});
    setCenter(a.frame.center());
    if (!a.transform3D.isIdentity()) layer()->setTransform(a.transform3D);
    setAlpha(a.alpha);
    setHidden(a.hidden);
    // CollectionView::layoutVisible() reads this value back to order the views.
    layer()->setZPosition(a.zIndex);
}

CollectionViewCell::CollectionViewCell() {
    contentView_ = std::make_shared<View>();
    contentView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
}

void CollectionViewCell::ensureViews() {
    // Nothing owns the cell during construction, so attaching waits for a later call.
    if (weak_from_this().expired()) return;
    // The superview tests make repeated calls harmless to the existing order.
    if (backgroundView_ && backgroundView_->superviewPtr() != this) insertSubview(backgroundView_, 0);
    if (selectedBackgroundView_ && selectedBackgroundView_->superviewPtr() != this)
        insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
    if (contentView_->superviewPtr() != this) addSubview(contentView_);
}

const std::shared_ptr<View>& CollectionViewCell::contentView() {
    ensureViews();
    return contentView_;
}

void CollectionViewCell::moveSubviewsIntoContentView() {
    // Taken as a copy before contentView() can add views of its own, and because moving a view
    // changes the list.
    const auto views = subviews();
    const auto& content = contentView();
    content->setFrame(bounds());
    for (const auto& v : views)
        if (v != content) content->addSubview(v);
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> v) {
    if (backgroundView_ && backgroundView_->superviewPtr() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    ensureViews();
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
    if (selectedBackgroundView_ && selectedBackgroundView_->superviewPtr() == this) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(v);
    ensureViews();
    // A newly set view must take on the current state at once, since otherwise it would show on an
    // unselected cell.
    updateBackgrounds();
    setNeedsLayout();
}

void CollectionViewCell::updateBackgrounds() {
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
}

void CollectionViewCell::setSelected(bool s) {
    selected_ = s;
    updateBackgrounds();
}

void CollectionViewCell::setHighlighted(bool h) {
    highlighted_ = h;
    updateBackgrounds();
}

void CollectionViewCell::prepareForReuse() {
    // Clears only the states kept here; layoutVisible() sets the selection again for the new item.
    setSelected(false);
    setHighlighted(false);
}

void CollectionViewCell::layoutSubviews() {
    ensureViews();
    View::layoutSubviews();
    Rect b = bounds();
    contentView_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
}

}  // namespace ui

/*
 * Turns a decoded layout into a table row whose content view holds both the views and their
 * constraints. Decoding moves the subviews first; the awake step then rebuilds the constraints
 * around the content view and rounds the avatar. The image found at that point is kept and put
 * back on each reuse.
 */
#include "community/feed/ZYRCommentTableViewCell.h"

#include <vector>

#include "ui/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/LayoutConstraint.h"

void ZYRCommentTableViewCell::registerClass() {
    auto& registry = ui::ClassRegistry::shared();
    if (!registry.contains("ZYRCommentTableViewCell"))
        registry.registerClass<ZYRCommentTableViewCell>("ZYRCommentTableViewCell");
}

void ZYRCommentTableViewCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("userIconImageView", userIconImageView_);
    r.outlet("userNameLabel", userNameLabel_);
    r.outlet("commentLabel", commentLabel_);
    r.outlet("commentTimeLabel", commentTimeLabel_);
}

void ZYRCommentTableViewCell::didDecodeFromLayout() {
    ui::TableViewCell::didDecodeFromLayout();
    moveSubviewsIntoContentView();
}

void ZYRCommentTableViewCell::awakeFromLayout() {
    ui::TableViewCell::awakeFromLayout();
    // The layout's constraints name the cell; they belong to the content view,
    // which now holds the views they place.
    const auto& content = contentView();
    auto toContent = [&](const std::shared_ptr<ui::View>& v) { return v.get() == this ? content : v; };
    auto moveConstraints = [&](ui::View& holder, ui::View& target) {
        // A copy, because the loop removes constraints from the holder it walks.
        const std::vector<std::shared_ptr<ui::LayoutConstraint>> held = holder.constraints();
        for (const auto& c : held) {
            const auto first = c->firstItem(), second = c->secondItem();
            // A subview keeps the constraints that don't name the cell. Those held by the cell
            // itself all move to the content view.
            if (&holder == &target && first.get() != this && second.get() != this) continue;
            holder.removeConstraint(c.get());
            auto moved = ui::LayoutConstraint::make(toContent(first), c->firstAttribute(), toContent(second),
                                                    c->secondAttribute(), c->multiplier(), c->constant());
            // make() takes neither the priority nor the active state, so both are carried over by
            // hand.
            moved->setPriority(c->priority());
            moved->setActive(c->isActive());
            target.addConstraint(moved);
        }
    };
    moveConstraints(*this, *content);
    for (const auto& v : content->subviews()) moveConstraints(*v, *v);
    awakeFromNib();
}

void ZYRCommentTableViewCell::awakeFromNib() {
    if (auto icon = userIconImageView()) {
        layoutAvatar_ = icon->image();
        icon->setClipsToBounds(true);
        icon->layer()->setBorderWidth(0);
        // Uses the height at awake time: 40 points give a radius of 20. A later resize does not
        // update it.
        icon->layer()->setCornerRadius(icon->frame().height() / 2);
    }
}

void ZYRCommentTableViewCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    if (auto icon = userIconImageView()) icon->setImage(layoutAvatar_);
}

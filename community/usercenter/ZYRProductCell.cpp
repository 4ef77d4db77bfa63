/*
 * Fills a product cell's outlets from its layout, sets the label's font once they are there, and
 * switches the cell between showing a product and showing only the add icon.
 */
#include "community/usercenter/ZYRProductCell.h"

#include "ZYRWidget/ZYRUIKitText.h"
#include "ui/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

void ZYRProductCell::registerClass() {
    auto& registry = ui::ClassRegistry::shared();
    // The check makes repeated calls harmless.
    if (!registry.contains(kZYRProductCellLayout)) registry.registerClass<ZYRProductCell>(kZYRProductCellLayout);
}

void ZYRProductCell::registerOutlets(ui::OutletRegistry& r) {
    ui::CollectionViewCell::registerOutlets(r);
    r.outlet("productImageView", productImageView_);
    r.outlet("productLabel", productLabel_);
    r.outlet("addIconImageView", addIconImageView_);
    r.outlet("productCell_bgImageView", productCell_bgImageView_);
    r.outlet("cloudUpdateIcon", cloudUpdateIcon_);
}

void ZYRProductCell::awakeFromLayout() {
    ui::CollectionViewCell::awakeFromLayout();
    // The content view would otherwise lie over the layout's views.
    moveSubviewsIntoContentView();
    if (auto label = productLabel_.lock()) setFontByName(*label, "Zyr-Book", 16);
}

void ZYRProductCell::enterAddProductMode(bool addMode) {
    // The label has another pointer type and so is handled apart from these three. Views the
    // layout did not supply are skipped.
    for (const auto& weak : {productCell_bgImageView_, productImageView_, cloudUpdateIcon_})
        if (auto v = weak.lock()) v->setHidden(addMode);
    if (auto label = productLabel_.lock()) label->setHidden(addMode);
    // The icon takes the opposite state, so it never shows together with the product.
    if (auto icon = addIconImageView_.lock()) icon->setHidden(!addMode);
}

#pragma once
// A cell of a grid of the pilot's products, from its layout: the product's
// picture and name on a background, a cloud-update mark, and in add mode the
// add icon alone. No grid lists products yet. Main thread.

#include <memory>
#include <string>

#include "ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

inline constexpr const char* kZYRProductCellLayout = "ZYRProductCell";

class ZYRProductCell : public ui::CollectionViewCell {
public:
    std::string className() const override { return kZYRProductCellLayout; }
    static void registerClass();
    void registerOutlets(ui::OutletRegistry& registry) override;
    // The label in "Zyr-Book" at 16 points; the layout's views into the content view.
    void awakeFromLayout() override;
    // YES: the add icon alone; NO: the product (background, picture, label, cloud mark).
    void enterAddProductMode(bool addMode);

    std::shared_ptr<ui::ImageView> productImageView() const { return productImageView_.lock(); }
    std::shared_ptr<ui::Label> productLabel() const { return productLabel_.lock(); }
    std::shared_ptr<ui::ImageView> addIconImageView() const { return addIconImageView_.lock(); }
    std::shared_ptr<ui::ImageView> productCell_bgImageView() const { return productCell_bgImageView_.lock(); }
    std::shared_ptr<ui::ImageView> cloudUpdateIcon() const { return cloudUpdateIcon_.lock(); }

private:
    std::weak_ptr<ui::ImageView> productImageView_, addIconImageView_, productCell_bgImageView_, cloudUpdateIcon_;
    std::weak_ptr<ui::Label> productLabel_;
};

/*
 * Binds the row's outlets and sets its fixed look; ZYRStatusView fills in the type image, the name
 * and the indicator.
 */
#include "app/home/ZYRStatusTableViewCell.h"

#include "app/home/ZYRHomeModel.h"
#include "ui/Image.h"

void ZYRStatusTableViewCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("typeImageView", typeImageView_);
    r.outlet("lineImageView", lineImageView_);
    r.outlet("indicatorImageView", indicatorImageView_);
    r.outlet("nameLabel", nameLabel_);
}

void ZYRStatusTableViewCell::awakeFromLayout() {
    // Outlets are weak, so each one is locked and checked before use.
    if (auto label = nameLabel()) {
        label->setBackgroundColor(ui::Color::clear());
        label->setTextColor(ui::Color::white());
    }
    if (auto line = lineImageView()) line->setImage(ui::Image::named(ZYRHomeModel::kStatusLineImage));
}

#pragma once
// One row of the status panel: the module's type mark, its name, a line and
// the heard-from indicator. Made from the layout "ZYRStatusTableViewCell_iPad"
// on every screen type.

#include <memory>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

class ZYRStatusTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kLayoutName = "ZYRStatusTableViewCell_iPad";
    std::string className() const override { return "ZYRStatusTableViewCell"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void awakeFromLayout() override;

    std::shared_ptr<ui::ImageView> typeImageView() const { return typeImageView_.lock(); }
    std::shared_ptr<ui::ImageView> lineImageView() const { return lineImageView_.lock(); }
    std::shared_ptr<ui::ImageView> indicatorImageView() const { return indicatorImageView_.lock(); }
    std::shared_ptr<ui::Label> nameLabel() const { return nameLabel_.lock(); }

private:
    std::weak_ptr<ui::ImageView> typeImageView_, lineImageView_, indicatorImageView_;
    std::weak_ptr<ui::Label> nameLabel_;
};

#pragma once
// The check list's plain row: icon, title, value, and either a disclosure
// mark or the title as a button text; filled by the check list.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableViewCell.h"
#include "ui/ImageView.h"

inline constexpr const char kZYRCheckListSimpleCell[] = "ZYRCheckListSimpleCell";

class ZYRCheckListSimpleCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRCheckListSimpleCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRImageView> iconImageView() const { return iconImageView_.lock(); }
    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ZYRLabel> dataLabel() const { return dataLabel_.lock(); }
    std::shared_ptr<ZYRLabel> buttonLabel() const { return buttonLabel_.lock(); }
    std::shared_ptr<ui::View> seperatorLineView() const { return seperatorLineView_.lock(); }
    std::shared_ptr<ui::ImageView> indicatorImageView() const { return indicatorImageView_.lock(); }

private:
    std::weak_ptr<ZYRImageView> iconImageView_;
    std::weak_ptr<ZYRLabel> titleLabel_, dataLabel_, buttonLabel_;
    std::weak_ptr<ui::View> seperatorLineView_;
    std::weak_ptr<ui::ImageView> indicatorImageView_;
};

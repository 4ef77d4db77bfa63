/*
 * Declares a passive row: it holds no state or logic of its own, and whoever fills it works
 * through the accessors.
 */
#pragma once
// One error text of the self-test page, with the error mark.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableViewCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

inline constexpr const char kZYRCheckListSelfTestCell[] = "ZYRCheckListSelfTestCell";

class ZYRCheckListSelfTestCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRCheckListSelfTestCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ui::Label> checkLabel() const { return checkLabel_.lock(); }
    std::shared_ptr<ui::ImageView> iconImageView() const { return iconImageView_.lock(); }
    std::shared_ptr<ui::View> seperatorLine() const { return seperatorLine_.lock(); }

private:
    // Not owned here, so callers must check the accessors for null before use.
    std::weak_ptr<ui::Label> checkLabel_;
    std::weak_ptr<ui::ImageView> iconImageView_;
    std::weak_ptr<ui::View> seperatorLine_;
};

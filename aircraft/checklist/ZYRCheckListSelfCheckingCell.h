/*
 * Declares the self-test row, whose visible state rests on three flags that the two show methods
 * write and that callers can read back. Its views are reached through accessors that may return
 * null.
 */
#pragma once
// The check list's self-test row: "normal" (with "latest firmware" once the
// versions are checked and current), or the error mark, and the upgrade badge.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableViewCell.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

// Serves as the reuse identifier as well as the class name, so registering and dequeuing must both
// use this constant.
inline constexpr const char kZYRCheckListSelfCheckingCell[] = "ZYRCheckListSelfCheckingCell";

class ZYRCheckListSelfCheckingCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRCheckListSelfCheckingCell; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void awakeFromNib() override;
    void layoutSubviews() override;

    void showVersionOk(bool ok);
    // The second flag also hides the normal label when true; the badge is independent of it.
    void showUpgradeLabel(bool upgrade, bool errorImageView);

    bool mShowUpgradeLabel() const { return mShowUpgradeLabel_; }
    bool mShowErrorImageView() const { return mShowErrorImageView_; }
    bool mShowVersionOk() const { return mShowVersionOk_; }
    std::shared_ptr<ui::ImageView> iconImageView() const { return iconImageView_.lock(); }
    std::shared_ptr<ui::Label> upgradeLabel() const { return upgradeLabel_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::Label> normalLabel() const { return normalLabel_.lock(); }
    std::shared_ptr<ui::ImageView> errorImageView() const { return errorImageView_.lock(); }
    std::shared_ptr<ui::View> indicatorBkgndView() const { return indicatorBkgndView_.lock(); }

private:
    // Weak because the view tree owns the views; lock() in the accessors gives null once a view is
    // gone or if it was never connected.
    std::weak_ptr<ui::ImageView> iconImageView_, errorImageView_;
    std::weak_ptr<ui::Label> upgradeLabel_, titleLabel_, normalLabel_;
    std::weak_ptr<ui::View> indicatorBkgndView_;
    bool mShowUpgradeLabel_ = false;
    bool mShowErrorImageView_ = false;
    bool mShowVersionOk_ = false;
};

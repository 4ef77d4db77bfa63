/*
 * Switches the self-test row between its normal text and the error mark, and shows or hides the
 * upgrade badge. The show methods store their choice in flags and apply it at once; layoutSubviews
 * applies the badge and error flags again on each layout pass.
 */
#include "aircraft/checklist/ZYRCheckListSelfCheckingCell.h"

#include "ui/Color.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

namespace {
constexpr ui::Color kUpgradeBadge{114 / 255.0, 1.0, 0.0, 1.0};
}

void ZYRCheckListSelfCheckingCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("iconImageView", iconImageView_);
    r.outlet("upgradeLabel", upgradeLabel_);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("normalLabel", normalLabel_);
    r.outlet("errorImageView", errorImageView_);
    r.outlet("indicatorBkgndView", indicatorBkgndView_);
}

void ZYRCheckListSelfCheckingCell::awakeFromNib() {
    if (auto badge = upgradeLabel()) {
        badge->layer()->setCornerRadius(5);
        badge->setClipsToBounds(true);
        badge->setText(ui::localizedString("check_module_need_upgrade"));
        badge->setBackgroundColor(kUpgradeBadge);
    }
    // With the flags cleared, the next layout pass hides both the badge and the error mark,
    // whatever the layout file had set.
    mShowUpgradeLabel_ = mShowErrorImageView_ = mShowVersionOk_ = false;
    if (auto normal = normalLabel()) normal->setText(ui::localizedString("check_module_normal"));
}

void ZYRCheckListSelfCheckingCell::showVersionOk(bool ok) {
    // Stored before the label check, so the getter is right even when the label is not connected.
    mShowVersionOk_ = ok;
    auto normal = normalLabel();
    if (!normal) return;
    normal->setText(ok ? ui::localizedString("check_module_normal") + " " + ui::localizedString("check_module_firmware_latest")
                       : ui::localizedString("check_module_normal"));
}

void ZYRCheckListSelfCheckingCell::showUpgradeLabel(bool upgrade, bool errorImage) {
    mShowUpgradeLabel_ = upgrade;
    mShowErrorImageView_ = errorImage;
    if (auto badge = upgradeLabel()) badge->setHidden(!upgrade);
    if (auto error = errorImageView()) error->setHidden(!errorImage);
    // The normal text and the error mark exclude each other, so one flag drives both in opposite
    // directions.
    if (auto normal = normalLabel()) normal->setHidden(errorImage);
}

void ZYRCheckListSelfCheckingCell::layoutSubviews() {
    ZYRTableViewCell::layoutSubviews();
    if (auto badge = upgradeLabel()) badge->setHidden(!mShowUpgradeLabel_);
    if (auto error = errorImageView()) error->setHidden(!mShowErrorImageView_);
}

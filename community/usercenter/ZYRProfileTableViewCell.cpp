/*
 * Shows one profile field and keeps its value at the right edge as the cell changes width. The
 * owner sets the content index, then the profile, which triggers the text refresh.
 */
#include "community/usercenter/ZYRProfileTableViewCell.h"

#include "ZYRWidget/SeperatorView.h"
#include "community/account/ZYRAccountManager.h"
#include "fnd/ThreadCheck.h"
#include "ui/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextField.h"

void ZYRProfileTableViewCell::registerClass() {
    auto& registry = ui::ClassRegistry::shared();
    if (!registry.contains("ZYRProfileTableViewCell"))
        registry.registerClass<ZYRProfileTableViewCell>("ZYRProfileTableViewCell");
}

void ZYRProfileTableViewCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("iconImageView", iconImageView_);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("detailTextField", detailTextField_);
    r.outlet("seperatorView", seperatorView_);
}

void ZYRProfileTableViewCell::awakeFromNib() {
    if (auto separator = seperatorView_.lock())
        addBorderWithBorderPosition(*separator, ZYRBorderPositionBottom, ui::Color::rgb(232, 232, 232));
    // A frame set before the outlets were connected could not move the field, so it is placed
    // again here.
    placeDetailField();
}

void ZYRProfileTableViewCell::setFrame(const ui::Rect& frame) {
    // The base class goes first, because placeDetailField reads the new width from frame().
    ZYRTableViewCell::setFrame(frame);
    placeDetailField();
}

void ZYRProfileTableViewCell::placeDetailField() {
    auto field = detailTextField_.lock();
    if (!field) return;
    auto f = field->frame();
    // A 320 point wide cell with a 200 point field gives x = 320 - 16 - 200 = 104; the field's
    // size and y stay as they were.
    f.origin.x = frame().size.width - kDetailRightInset - f.size.width;
    field->setFrame(f);
}

void ZYRProfileTableViewCell::setUserProfile(std::weak_ptr<const ZYRProfileModel> profile) {
    userProfile_ = std::move(profile);
    profileUpdated();
}

void ZYRProfileTableViewCell::profileUpdated() {
    ZYR_ASSERT_MAIN_THREAD();
    auto field = detailTextField_.lock();
    if (!field) return;
    auto profile = userProfile_.lock();
    // Starts empty and is set in every case, so a released profile or a sign-out clears the old
    // text at the next refresh.
    std::string value;
    if (profile && ZYRAccountManager::sharedManager()->isUserLogin())
        value = profile->getStringValueByIndex(contentIndex_).value_or("");
    field->setText(value);
}

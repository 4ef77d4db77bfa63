#pragma once
// One field row of the profile table, from its layout resource: the field's
// icon and label, its value in a read-only text field kept 16 points inside
// the right edge, and a hairline along the bottom. The value is empty while
// nobody is signed in. Main thread.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableViewCell.h"
#include "community/account/ZYRProfileModel.h"

namespace ui {
class ImageView;
class Label;
class TextField;
}

class ZYRProfileTableViewCell final : public ZYRTableViewCell {
public:
    static constexpr const char* kLayoutName = "ZYRProfileTableViewCell";
    static constexpr double kDetailRightInset = 16;
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return "ZYRProfileTableViewCell"; }
    // Registers the class for its layout (once).
    static void registerClass();
    void registerOutlets(ui::OutletRegistry& registry) override;
    // The hairline (232 grey) along the separator view's bottom.
    void awakeFromNib() override;
    // Keeps the detail field at the right edge.
    void setFrame(const ui::Rect& frame) override;

    int contentIndex() const { return contentIndex_; }
    // Stores only: set it before the profile.
    void setContentIndex(int index) { contentIndex_ = index; }
    std::shared_ptr<const ZYRProfileModel> userProfile() const { return userProfile_.lock(); }
    // Stores and refreshes.
    void setUserProfile(std::weak_ptr<const ZYRProfileModel> profile);
    // The field's value when signed in, else empty.
    void profileUpdated();
    bool editEnable() const { return editEnable_; }
    void setEditEnable(bool enable) { editEnable_ = enable; }

    std::shared_ptr<ui::ImageView> iconImageView() const { return iconImageView_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::TextField> detailTextField() const { return detailTextField_.lock(); }
    std::shared_ptr<ui::View> seperatorView() const { return seperatorView_.lock(); }

private:
    void placeDetailField();

    std::weak_ptr<ui::ImageView> iconImageView_;
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::TextField> detailTextField_;
    std::weak_ptr<ui::View> seperatorView_;
    std::weak_ptr<const ZYRProfileModel> userProfile_;
    int contentIndex_ = ZYRProfileKeyUsername;
    bool editEnable_ = false;
};

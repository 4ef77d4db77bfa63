#pragma once
// The profile's read-only table, from its layout resource: the title, one
// row per field (name, region, gender, e-mail) and, except on the pad, the
// edit-profile row; on the pad the edit-profile button below the table does
// that. What a tap asks goes to the edit delegate. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "community/account/ZYRProfileModel.h"
#include "community/usercenter/ZYRProfileDetailEditDelegate.h"
#include "ui/TableView.h"

namespace ui {
class Button;
class Label;
}

class ZYRProfileDetailView final : public ZYRView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr int kFieldRowCount = 4;
    static constexpr int kEditRow = 4;
    static constexpr double kPadRowHeight = 46;
    static constexpr double kFieldRowHeight = 35;
    static constexpr double kEditRowHeight = 60;
    // The profile key index of each field row.
    static constexpr int kRowFields[kFieldRowCount] = {ZYRProfileKeyUsername, ZYRProfileKeyRegion,
                                                       ZYRProfileKeyGender, ZYRProfileKeyEmail};
    // "profile_" + the field's name + ".png".
    static std::string iconImageName(int fieldIndex);
    // 4 rows on the pad, 5 elsewhere.
    static int rowCount(bool pad);
    static double rowHeight(int row, bool pad);

    std::string className() const override { return "ZYRProfileDetailView"; }
    // Registers this view and its cells for the layouts (once).
    static void registerClasses();
    void registerOutlets(ui::OutletRegistry& registry) override;
    // The table, the button and the cell layouts (both ways of being made).
    void viewDidInit() override;

    std::shared_ptr<ZYRProfileDetailEditDelegate> editDelegate() const { return editDelegate_.lock(); }
    void setEditDelegate(std::weak_ptr<ZYRProfileDetailEditDelegate> d) { editDelegate_ = std::move(d); }
    const std::shared_ptr<const ZYRProfileModel>& userProfile() const { return userProfile_; }
    void setUserProfile(std::shared_ptr<const ZYRProfileModel> profile) { userProfile_ = std::move(profile); }
    // Reloads the table.
    void profileUpdated();
    bool editMode() const { return editMode_; }
    // Hides the edit-profile button while on; every visible cell's editEnable.
    void setEditMode(bool on);
    void editProfileAction();
    bool isScrollUp() const { return isScrollUp_; }
    // Called with isScrollUp when a drag ends.
    std::function<void(bool)> scrollTabelViewCompletion;

    std::shared_ptr<ui::View> contentView() const { return contentView_; }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::TableView> profileDetailTable() const { return profileDetailTable_.lock(); }
    std::shared_ptr<ui::Button> editProfileButton() const { return editProfileButton_.lock(); }

    // Table data source and delegate.
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void scrollViewDidScroll(ui::ScrollView&) override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override;

private:
    static bool isPad();

    std::weak_ptr<ZYRProfileDetailEditDelegate> editDelegate_;
    std::shared_ptr<const ZYRProfileModel> userProfile_;
    bool editMode_ = false;
    bool isScrollUp_ = false;
    std::shared_ptr<ui::View> contentView_;
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::TableView> profileDetailTable_;
    std::weak_ptr<ui::Button> editProfileButton_;
};

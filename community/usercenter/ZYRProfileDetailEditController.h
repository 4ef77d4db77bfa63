/*
 * Passes one mutable ZYRProfileModel through five view controllers. The list controller takes a
 * const profile, keeps it weakly and owns a copy; the other four take a shared_ptr to a non-const
 * model, so a change made through one is what the next one reads. The model pointers are null
 * until setUserProfile has run, so it comes before a screen is used. The list, name and region
 * screens get their controls through outlets and hold them weakly, while the two choosers override
 * loadView and own their table.
 */
#pragma once
// The profile's editing screens, in a navigation controller the profile
// screen presents: the list of three fields (display name, region, gender),
// the name and region screens and the country and gender choosers. They all
// work on one copy of the profile; Cancel drops it, Done hands it to the
// account manager and closes at once (a refused write is told afterwards by
// an alert). Text fields are read back when their screen disappears. No
// field is checked. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "community/account/ZYRProfileModel.h"
#include "community/usercenter/ZYRProfileDetailEditDelegate.h"
#include "ui/TableView.h"

namespace ui {
// Forward declarations are enough while this header names these types only inside smart pointers;
// a source file that calls their members has to include ui/Button.h or ui/TextField.h.
class Button;
class TextField;
}  // namespace ui

inline constexpr const char* kZYRProfileSaveEvent = "UserCenter_ProfileView_EditProfile_Button_Save";
inline constexpr const char* kZYRProfileEditCellIdentifier = "cell";

class ZYRProfileDetailEditController : public ZYRViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public ZYRProfileDetailEditDelegate {
public:
    std::string className() const override { return "ZYRProfileDetailEditController"; }
    // Makes these the profile screen's editing screens.
    static void registerAsEditingScreens();

    // Kept weakly; the copy is made anew and the list reloaded.
    void setUserProfile(const std::shared_ptr<const ZYRProfileModel>& profile);
    // Null before setUserProfile and again once the profile's owner has released it, so test the
    // result. The copy outlives that, because modelCopy_ owns it.
    std::shared_ptr<const ZYRProfileModel> userProfile() const { return userProfile_.lock(); }
    // Returns a reference to the member, which shows the new copy after another setUserProfile. A
    // caller that needs this particular copy to stay takes its own shared_ptr.
    const std::shared_ptr<ZYRProfileModel>& modelCopy() const { return modelCopy_; }
    std::shared_ptr<ui::TableView> profileEditTable() const { return profileEditTable_.lock(); }

    void backAction();
    // The screen closes before the outcome of the write is known, so whatever reports a refusal
    // must not depend on this controller still being there.
    void saveAction();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::weak_ptr<const ZYRProfileModel> userProfile_;
    // A separate object, so edits stay out of the original profile until they are saved. A screen
    // that was given an earlier copy keeps that one alive and goes on writing to it after
    // setUserProfile has made a new one here.
    std::shared_ptr<ZYRProfileModel> modelCopy_;
    std::weak_ptr<ui::TableView> profileEditTable_;
};

class ZYRProfileDetailEditNameController : public ZYRViewController {
public:
    std::string className() const override { return "ZYRProfileDetailEditNameController"; }
    // Shares the model it is given and makes no further copy, so it must be given the list's
    // modelCopy: edits to any other model would not be part of what Done saves.
    void setUserProfile(std::shared_ptr<ZYRProfileModel> profile) { userProfile_ = std::move(profile); }
    std::shared_ptr<ui::TextField> firstnameField() const { return firstnameField_.lock(); }
    std::shared_ptr<ui::TextField> lastnameField() const { return lastnameField_.lock(); }
    void hideKeyboard();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    std::shared_ptr<ZYRProfileModel> userProfile_;
    // Null before the outlets are connected and after the view is gone, so the text has to be read
    // back while the fields still exist.
    std::weak_ptr<ui::TextField> firstnameField_, lastnameField_;
};

// City and state are typed here, the country comes from a chooser pushed on top. Pushing it makes
// this screen disappear, so the typed text goes into the copy at that point too, not just when the
// user goes back to the list.
class ZYRProfileDetailEditRegionController : public ZYRViewController {
public:
    std::string className() const override { return "ZYRProfileDetailEditRegionController"; }
    void setUserProfile(std::shared_ptr<ZYRProfileModel> profile) { userProfile_ = std::move(profile); }
    std::shared_ptr<ui::TextField> cityField() const { return cityField_.lock(); }
    std::shared_ptr<ui::TextField> stateField() const { return stateField_.lock(); }
    std::shared_ptr<ui::Button> countryButton() const { return countryButton_.lock(); }
    // Pushes the country chooser on the same copy.
    void countryButtonAction();
    void hideKeyboard();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void refresh();
    std::shared_ptr<ZYRProfileModel> userProfile_;
    std::weak_ptr<ui::TextField> cityField_, stateField_;
    std::weak_ptr<ui::Button> countryButton_;
};

class ZYRProfileDetailEditCountryChooseController : public ZYRViewController,
                                                    public ui::TableViewDataSource,
                                                    public ui::TableViewDelegate {
public:
    std::string className() const override { return "ZYRProfileDetailEditCountryChooseController"; }
    void setUserProfile(std::shared_ptr<ZYRProfileModel> profile) { userProfile_ = std::move(profile); }
    const std::shared_ptr<ui::TableView>& countryTable() const { return countryTable_; }
    const std::vector<std::string>& countryCodeArray() const { return countryCodeArray_; }
    // With the codes AD, AE, AF a profile code of "ae" gives row 1 in rowOfUserCountry, and an
    // unknown or absent code gives 0. A result of 0 therefore does not prove that the first row
    // matched.
    const std::optional<std::string>& userCountryCode() const { return userCountryCode_; }
    // The first row whose code equals the profile's ignoring case, else 0.
    int rowOfUserCountry() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<ZYRProfileModel> userProfile_;
    std::shared_ptr<ui::TableView> countryTable_;
    // The position in this array is the table row, so changing its order needs a table reload, or
    // rowOfUserCountry and the visible rows no longer agree.
    std::vector<std::string> countryCodeArray_;
    std::optional<std::string> userCountryCode_;
};

class ZYRProfileDetailEditGenderChooseController : public ZYRViewController,
                                                   public ui::TableViewDataSource,
                                                   public ui::TableViewDelegate {
public:
    std::string className() const override { return "ZYRProfileDetailEditGenderChooseController"; }
    void setUserProfile(std::shared_ptr<ZYRProfileModel> profile) { userProfile_ = std::move(profile); }
    const std::shared_ptr<ui::TableView>& genderTable() const { return genderTable_; }

    void loadView() override;
    void viewDidLoad() override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    // Shared with the list controller, so a choice written to it remains after this screen is
    // released.
    std::shared_ptr<ZYRProfileModel> userProfile_;
    std::shared_ptr<ui::TableView> genderTable_;
};

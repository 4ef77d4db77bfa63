// The profile's editing screens against the web fakes in-process: reached
// from the profile screen's edit row, Cancel sends nothing, Done writes the
// copy and closes at once, a refused write is told afterwards; the name and
// region screens write back on leaving, the country chooser's checkmark and
// scroll, the gender chooser's checkmark.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRUIKit.h"
#include "community/account/ZYRAccountManager.h"
#include "community/account/tests/CommunityFakesTest.h"
#include "community/usercenter/ZYRProfileDetailEditController.h"
#include "community/usercenter/ZYRProfileViewController.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "community/usercenter/ZYRUserCenterRules.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"

namespace profile_edit_screen_testing {

// Runs the editing screens on top of a real profile screen. A test signs in, calls openEditing(),
// then drives whatever navigation() has on top. The profile member holds the presenting screen,
// and navigation() reads through it, so openEditing() has to come first.
class ProfileEditing : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
        setScreenType(ui::ScreenType::IPhone6);
        // The caches are cleared on both sides of the screen type change, so that no measure taken
        // for another type is used by the screens under test.
        UIDeviceZYRUIKit::resetCaches();
    }
    void TearDown() override {
        // The screen is released before the base fixture is torn down. The maker belongs to the
        // class and not to an instance, so it has to be cleared or it would carry over into the
        // next test.
        profile.reset();
        ZYRProfileViewController::setEditControllerMaker({});
        CommunityFakesTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void signIn() { signInAsPilot(); }
    // The profile screen shown, its edit action taken: the list on top.
    std::shared_ptr<ZYRProfileDetailEditController> openEditing() {
        ZYRUserCenterController::registerClasses();
        profile = ZYRViewController::create<ZYRProfileViewController>();
        show(profile);
        // Each step is left to settle before the next: the screen has to be up before its edit
        // action, and the presentation done before navigation() looks for it.
        settle();
        profile->editButtonAction();
        settle();
        auto navigation = this->navigation();
        // front() on an empty list would be undefined, so this is checked first. Callers get null
        // when nothing was presented or the root is another kind of controller, and they assert on
        // it.
        if (!navigation || navigation->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<ZYRProfileDetailEditController>(navigation->viewControllers().front());
    }
    std::shared_ptr<ui::NavigationController> navigation() {
        return std::dynamic_pointer_cast<ui::NavigationController>(profile->presentedViewController());
    }
    std::string rowValue(ZYRProfileDetailEditController& edit, int row) {
        auto cell = edit.profileEditTable()->cellForRowAtIndexPath({0, row});
        auto label = cell ? std::dynamic_pointer_cast<ui::Label>(cell->accessoryView()) : nullptr;
        return label ? label->text() : "<none>";
    }
    std::shared_ptr<ZYRProfileViewController> profile;
};

TEST_F(ProfileEditing, CancelSendsNothingAndLeavesTheAccountsProfile) {
    signIn();
    auto edit = openEditing();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->profileEditTable()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(rowValue(*edit, 0), "Alex B.");
    EXPECT_EQ(rowValue(*edit, 1), "Germany");
    ASSERT_TRUE(edit->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(edit->navigationItem()->leftBarButtonItem()->systemItemKind(), ui::BarButtonSystemItem::Cancel);
    EXPECT_EQ(edit->navigationItem()->rightBarButtonItem()->systemItemKind(), ui::BarButtonSystemItem::Done);

    edit->profileEditTable()->tapRow({0, 0});
    settle();
    auto name = std::dynamic_pointer_cast<ZYRProfileDetailEditNameController>(navigation()->topViewController());
    ASSERT_TRUE(name);
    EXPECT_EQ(name->firstnameField()->text(), "Alex");
    EXPECT_EQ(name->firstnameField()->placeholder(), ZYRProfileModel::getLocalizedName(ZYRProfileKeyFirstname));
    name->firstnameField()->setText("Robin");
    // There is no save button on the name screen: leaving it is what carries the field's text into
    // the list's model copy. The pop is not animated, and settle() lets the leaving finish before
    // the copy is read.
    navigation()->popViewController(false);
    settle();
    EXPECT_EQ(edit->modelCopy()->getStringValueByIndex(ZYRProfileKeyFirstname), "Robin");

    // The count is taken here, after signing in and opening the screens, so that only requests
    // caused by Cancel could change it.
    const std::size_t sent = requestCount();
    edit->navigationItem()->leftBarButtonItem()->sendAction();
    settle();
    // Both waits come before the count is read again, so a request sent a little late would still
    // be seen.
    drain();
    EXPECT_FALSE(profile->presentedViewController());
    EXPECT_EQ(requestCount(), sent);
    // The copy held "Robin" a moment ago while the account still says "Alex": edits live in the
    // copy alone, and dropping it is all that Cancel needs.
    EXPECT_EQ(ZYRAccountManager::sharedManager()->userProfile().getStringValueByIndex(ZYRProfileKeyFirstname), "Alex");
}

TEST_F(ProfileEditing, DoneWritesTheCopyWithoutTheRegionAndClosesAtOnce) {
    signIn();
    auto edit = openEditing();
    ASSERT_TRUE(edit);
    edit->profileEditTable()->tapRow({0, 0});
    settle();
    auto name = std::dynamic_pointer_cast<ZYRProfileDetailEditNameController>(navigation()->topViewController());
    ASSERT_TRUE(name);
    name->firstnameField()->setText("Robin");
    name->lastnameField()->setText("");  // not checked: sent empty
    navigation()->popViewController(false);
    settle();

    // The region screen and the country chooser: scrolled to the profile's
    // country, its checkmark, a choice returns with the button's new title.
    edit->profileEditTable()->tapRow({0, 1});
    settle();
    auto region = std::dynamic_pointer_cast<ZYRProfileDetailEditRegionController>(navigation()->topViewController());
    ASSERT_TRUE(region);
    EXPECT_EQ(region->countryButton()->currentTitle(), "Germany");
    // The city is typed before the chooser is opened, so the text has to survive the chooser being
    // pushed and popped above this screen. It is checked at the end as account[city].
    region->cityField()->setText("Hamburg");
    region->countryButtonAction();
    settle();
    auto chooser =
        std::dynamic_pointer_cast<ZYRProfileDetailEditCountryChooseController>(navigation()->topViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->title(), ui::localizedString("profile_choose") + ZYRProfileModel::getLocalizedName(ZYRProfileKeyRegion));
    const int de = chooser->rowOfUserCountry();
    // Row 0 is also the answer for a country that is not in the list, so only a row above 0 shows
    // that Germany was really found.
    ASSERT_GT(de, 0);
    EXPECT_EQ(chooser->countryCodeArray()[static_cast<std::size_t>(de)], "DE");
    auto table = chooser->countryTable();
    // The stored country must be the first visible row, not just somewhere in view.
    EXPECT_EQ(table->indexPathsForVisibleRows().front().row, de);
    auto checked = table->cellForRowAtIndexPath({0, de});
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->accessoryType(), ui::TableViewCellAccessoryType::Checkmark);
    const auto& codes = chooser->countryCodeArray();
    const int fr = static_cast<int>(std::find(codes.begin(), codes.end(), "FR") - codes.begin());
    // find() gives the end when "FR" is absent, which would make fr equal to the list's size; the
    // test stops before using that as a row.
    ASSERT_LT(fr, static_cast<int>(codes.size()));
    // The list still stands at Germany, so the other row is brought into view and laid out before
    // it is tapped.
    table->scrollToRowAtIndexPath({0, fr}, ui::TableViewScrollPosition::Top, false);
    layout();
    table->tapRow({0, fr});
    settle();
    // Choosing a country closes the chooser by itself and returns to the same region screen, not
    // to a new one.
    EXPECT_EQ(navigation()->topViewController(), region);
    EXPECT_EQ(region->countryButton()->currentTitle(), ZYRProfileModel::getLocalizedCountryName("FR").value_or("?"));
    navigation()->popViewController(false);
    settle();
    // Leaving the region screen writes the choice to the copy, and the list's row has to show it
    // without being opened again.
    EXPECT_EQ(rowValue(*edit, 1), ZYRProfileModel::getLocalizedCountryName("FR").value_or("?"));

    // Requests made so far are left out of the count, so the wait below ends only on one sent
    // after Done.
    const std::size_t sent = requestCount();
    edit->navigationItem()->rightBarButtonItem()->sendAction();
    settle(0.6);
    EXPECT_FALSE(profile->presentedViewController()) << "closed without waiting for the reply";
    // The wait for the request comes after the check that the screens have closed; in the other
    // order the closing could have waited for the write unnoticed.
    ASSERT_TRUE(waitFor([&] { return requestCount() > sent; }));
    drain();
    const auto put = lastRequest();
    EXPECT_EQ(put["method"], fnd::Value("PUT"));
    EXPECT_EQ(put["path"], fnd::Value("api/profiles/my"));
    // The fields as the fakes read them, from the body or the query.
    auto field = [&](const std::string& key) {
        for (const char* part : {"form", "query"}) {
            const fnd::Value& fields = put[part];
            // A part that is not a dictionary counts as not having the key, and the loop goes on
            // from the form to the query.
            if (const fnd::Value* v = fields.isDictionary() ? fields.dictionary().find(key) : nullptr)
                return v->toString();
        }
        // An absent key must differ from an empty value: account[last_name] is sent as "", while
        // account[region] is not sent at all.
        return std::string("<missing>");
    };
    EXPECT_EQ(field("account[first_name]"), "Robin");
    EXPECT_EQ(field("account[last_name]"), "");
    EXPECT_EQ(field("account[country]"), "FR");
    EXPECT_EQ(field("account[city]"), "Hamburg");
    EXPECT_EQ(field("account[region]"), "<missing>");
    EXPECT_FALSE(ui::AlertView::visibleAlert());
}

TEST_F(ProfileEditing, ARefusedWriteShowsTheFailureAlertAfterTheScreensAreGone) {
    signIn();
    // Refusal is switched on after signing in and before Done, so it is Done's write that meets
    // it.
    command("community refuse-writes on");
    auto edit = openEditing();
    ASSERT_TRUE(edit);
    // Nothing was edited, yet Done still sends the write; without it there would be no refusal to
    // tell.
    edit->navigationItem()->rightBarButtonItem()->sendAction();
    settle(0.6);
    EXPECT_FALSE(profile->presentedViewController());
    // The refusal may have come already: the alert shows once the screens are gone, whenever it comes.
    ASSERT_TRUE(waitFor([] { return ui::AlertView::visibleAlert() != nullptr; }));
    // The alert must come up over the profile screen without bringing the editing screens back.
    EXPECT_FALSE(profile->presentedViewController());
    auto alert = ui::AlertView::visibleAlert();
    EXPECT_EQ(alert->title(), ui::localizedString("profile_push_failed_title"));
    EXPECT_EQ(alert->message(), ui::localizedString("profile_push_failed_msg"));
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), ui::localizedString("profile_push_failed_ok"));
    EXPECT_EQ(ZYRAccountManager::sharedManager()->userProfile().getUserDisplayName(), "Alex B.");
    alert->clickButtonAtIndex(0);
}

TEST_F(ProfileEditing, TheGenderChooserMarksTheStoredGenderAndNoGenderIsRowTwo) {
    struct Case {
        const char* stored;  // null: none
        int row;
    } cases[] = {{"male", 0}, {"female", 1}, {nullptr, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        auto copy = std::make_shared<ZYRProfileModel>();
        // The row number doubles as the gender value: 0 is stored for male and 1 for female. With
        // nothing stored the model is left untouched, and the mark is expected on row 2.
        if (c.stored) copy->setGenderEnum(c.row);
        auto chooser = std::make_shared<ZYRProfileDetailEditGenderChooseController>();
        // The chooser gets the model before it is pushed, since its marks depend on it. The test
        // keeps the same pointer and later reads the choice from it.
        chooser->setUserProfile(copy);
        // A plain root lies under the chooser, so that a choice has a screen to return to; one
        // controller left at the end shows that it did.
        auto navigation = ui::NavigationController::withRoot(std::make_shared<ZYRViewController>());
        show(navigation);
        navigation->pushViewController(chooser, false);
        settle();
        EXPECT_EQ(chooser->title(), ui::localizedString("profile_choose") + ZYRProfileModel::getLocalizedName(ZYRProfileKeyGender));
        auto table = chooser->genderTable();
        ASSERT_EQ(table->numberOfRowsInSection(0), 3);
        // Every row is compared both ways, so the right row must have the checkmark and the other
        // two must not.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(table->cellForRowAtIndexPath({0, row})->accessoryType() == ui::TableViewCellAccessoryType::Checkmark,
                      row == c.row)
                << row;
        EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->textLabel()->text(),
                  ui::localizedString("profile_gender_not_specific"));
        // Row 1 is tapped in each case, including the one where female is already stored: choosing
        // the current value closes the chooser too.
        table->tapRow({0, 1});
        settle();
        EXPECT_EQ(copy->getGenderEnum(), ZYRProfileGenderFemale);
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
    }
}

TEST_F(ProfileEditing, ACountryNotInTheListLeavesTheChooserAtTheTopWithoutACheckmark) {
    auto copy = std::make_shared<ZYRProfileModel>();
    copy->setObject(fnd::Value("xx-nowhere"), ZYRProfileKeyCountrycode);
    auto chooser = std::make_shared<ZYRProfileDetailEditCountryChooseController>();
    chooser->setUserProfile(copy);
    auto navigation = ui::NavigationController::withRoot(chooser);
    show(navigation);
    settle();
    // 0 is the fallback when no code matches, so it does not mean that the first country is the
    // pilot's. The missing checkmark on the visible rows, row 0 among them, is what tells the two
    // apart.
    EXPECT_EQ(chooser->rowOfUserCountry(), 0);
    EXPECT_EQ(chooser->countryTable()->indexPathsForVisibleRows().front().row, 0);
    for (const auto& cell : chooser->countryTable()->visibleCells())
        EXPECT_NE(cell->accessoryType(), ui::TableViewCellAccessoryType::Checkmark);
    // Lower case matches ignoring case.
    copy->setObject(fnd::Value("de"), ZYRProfileKeyCountrycode);
    auto again = std::make_shared<ZYRProfileDetailEditCountryChooseController>();
    again->setUserProfile(copy);
    // Loading the view is enough here: the row and the codes are read without putting the chooser
    // in the window.
    again->loadViewIfNeeded();
    EXPECT_EQ(again->countryCodeArray()[static_cast<std::size_t>(again->rowOfUserCountry())], "DE");
}

}  // namespace profile_edit_screen_testing

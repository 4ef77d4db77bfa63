// The profile screen: its field rows and the edit row by screen type, the
// values of the signed-in pilot (empty when signed out), the row heights,
// the hairline and the editing screens' presentation.
#include <gtest/gtest.h>

#include "ZYRWidget/SeperatorView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "community/account/ZYRAccountManager.h"
#include "community/usercenter/ZYREditProfileTableViewCell.h"
#include "community/usercenter/ZYRProfileDetailView.h"
#include "community/usercenter/ZYRProfileTableViewCell.h"
#include "community/usercenter/ZYRProfileViewController.h"
#include "fnd/SecureStore.h"
#include "fnd/UserDefaults.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Strings.h"
#include "ui/TextField.h"
#include "ui/testing/ScreenTest.h"

namespace profile_screen_testing {

// Stores a signed-in pilot in the two places an account is kept: the token in the secure store,
// and the profile in the user defaults under the same login key. Tests call it before open(), so
// that the screen finds the account when it is built.
void saveSignedInAccount() {
    fnd::SecureStore::set(kZYRLoginInfoKey, kZYRLoginInfoTokenKey, "token-1");
    fnd::Dictionary profile{{ZYRProfileModel::profileKey(ZYRProfileKeyEmail), fnd::Value("pilot@zyr.example")},
                            {ZYRProfileModel::profileKey(ZYRProfileKeyCountrycode), fnd::Value("DE")},
                            {ZYRProfileModel::profileKey(ZYRProfileKeyGender), fnd::Value("female")},
                            {"show_name", fnd::Value("Sky")}};
    // The profile is saved as the model's archive and not as the bare dictionary, so it passes
    // through ZYRProfileModel on the way in.
    fnd::Dictionary saved{{kZYRLoginInfoProfileKey, fnd::Value(ZYRProfileModel(profile).archive())}};
    fnd::UserDefaults::standard().setObject(kZYRLoginInfoKey, fnd::Value(saved));
}

class ProfileScreenTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
    }
    void TearDown() override {
        // The maker outlives the test because it belongs to the class. One test installs a lambda
        // that holds a reference to a local variable, so leaving it in place would let a later
        // edit action write to a variable that is gone.
        ZYRProfileViewController::setEditControllerMaker({});
        screen.reset();
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void open(ui::ScreenType type) {
        setScreenType(type);
        // The order matters: the type is set, the measures cached for the former type are dropped,
        // and only then is the screen built.
        UIDeviceZYRUIKit::resetCaches();
        screen = ZYRViewController::create<ZYRProfileViewController>();
        show(screen);
        settle();
        // Tests compare frames and pixels right after open(), so the layout has to be finished
        // here.
        layout();
    }
    std::shared_ptr<ui::TableView> table() {
        auto detail = screen->profileDetailView();
        return detail ? detail->profileDetailTable() : nullptr;
    }
    std::shared_ptr<ZYRProfileTableViewCell> fieldCell(int row) {
        auto t = table();
        // A row that has no cell, or a cell of another kind, gives null.
        return t ? std::dynamic_pointer_cast<ZYRProfileTableViewCell>(t->cellForRowAtIndexPath({0, row})) : nullptr;
    }
    std::string value(int row) {
        auto cell = fieldCell(row);
        auto field = cell ? cell->detailTextField() : nullptr;
        return field ? field->text() : "<none>";
    }

    std::shared_ptr<ZYRProfileViewController> screen;
};

constexpr ui::ScreenType kTypes[] = {ui::ScreenType::IPhone4, ui::ScreenType::IPhone5, ui::ScreenType::IPhone6,
                                     ui::ScreenType::IPad};

TEST_F(ProfileScreenTest, FourFieldRowsWithIconsTitlesAndHeightsAndTheEditRowExceptOnThePad) {
    saveSignedInAccount();
    // The fields in row order: the index is the table row and the entry is the profile key the
    // cell must report as its contentIndex().
    const int fields[] = {ZYRProfileKeyUsername, ZYRProfileKeyRegion, ZYRProfileKeyGender, ZYRProfileKeyEmail};
    for (auto type : kTypes) {
        SCOPED_TRACE(static_cast<int>(type));
        open(type);
        // The pad has four rows and a separate button on the detail view; the phones have a fifth
        // row that holds the button. By the heights checked below, the rows take 4 x 46 = 184
        // points on the pad and 4 x 35 + 60 = 200 on a phone.
        const bool pad = type == ui::ScreenType::IPad;
        auto detail = screen->profileDetailView();
        ASSERT_TRUE(detail);
        auto t = table();
        ASSERT_TRUE(t);
        ASSERT_EQ(t->numberOfRowsInSection(0), pad ? 4 : 5);
        EXPECT_EQ(detail->titleLabel()->text(), ui::localizedString("myInfo_myProfileLabel"));
        // If the lookup simply gave the key back, the line above would still pass, so the key
        // itself is ruled out as a title.
        EXPECT_NE(detail->titleLabel()->text(), "myInfo_myProfileLabel");
        for (int row = 0; row < 4; ++row) {
            auto cell = fieldCell(row);
            ASSERT_TRUE(cell) << row;
            EXPECT_EQ(cell->contentIndex(), fields[row]);
            EXPECT_TRUE(cell->iconImageView()->image()) << row;
            EXPECT_EQ(cell->titleLabel()->text(), ZYRProfileModel::getLocalizedName(fields[row]));
            EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
            EXPECT_DOUBLE_EQ(t->rectForRowAtIndexPath({0, row}).size.height, pad ? 46 : 35);
            // The value's right edge sits 16 points inside the cell's.
            const auto f = cell->detailTextField()->frame();
            // In a cell 320 points wide, for example, the value must end at 304.
            EXPECT_DOUBLE_EQ(f.origin.x + f.size.width, cell->frame().size.width - 16);
            // The cell spans the whole table, so the 16 points are also the distance to the
            // table's edge.
            EXPECT_DOUBLE_EQ(cell->frame().size.width, t->bounds().size.width);
        }
        if (pad) {
            auto button = detail->editProfileButton();
            ASSERT_TRUE(button);
            EXPECT_FALSE(button->isHidden());
            EXPECT_EQ(button->currentTitle(), ui::localizedString("myInfo_button_editProfile"));
            EXPECT_FALSE(t->bounces());
        } else {
            auto edit = std::dynamic_pointer_cast<ZYREditProfileTableViewCell>(t->cellForRowAtIndexPath({0, 4}));
            ASSERT_TRUE(edit);
            EXPECT_DOUBLE_EQ(t->rectForRowAtIndexPath({0, 4}).size.height, 60);
            EXPECT_EQ(edit->editButton()->currentTitle(), ui::localizedString("myInfo_button_editProfile"));
            EXPECT_DOUBLE_EQ(edit->editButton()->layer()->cornerRadius(), 5);
            EXPECT_TRUE(t->bounces());
        }
    }
}

TEST_F(ProfileScreenTest, TheValuesAreThePilotsAndEmptyWhenSignedOut) {
    saveSignedInAccount();
    open(ui::ScreenType::IPhone6);
    EXPECT_EQ(value(0), "Sky");
    // The stored "DE" and "female" are shown as a localized country name and gender, while the
    // name and the address appear just as they were stored.
    EXPECT_EQ(value(1), ZYRProfileModel::getLocalizedCountryName("DE").value_or("?"));
    EXPECT_EQ(value(2), ui::localizedString("profile_gender_female"));
    EXPECT_EQ(value(3), "pilot@zyr.example");
    // The field only displays the value; outside edit mode it takes no input.
    EXPECT_FALSE(fieldCell(0)->detailTextField()->isEnabled());

    // Values change only when the owner asks.
    ZYRAccountManager::sharedManager()->logout();
    layout();
    // A layout pass after logging out must not fetch anything: the old value stays until
    // updateProfileUI() is called.
    EXPECT_EQ(value(0), "Sky");
    screen->updateProfileUI();
    layout();
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(value(row), "") << row;
        EXPECT_TRUE(fieldCell(row)->iconImageView()->image());
        EXPECT_FALSE(fieldCell(row)->titleLabel()->text().empty());
    }
}

// The border the separator holds by constraints stays the separator's to place:
// its superview's pass once took those constraints for the separator's own.
TEST_F(ProfileScreenTest, EachFieldRowDrawsThe232GreyHairlineAlongItsBottom) {
    saveSignedInAccount();
    open(ui::ScreenType::IPhone5);
    auto cell = fieldCell(1);
    ASSERT_TRUE(cell);
    auto separator = cell->seperatorView();
    ASSERT_TRUE(separator);
    // The separator's border views are found by tag, 1000 plus the border's position.
    auto line = separator->viewWithTag(1000 + ZYRBorderPositionBottom);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->backgroundColor(), ui::Color::rgb(232, 232, 232));
    const auto r = frameInWindow(*cell);
    // The sample is taken at the middle of the cell's width and a quarter point above its bottom
    // edge. At two pixels to the point that is the centre of the last row of pixels, so a line
    // drawn even one pixel higher would be missed. This checks what is really drawn, where the
    // line above only checks the view's colour.
    const auto bottom = pixelAt({r.origin.x + r.size.width / 2, r.origin.y + r.size.height - 0.25});
    EXPECT_EQ(bottom, ui::Color::rgb(232, 232, 232));
}

TEST_F(ProfileScreenTest, TheEditButtonPresentsTheEditingScreensCoverVerticalFullScreenOnlyOnType4) {
    saveSignedInAccount();
    std::shared_ptr<const ZYRProfileModel> handed;
    // A plain controller takes the place of the editing screens, since only the way they are
    // presented is of interest. The maker also notes the model it is handed.
    ZYRProfileViewController::setEditControllerMaker([&](const std::shared_ptr<const ZYRProfileModel>& profile) {
        handed = profile;
        return std::make_shared<ZYRViewController>();
    });
    // Only the 6 Plus type is shown full screen; the smaller phone and the pad both get a form
    // sheet.
    const std::pair<ui::ScreenType, ui::ModalPresentationStyle> cases[] = {
        {ui::ScreenType::IPhone5, ui::ModalPresentationStyle::FormSheet},
        {ui::ScreenType::IPhone6Plus, ui::ModalPresentationStyle::FullScreen},
        {ui::ScreenType::IPad, ui::ModalPresentationStyle::FormSheet},
    };
    for (const auto& [type, style] : cases) {
        SCOPED_TRACE(static_cast<int>(type));
        // Cleared for each type, so the comparison below cannot pass on the model handed over in
        // an earlier round.
        handed.reset();
        open(type);
        auto detail = screen->profileDetailView();
        ASSERT_TRUE(detail);
        // A field row does nothing.
        table()->tapRow({0, 0});
        settle();
        EXPECT_FALSE(screen->presentedViewController());
        // The button is a view of the detail on the pad and lies in the cell of row 4 on the
        // phones. If that cell is missing or of another kind, the pointer stays null and the
        // assertion below stops the test.
        std::shared_ptr<ui::View> button;
        if (type == ui::ScreenType::IPad) button = detail->editProfileButton();
        else if (auto edit = std::dynamic_pointer_cast<ZYREditProfileTableViewCell>(table()->cellForRowAtIndexPath({0, 4})))
            button = edit->editButton();
        ASSERT_TRUE(button);
        tap(*button);
        settle();
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screen->presentedViewController());
        ASSERT_TRUE(navigation);
        EXPECT_EQ(navigation->modalTransitionStyle(), ui::ModalTransitionStyle::CoverVertical);
        EXPECT_EQ(navigation->modalPresentationStyle(), style);
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
        // The two pointers are compared, so the maker must get the screen's own model and not an
        // equal copy. It gets it as const, so the receiver cannot change it through this pointer.
        EXPECT_EQ(handed, screen->currentModel());
        // The presented screen is closed before the next round replaces the profile screen under
        // it.
        navigation->dismiss(false);
        settle();
    }
}

TEST_F(ProfileScreenTest, EditModeHidesTheButtonAndReachesTheVisibleCells) {
    saveSignedInAccount();
    // The pad is used because its edit button belongs to the detail view, which is where edit mode
    // hides it.
    open(ui::ScreenType::IPad);
    auto detail = screen->profileDetailView();
    ASSERT_TRUE(detail);
    detail->setEditMode(true);
    EXPECT_TRUE(detail->editProfileButton()->isHidden());
    // One call on the detail view must reach the cells already on show, without the table being
    // reloaded by the test.
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(fieldCell(row)->editEnable()) << row;
    detail->setEditMode(false);
    EXPECT_FALSE(detail->editProfileButton()->isHidden());
    EXPECT_FALSE(fieldCell(0)->editEnable());
}

}  // namespace profile_screen_testing

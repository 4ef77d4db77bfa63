// The user centre's rules without views: the tab identifiers and icons, the
// badge, the token notice, the redraw rule, the level bar and the avatar's
// square, and the store's start address.
#include <gtest/gtest.h>

#include "community/usercenter/ZYRUserCenterRules.h"
#include "fnd/UserDefaults.h"
#include "records/ZYRFlightHistoryModel.h"
#include "ui/Label.h"

namespace usercenter_rules_testing {

using namespace usercenter;

// Checks pure functions against literal expectations, with no fixture and no state shared between
// the cases. The tab cases go from index to identifier and back, the record cases look for an
// optional index, and the notice cases pair an object with a status. The geometry cases pin exact
// frames, including the inputs for which there is no frame at all.
TEST(UserCenterRules, TabsIconsAndTitleColours) {
    EXPECT_STREQ(tabSegueIdentifier(ZYRUserCenterTabTypeAlbum), "albumViewController");
    // The round trip fails if two tabs share an identifier or if one below the count has none.
    for (int type = 0; type < kZYRUserCenterTabCount; ++type) EXPECT_EQ(tabTypeOfSegue(tabSegueIdentifier(type)), type);
    EXPECT_EQ(tabTypeOfSegue("album"), -1);
    EXPECT_EQ(tabIconName(ZYRUserCenterTabTypeCommunity, false), "createzyr_createZYR_icon_normal.png");
    EXPECT_EQ(tabIconName(ZYRUserCenterTabTypeStore, true), "createzyr_zyrShop_icon_pressed.png");
    EXPECT_EQ(tabIconName(5, true), "");
    EXPECT_EQ(tabTitleColor(true), ui::Color::white());
    EXPECT_EQ(tabTitleColor(false), ui::Color(121.0 / 255, 121.0 / 255, 121.0 / 255, 1));
}

TEST(UserCenterRules, TheBadgeLightsAtTheFirstNewRecord) {
    auto record = [](bool isNew) {
        auto r = std::make_shared<ZYRFlightHistoryModel>();
        r->setIsNew(isNew);
        return r;
    };
    EXPECT_FALSE(firstNewRecord({}));
    // A null entry is passed over like an old record, so a list without a new one gives no index.
    EXPECT_FALSE(firstNewRecord({record(false), nullptr, record(false)}));
    // The result is a position, not a count: two records are new and the first stands at 1.
    EXPECT_EQ(firstNewRecord({record(false), record(true), record(true)}), 1u);
    EXPECT_EQ(badgeCornerRadius(ui::ScreenType::IPad), 4);
    for (auto t : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone5, ui::ScreenType::IPhone6, ui::ScreenType::IPhone6Plus}) {
        EXPECT_EQ(badgeCornerRadius(t), 3);
        EXPECT_TRUE(postsStatusBarNotifications(t));
    }
    EXPECT_FALSE(postsStatusBarNotifications(ui::ScreenType::IPad));
}

TEST(UserCenterRules, OnlyAnInvalidVerdictOfATokenReplySignsOut) {
    struct Case {
        std::optional<long long> object;
        unsigned status;
        // Both halves must match: object 3 with status 2 signs out, while either value beside
        // another one, or a missing object, does not.
        bool signsOut;
    } cases[] = {{3, 2, true}, {3, 1, false}, {3, 0, false}, {1, 2, false}, {2, 2, false}, {std::nullopt, 2, false}};
    for (const auto& c : cases) EXPECT_EQ(tokenNoticeSignsOut(c.object, c.status), c.signsOut);
    for (long long o : {0, 3, 4}) EXPECT_FALSE(accountNoticeRedrawsMyInfo(o));
    EXPECT_FALSE(accountNoticeRedrawsMyInfo(std::nullopt));
    EXPECT_TRUE(accountNoticeRedrawsMyInfo(1));
    EXPECT_TRUE(accountNoticeRedrawsMyInfo(2));
}

TEST(UserCenterRules, TheLevelBarByScreenTypeAndTheAvatarSquare) {
    EXPECT_EQ(levelBarFrame(ui::ScreenType::IPad, 7), (ui::Rect{7, 210, 130, 10}));
    EXPECT_EQ(levelBarFrame(ui::ScreenType::IPhone5, 7), (ui::Rect{7, 110, 93, 5}));
    EXPECT_EQ(levelBarFrame(ui::ScreenType::IPhone6, 7), (ui::Rect{7, 115, 109, 5}));
    EXPECT_EQ(levelBarFrame(ui::ScreenType::IPhone6Plus, 7), (ui::Rect{7, 125, 121, 6}));
    EXPECT_FALSE(levelBarFrame(ui::ScreenType::IPhone4, 7));
    EXPECT_FALSE(levelBarFrame(ui::ScreenType::Unknown, 7));
    // The picture fills a 256 square and is centred: the scale is 256 / 512 = 0.5, the width 512,
    // and x = (256 - 512) / 2 = -128.
    EXPECT_EQ(avatarDrawRect({1024, 512}), (ui::Rect{-128, 0, 512, 256}));
    // Here the width decides: 256 / 100 = 2.56 makes the height 768, and y = (256 - 768) / 2 =
    // -256.
    const ui::Rect tall = avatarDrawRect({100, 300});
    EXPECT_DOUBLE_EQ(tall.size.width, 256);
    EXPECT_DOUBLE_EQ(tall.size.height, 768);
    EXPECT_DOUBLE_EQ(tall.origin.y, -256);  // rows 100 to 200 in the square
    // A side of zero has no scale to divide by, so the result is the empty rectangle.
    EXPECT_EQ(avatarDrawRect({0, 10}), ui::Rect{});
}

}  // namespace usercenter_rules_testing

#pragma once
// The user centre's decisions without views: which record lights the badge,
// how it looks per screen type, when a token reply signs the pilot out, which
// account notices redraw my info, where the level bar goes, how a picked
// picture is cut into the avatar square, and the editing screens' titles.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/LayoutResource.h"

class ZYRFlightHistoryModel;

namespace usercenter {

// The tab items in bar order (ZYRUserCenterTabType).
enum ZYRUserCenterTabType : int {
    ZYRUserCenterTabTypeCommunity = 0,
    ZYRUserCenterTabTypeAlbum = 1,
    ZYRUserCenterTabTypeFlightRecord = 2,
    ZYRUserCenterTabTypeStore = 3,
    ZYRUserCenterTabTypeMyInfo = 4,
};
inline constexpr int kZYRUserCenterTabCount = 5;

// The segue identifiers of the storyboards, in tab order.
const char* tabSegueIdentifier(int type);
// The tab of a segue identifier, or -1.
int tabTypeOfSegue(const std::string& identifier);
// "createzyr_<item>_icon_normal.png" / "..._pressed.png".
std::string tabIconName(int type, bool pressed);
// The item titles: white pressed, 121/255 white otherwise.
ui::Color tabTitleColor(bool pressed);

// The first new record's index, none when no record is new.
std::optional<std::size_t> firstNewRecord(const std::vector<std::shared_ptr<ZYRFlightHistoryModel>>& records);
inline constexpr ui::Color kBadgeColor = ui::Color::rgb(150, 196, 75);
double badgeCornerRadius(ui::ScreenType type);

// Screens other than the pad hide the status bar while the centre is up.
bool postsStatusBarNotifications(ui::ScreenType type);

// A token-check notice (its object, when it is a number) with the manager's
// verdict: sign out and warn only after a reply that found the token invalid.
bool tokenNoticeSignsOut(std::optional<long long> noticeObject, unsigned tokenStatus);
// My info redraws on profile (1) and avatar (2) notices only.
bool accountNoticeRedrawsMyInfo(std::optional<long long> noticeObject);

// The level bar's frame at `x` (the rating label's), none on other screen types.
std::optional<ui::Rect> levelBarFrame(ui::ScreenType type, double x);
inline constexpr ui::Color kLevelBarProgressColor = ui::Color::rgb(255, 187, 0);
inline constexpr ui::Color kLevelBarTrackColor = ui::Color::black().withAlpha(0.2);
inline constexpr float kLevelBarProgress = 0.1f;

// The avatar square's side in pixels.
inline constexpr double kAvatarSide = 256;
// Where a picture of `size` is drawn in the square: scaled to fill, centred.
ui::Rect avatarDrawRect(ui::Size size);
// The picture drawn so at scale 1; none for an empty picture.
ui::ImagePtr avatarImage(const ui::Image& picture);

// "%@%@" of the localised "profile_choose" and the field's label.
std::string chooserTitle(int profileKeyIndex);

}  // namespace usercenter

/*
 * Answers the user centre's questions about tabs, badges, notices and geometry with free functions
 * that keep no state, so they can be called in any order. The tab functions share two tables
 * indexed by tab type, and a type outside 0 to 4 gives an empty text instead of a read past their
 * end. avatarImage takes its placement from avatarDrawRect and lets the edge of its square context
 * cut off what lies outside.
 */
#include "community/usercenter/ZYRUserCenterRules.h"

#include <algorithm>

#include "community/account/ZYRAccountManager.h"
#include "community/account/ZYRProfileModel.h"
#include "fnd/Format.h"
#include "records/ZYRFlightHistoryModel.h"
#include "ui/Canvas.h"
#include "ui/Strings.h"

namespace usercenter {

namespace {
// Indexed by tab type, as is the table below, so a new tab needs an entry at the same place in
// both and a higher kZYRUserCenterTabCount.
constexpr const char* kSegues[] = {"community", "albumViewController", "flightRecord", "store", "myInfo"};
constexpr const char* kIconItems[] = {"createZYR", "album", "flightRecord", "zyrShop", "myInfo"};
}  // namespace

const char* tabSegueIdentifier(int type) {
    return type >= 0 && type < kZYRUserCenterTabCount ? kSegues[type] : "";
}

int tabTypeOfSegue(const std::string& identifier) {
    for (int i = 0; i < kZYRUserCenterTabCount; ++i)
        if (identifier == kSegues[i]) return i;
    return -1;
}

std::string tabIconName(int type, bool pressed) {
    if (type < 0 || type >= kZYRUserCenterTabCount) return {};
    return std::string("createzyr_") + kIconItems[type] + "_icon_" + (pressed ? "pressed" : "normal") + ".png";
}

ui::Color tabTitleColor(bool pressed) { return pressed ? ui::Color::white() : ui::Color::gray(121.0 / 255); }

std::optional<std::size_t> firstNewRecord(const std::vector<std::shared_ptr<ZYRFlightHistoryModel>>& records) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i] && records[i]->isNew()) return i;
    return std::nullopt;
}

double badgeCornerRadius(ui::ScreenType type) { return type == ui::ScreenType::IPad ? 4 : 3; }

bool postsStatusBarNotifications(ui::ScreenType type) { return type != ui::ScreenType::IPad; }

// An empty optional never equals a number, so a notice without a numeric object gives false here
// and in the next function.
bool tokenNoticeSignsOut(std::optional<long long> noticeObject, unsigned tokenStatus) {
    return noticeObject == ZYRAccountNotifyTypeTokenStatus && tokenStatus == ZYRTokenStatusInvalid;
}

bool accountNoticeRedrawsMyInfo(std::optional<long long> noticeObject) {
    return noticeObject == ZYRAccountNotifyTypeProfile || noticeObject == ZYRAccountNotifyTypeAvatar;
}

std::optional<ui::Rect> levelBarFrame(ui::ScreenType type, double x) {
    switch (type) {
        case ui::ScreenType::IPad: return ui::Rect{x, 210, 130, 10};
        case ui::ScreenType::IPhone5: return ui::Rect{x, 110, 93, 5};
        case ui::ScreenType::IPhone6: return ui::Rect{x, 115, 109, 5};
        case ui::ScreenType::IPhone6Plus: return ui::Rect{x, 125, 121, 6};
        default: return std::nullopt;
    }
}

ui::Rect avatarDrawRect(ui::Size size) {
    // Keeps the divisions below from dividing by zero.
    if (size.width <= 0 || size.height <= 0) return {};
    // The larger ratio covers the whole square: 1024 x 512 gives max(0.25, 0.5) = 0.5, so 512 x
    // 256 is drawn at x = -128, y = 0.
    const double s = std::max(kAvatarSide / size.width, kAvatarSide / size.height);
    const double w = size.width * s, h = size.height * s;
    return {kAvatarSide / 2 - w / 2, kAvatarSide / 2 - h / 2, w, h};
}

ui::ImagePtr avatarImage(const ui::Image& picture) {
    if (picture.isEmpty()) return nullptr;
    ui::ImageContext context({kAvatarSide, kAvatarSide}, 1.0, false);
    context.canvas().drawImage(picture, avatarDrawRect(picture.size()));
    return context.takeImage();
}

std::string chooserTitle(int profileKeyIndex) {
    return fnd::format("%@%@", ui::localizedString("profile_choose"), ZYRProfileModel::getLocalizedName(profileKeyIndex));
}

}  // namespace usercenter

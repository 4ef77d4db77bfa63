/*
 * Free functions that move, size, fill and fade the views handed to them, keeping no state of
 * their own between calls. A side panel goes through placePanel first, which leaves it hidden at
 * the right edge, and then through showPanel and hidePanel in turn; the hidden flag and alpha on
 * the view itself carry its state. Work that finishes later, such as animations and image loads,
 * holds its views weakly, so it neither keeps a closed page's views alive nor touches one that is
 * gone.
 */
#include "community/feed/ZYRCreateZYRPageParts.h"

#include <algorithm>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "community/feed/ZYRCreateZYRPagerModel.h"
#include "fnd/Data.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/PropertyList.h"
#include "net/Http.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/View.h"
#include "web/ImageLoader.h"

namespace ZYRCreateZYRPageParts {

// Either bar may be null and is then skipped. The resting positions come from the caller because a
// bar's current frame may already be the hidden one. A top bar resting at 20 and 44 high goes to
// -64; a bottom bar resting at 519 and 49 high goes to 568.
void slideBars(ui::View* topBar, ui::View* bottomBar, double topRestingY, double bottomRestingY, bool enter,
               double duration) {
    std::weak_ptr<ui::View> top = topBar ? std::static_pointer_cast<ui::View>(topBar->shared_from_this()) : nullptr;
    std::weak_ptr<ui::View> bottom =
        bottomBar ? std::static_pointer_cast<ui::View>(bottomBar->shared_from_this()) : nullptr;
    ui::View::animate(duration, [top, bottom, topRestingY, bottomRestingY, enter] {
        if (auto bar = top.lock()) {
            const ui::Size size = bar->frame().size;
            const double y = enter ? ZYRCreateZYRPager::Bars::hiddenTopY(topRestingY, size.height) : topRestingY;
            bar->setFrame({{0, y}, size});
        }
        if (auto bar = bottom.lock()) {
            const ui::Size size = bar->frame().size;
            const double y =
                enter ? ZYRCreateZYRPager::Bars::hiddenBottomY(bottomRestingY, size.height) : bottomRestingY;
            bar->setFrame({{0, y}, size});
        }
    });
}

std::optional<ui::Size> layoutContentSize(const std::string& layoutName) {
    const std::string path = ui::LayoutResource::pathForName(layoutName);
    const auto data = path.empty() ? std::nullopt : fnd::files::readAll(path);
    const auto root = data ? fnd::json::parse(data->toString()) : std::nullopt;
    if (!root || !root->isDictionary()) return std::nullopt;
    const fnd::Value& frame = (*root)["objects"][0]["frame"];
    if (!frame.isArray() || frame.array().size() != 4) return std::nullopt;
    double scale = 1;
    // The length is tested first because size() - 5 would wrap round for a shorter name and
    // compare would throw. A layout named with this suffix keeps its own size; another one on the
    // pad is scaled, so a width of 300 with a padScale of 1.5 becomes 450.
    const bool padVariant = layoutName.size() >= 5 && layoutName.compare(layoutName.size() - 5, 5, "_iPad") == 0;
    if (ui::LayoutResource::currentScreenType() == ui::ScreenType::IPad && !padVariant)
        scale = (*root)["padScale"].toDouble(1);
    // Elements 2 and 3 are the width and height; the origin in the file is not used.
    return ui::Size{frame[2].toDouble() * scale, frame[3].toDouble() * scale};
}

void placePanel(ui::View& host, ui::View& panel, double screenWidth, double topBarHeight,
                std::optional<ui::Size> size) {
    const ui::Size own = size.value_or(panel.frame().size);
    // In a host 568 high under a bar of 64 the room is 504, so a panel of 600 is cut to 504. A
    // host shorter than the bar gives 0, not a negative height.
    const double room = std::max(0.0, host.bounds().size.height - topBarHeight);
    // Only the height is limited; a panel wider than the screen starts at a negative x.
    panel.setFrame({{screenWidth - own.width, topBarHeight}, {own.width, std::min(own.height, room)}});
    host.addSubview(std::static_pointer_cast<ui::View>(panel.shared_from_this()));
    // Starting hidden makes the first showPanel fade in from alpha 0.
    panel.setHidden(true);
}

void showPanel(ui::View& panel) {
    // Unhidden as the fade starts: a hidden view fading in would show nothing.
    if (panel.isHidden()) panel.setAlpha(0);
    // A panel caught during its fade-out is not hidden yet, so its alpha is not reset and the new
    // fade goes on from there.
    panel.setHidden(false);
    if (auto host = panel.superview()) host->bringSubviewToFront(&panel);
    animateAlphaTo(panel, 1, kPanelAnimationDuration);
}

void hidePanel(ui::View& panel) {
    std::weak_ptr<ui::View> weak = std::static_pointer_cast<ui::View>(panel.shared_from_this());
    // The flag is set only once the fade has run out: setting it earlier would cut the fade short,
    // and setting it after an interrupted one would hide a panel just reopened.
    animateAlphaTo(panel, 0, kPanelAnimationDuration, [weak](bool finished) {
        if (!finished) return;  // opened again meanwhile
        if (auto v = weak.lock()) v->setHidden(true);
    });
}

std::string countText(int count) { return fnd::format("%d", count); }

// Null labels are skipped, so a page passes only those it has. City and location are joined by one
// space, which stays even if either text is empty.
void showInfo(const InfoLabels& labels, const WorkInfo& info) {
    if (labels.name) labels.name->setText(info.title.toString());
    if (labels.authorName) labels.authorName->setText(info.account_name.toString());
    if (labels.authorLocation)
        labels.authorLocation->setText(
            fnd::format("%@ %@", info.account_city.toString(), info.account_location.toString()));
    if (labels.comments) labels.comments->setText(countText(info.comments_count));
    if (labels.views) labels.views->setText(countText(info.views_count));
    if (labels.likes) labels.likes->setText(countText(info.likes_count));
    if (labels.favourites) labels.favourites->setText(countText(info.favorites_count));
}

void loadAvatar(const std::shared_ptr<ui::ImageView>& imageView, const std::string& address) {
    if (!imageView) return;
    std::weak_ptr<ui::ImageView> weak = imageView;
    net::Request request;
    request.url = address;
    web::setImage(
        imageView, request, nullptr,
        [weak](const net::Request&, const net::Response&, const ui::ImagePtr& image) {
            if (auto view = weak.lock()) view->setImage(image);
        },
        [](const net::Request&, const net::Response&, const fnd::Error&) {});
}

}  // namespace ZYRCreateZYRPageParts

#pragma once
// What the community's photo and video pages do alike with their views: the
// bars' slide, the side panels' fades and places, and the work's author and
// counters on the bars. Main thread.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "fnd/Value.h"
#include "ui/Geometry.h"

namespace ui {
class ImageView;
class Label;
class View;
}  // namespace ui

namespace ZYRCreateZYRPageParts {

inline constexpr double kPanelAnimationDuration = 0.3;

// One block animation of `duration`: both bars out of the screen (enter) or
// back to their resting y; x becomes 0, the sizes stay.
void slideBars(ui::View* topBar, ui::View* bottomBar, double topRestingY, double bottomRestingY, bool enter,
               double duration);

// The size a controller's layout gives its content view (a loaded
// controller's view takes the screen's bounds): the first object's frame,
// on the pad scaled by the file's padScale; none when it cannot be read.
std::optional<ui::Size> layoutContentSize(const std::string& layoutName);
// The panel at the right edge under the top bar, with its own size (`size`,
// else its frame's), at most the height left below the bar; added to
// `host` and hidden.
void placePanel(ui::View& host, ui::View& panel, double screenWidth, double topBarHeight,
                std::optional<ui::Size> size = std::nullopt);
// Alpha to 1 over 0.3 s (shown from the fade's start); alpha to 0, then hidden.
void showPanel(ui::View& panel);
void hidePanel(ui::View& panel);

// The bars' texts of a work.
struct InfoLabels {
    std::shared_ptr<ui::Label> name, authorName, authorLocation, comments, views, likes, favourites;
};
struct WorkInfo {
    fnd::Value title, account_name, account_city, account_location;
    int comments_count = 0, views_count = 0, likes_count = 0, favorites_count = 0;
};
void showInfo(const InfoLabels& labels, const WorkInfo& info);
// The author's avatar from `address` with the image-view loader: no
// placeholder; a failure leaves the view as it was.
void loadAvatar(const std::shared_ptr<ui::ImageView>& imageView, const std::string& address);

// "%d".
std::string countText(int count);

// One of the pages kept for reuse, taken out of `recycled`; null when none.
template <class Page>
std::shared_ptr<Page> takeAny(std::set<std::shared_ptr<Page>>& recycled) {
    if (recycled.empty()) return nullptr;
    auto page = *recycled.begin();
    recycled.erase(recycled.begin());
    return page;
}
// The page of `index`: a visible one, else the opened work's temporary
// page; null when neither.
template <class Page>
std::shared_ptr<Page> pageWithIndex(const std::set<std::shared_ptr<Page>>& visible,
                                    const std::shared_ptr<Page>& temporary, int index) {
    for (const auto& page : visible)
        if (page->index() == index) return page;
    if (temporary && temporary->index() == index) return temporary;
    return nullptr;
}

}  // namespace ZYRCreateZYRPageParts

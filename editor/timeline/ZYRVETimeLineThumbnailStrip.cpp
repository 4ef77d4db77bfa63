/*
 * Fills a row of image views in one pass: it sizes the tile, places and fills the views from left
 * to right, then hides or drops the surplus. The view vector belongs to the caller and is the
 * state kept from one call to the next.
 */
#include "editor/timeline/ZYRVETimeLineThumbnailStrip.h"

#include <algorithm>
#include <cmath>

namespace zyrvetimeline {

void layoutThumbnailStrip(const std::vector<std::shared_ptr<ZYRVESingleThumbnail>>& records, TileViews& views,
                          ui::View& container, ui::Size size, const std::function<double(double x)>& sourceTimeAt) {
    if (records.empty() || !records.front()) return;
    ui::Size tile = records.front()->thumbnailSize();
    double width = size.width, height = size.height;
    if (height > 0 && tile.height > 0) tile = {height * tile.width / tile.height, height};
    if (width <= 0 || tile.width <= 0) return;

    // Rounding up keeps the partly covered last tile: a width of 250 with 60 point tiles gives 5
    // tiles, the fifth cut to 10 points by the min below.
    auto needed = std::size_t(std::ceil(width / tile.width));
    std::size_t from = 0;
    for (std::size_t i = 0; i < needed; ++i) {
        if (i == views.size()) {
            auto view = std::make_shared<ui::ImageView>();
            view->setContentMode(ui::ContentMode::ScaleAspectFill);
            view->setBackgroundColor(ui::Color::black());
            view->setClipsToBounds(true);
            views.push_back(view);
            container.addSubview(view);
        }
        const auto& view = views[i];
        double x = double(i) * tile.width;
        view->setFrame({x, 0, std::min(tile.width, width - x), height});
        double target = sourceTimeAt(x);
        // The records are in time order: walk on while the distance shrinks.
        std::size_t j = from;
        while (j + 1 < records.size() &&
               std::abs(records[j + 1]->timeSec() - target) < std::abs(records[j]->timeSec() - target))
            ++j;
        // The next tile searches on from here, so sourceTimeAt must not fall as x grows.
        from = j;
        view->setImage(records[j]->image());
        view->setHidden(false);
    }
    // With 9 views the limit is 5: needing 4 drops five views, needing 5 keeps all nine and hides
    // four.
    if (needed < (views.size() + 1) / 2) {
        while (views.size() > needed) {
            views.back()->removeFromSuperview();
            views.pop_back();
        }
    }
    for (std::size_t i = needed; i < views.size(); ++i) {
        views[i]->setImage(nullptr);
        views[i]->setHidden(true);
    }
}

}  // namespace zyrvetimeline

/*
 * Builds the cell from its layout, fills it from a clip and marks selection by the width of a
 * border whose colour is set once. The label and the picture are held weakly, so each is checked
 * before use.
 */
#include "editor/ZYRVEClipCollectionCellView.h"

#include <algorithm>
#include <cmath>

#include "editor/ZYRVESingleThumbnail.h"
#include "editor/timeline/ZYRVETimelineLook.h"
#include "fnd/Format.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {
// Longer than any source: keeps the whole seconds within an int.
constexpr double kCellLongestSeconds = 1e9;
}  // namespace

std::shared_ptr<ZYRVEClipCollectionCellView> ZYRVEClipCollectionCellView::initWithClipModel(
    std::shared_ptr<ZYRVEClipModel> clip) {
    auto cell = ZYRView::create<ZYRVEClipCollectionCellView>();
    if (!cell) return nullptr;
    cell->updateWithClip(std::move(clip));
    cell->layer()->setBorderColor(zyrveHighlightColor());
    // Agrees with selected_ starting false: setSelected(false) would return early and leave a
    // border standing.
    cell->layer()->setBorderWidth(0);
    return cell;
}

void ZYRVEClipCollectionCellView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("thumbnailView", thumbnailView_);
    outlets.outlet("durationLabel", durationLabel_);
}

std::string ZYRVEClipCollectionCellView::durationText(double seconds) {
    // Non-finite lengths count as 0 and negative ones are raised to 0, so the conversion below is
    // defined.
    const double d = std::isfinite(seconds) ? std::clamp(seconds, 0.0, kCellLongestSeconds) : 0.0;
    // Whole seconds before the minutes: 59.6 s is 01:00, not 00:60.
    const auto total = static_cast<long long>(std::floor(d + 0.5));
    // The cap of 1e9 seconds gives at most 16,666,666 minutes, which fits an int.
    const int m = static_cast<int>(total / 60), s = static_cast<int>(total % 60);
    return fnd::format(m < 100 ? "%02d:%02d" : "%d:%02d", m, s);
}

void ZYRVEClipCollectionCellView::updateWithClip(std::shared_ptr<ZYRVEClipModel> clip) {
    clip_ = std::move(clip);
    // A null clip is stored, but the text and picture shown before stay.
    if (!clip_) return;
    if (auto label = durationLabel()) label->setText(durationText(clip_->clipEndTime() - clip_->clipStartTime()));
    const auto& thumbnails = clip_->thumbnails();
    if (!thumbnails.empty() && thumbnails.front())
        if (auto view = thumbnailView()) view->setImage(thumbnails.front()->image());
}

void ZYRVEClipCollectionCellView::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    layer()->setBorderWidth(selected ? kSelectedBorderWidth : 0);
}

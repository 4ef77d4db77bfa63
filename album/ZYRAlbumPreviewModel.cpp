/*
 * Pure calculations behind the preview: scroll offsets become page indexes, item properties become
 * button and mode choices, and picture and page sizes become a zoom range. Bad geometry yields an
 * empty range or no value instead of reaching a division or an integer cast.
 */
#include "album/ZYRAlbumPreviewModel.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ZYRAlbumPreview {

PageRange pagesForBounds(double minX, double maxX, double width, int itemCount) {
    if (itemCount <= 0 || !(width > 0) || !std::isfinite(width) || !std::isfinite(minX) || !std::isfinite(maxX))
        return {};
    // Clamp in double first: a far offset must not overflow the int.
    const double first = std::max(0.0, std::floor((minX - 1) / width));
    // With width 100, bounds 100 to 200 give floor(0.99) = 0 and floor(2.0) = 2, so pages 0 to 2;
    // bounds 150 to 250 give only 1 and 2.
    const double last = std::min(static_cast<double>(itemCount - 1), std::floor(maxX / width));
    if (last < first) return {};
    return {static_cast<int>(first), static_cast<int>(last)};
}

std::optional<int> pageForOffset(double offsetX, double width) {
    if (!(width > 0) || !std::isfinite(offsetX) || !std::isfinite(width)) return std::nullopt;
    const double p = std::round(offsetX / width);  // halves away from zero
    if (p < INT_MIN || p > INT_MAX) return std::nullopt;
    // Not limited to existing pages: offset -150 at width 100 gives -2, so the caller checks the
    // index.
    return static_cast<int>(p);
}

bool Panels::isOpen(Panel p) const {
    switch (p) {
    case Panel::Share: return share;
    case Panel::PhotoInfo: return photoInfo;
    case Panel::Comments: return comments;
    }
    return false;
}

Panels Panels::toggled(Panel p) const {
    Panels next;
    // Read from the current state, since next starts with all three closed.
    const bool open = !isOpen(p);
    next.share = p == Panel::Share && open;
    next.photoInfo = p == Panel::PhotoInfo && open;
    next.comments = p == Panel::Comments && open;
    return next;
}

bool infoButtonHiddenFor(const ZYRAlbumModel& item) {
    return item.isLocalFile() && item.contentTypeEnum() == ZYRAlbumContentTypeVideo;
}

int previewModeFor(const ZYRAlbumModel& item) { return item.isLocalFile() ? 1 : 0; }

std::optional<ZoomRange> zoomRangeFor(double iw, double ih, double w, double h) {
    for (double v : {iw, ih, w, h})
        if (!(v > 0) || !std::isfinite(v)) return std::nullopt;
    ZoomRange r;
    r.maximum = 1;
    // The tighter side decides: 4000 x 3000 on 1000 x 500 has ratios 4 and 6, so the minimum is
    // 1/6.
    r.minimum = 1 / std::max(iw / w, ih / h);
    return r;
}

}  // namespace ZYRAlbumPreview

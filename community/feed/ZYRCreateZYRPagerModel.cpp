/*
 * Plain arithmetic and state rules for paging and side panels, free of views. Scroll bounds become
 * a page range, planPages compares that range with the pages on show, and the caller recycles and
 * makes pages accordingly.
 */
#include "community/feed/ZYRCreateZYRPagerModel.h"

#include <algorithm>
#include <cmath>

namespace ZYRCreateZYRPager {

PageRange pagesForBounds(double minX, double maxX, double width, int count) {
    PageRange r;
    if (count <= 0 || !(width > 0) || !std::isfinite(minX) || !std::isfinite(maxX)) return r;
    const double first = std::floor(minX / width);
    // The -1 leaves out a page that is merely touched: at width 320, bounds 320 to 640 give page 1
    // alone.
    const double last = std::floor((maxX - 1) / width);
    r.first = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(count - 1)));
    // The lower limit of -1 lets bounds wholly before page 0 come out empty.
    r.last = static_cast<int>(std::clamp(last, -1.0, static_cast<double>(count - 1)));
    if (first > count - 1) r.last = -1;  // past the end: nothing to show
    return r;
}

std::optional<int> pageForOffset(double offsetX, double width) {
    if (!(width > 0) || !std::isfinite(offsetX)) return std::nullopt;
    const double page = std::round(offsetX / width);  // halves away from zero
    // Keeps the cast below within the range of int.
    if (std::fabs(page) > 1e9) return std::nullopt;
    return static_cast<int>(page);
}

PagePlan planPages(const std::vector<int>& visible, const PageRange& range, std::optional<int> temporaryIndex) {
    PagePlan plan;
    for (int index : visible)
        if (!range.contains(index)) plan.recycle.push_back(index);
    if (range.empty()) return plan;
    for (int index = range.first; index <= range.last; ++index) {
        // A second page for the opened work would cover its temporary one.
        if (temporaryIndex && *temporaryIndex == index) continue;
        const bool shown = std::any_of(visible.begin(), visible.end(), [&](int v) { return v == index; });
        if (!shown) plan.make.push_back(index);
    }
    return plan;
}

bool Panels::isOpen(Panel p) const {
    switch (p) {
        case Panel::Comments: return comments;
        case Panel::Share: return share;
        case Panel::PhotoInfo: return photoInfo;
    }
    return false;
}

// With comments open, Share leaves only share open, while Comments closes everything.
Panels Panels::toggled(Panel p) const {
    Panels next;
    const bool open = !isOpen(p);
    next.comments = p == Panel::Comments && open;
    next.share = p == Panel::Share && open;
    next.photoInfo = p == Panel::PhotoInfo && open;
    return next;
}

}  // namespace ZYRCreateZYRPager

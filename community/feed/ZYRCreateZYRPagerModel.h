#pragma once
// What the community's photo and video pages decide, without UI code: the
// pages the pager's bounds need beside the page of the opened work, the
// page an offset shows, the bars' slide and their notifications, the one
// open side panel, and the like and favourite toggles of the current work.

#include <cstdint>
#include <optional>
#include <vector>

namespace ZYRCreateZYRPager {

// Pages first..last (inclusive) for the bounds [minX, maxX) of a pager
// `width` wide: first = floor(minX / w), last = floor((maxX - 1) / w),
// clamped to the list. Empty (last < first) without works or width.
struct PageRange {
    int first = 0;
    int last = -1;
    bool empty() const { return last < first; }
    bool contains(int index) const { return index >= first && index <= last; }
};
PageRange pagesForBounds(double minX, double maxX, double width, int count);

// The page an offset shows: offset / width, halves away from zero; none
// without a width or for an offset that is not finite.
std::optional<int> pageForOffset(double offsetX, double width);

// One scroll event's page work: the visible pages (by index) that leave,
// and the indexes that need a page. The temporary page (the opened work's,
// never among the visible ones) already shows its index.
struct PagePlan {
    std::vector<int> recycle;
    std::vector<int> make;
};
PagePlan planPages(const std::vector<int>& visible, const PageRange& range, std::optional<int> temporaryIndex);

// The bars: a tap slides them away (full-screen mode) or back.
class Bars {
public:
    bool isEnterFullScreenMode() const { return fullScreen_; }
    // A tap: the mode entered now (true: the bars slide away).
    bool toggle() {
        fullScreen_ = !fullScreen_;
        return fullScreen_;
    }
    // showBarViewsWhenEnter: whether the hidden notification is posted
    // before the toggle (every time but the first after loading).
    bool showWhenEnterPostsHiddenFirst() {
        const bool later = !firstShow_;
        firstShow_ = false;
        return later;
    }
    bool firstShowBarViewsWhenEnter() const { return firstShow_; }
    // The bars' y out of the screen, from their resting y and height.
    static double hiddenTopY(double restingY, double height) { return -(restingY + height); }
    static double hiddenBottomY(double restingY, double height) { return restingY + height; }

private:
    bool fullScreen_ = false;
    bool firstShow_ = true;
};

enum class Panel { Comments, Share, PhotoInfo };

// The side panels, one open at a time.
struct Panels {
    bool comments = false;
    bool share = false;
    bool photoInfo = false;
    bool isOpen(Panel p) const;
    bool anyOpen() const { return comments || share || photoInfo; }
    // A bar button: flips its panel and closes the others.
    Panels toggled(Panel p) const;
};

// A like or favourite toggle of the current work. A tap asks for the
// removal while it is on; it changes only with a successful reply (the
// reply's you_like_now / you_fav_now), so a refused or unsent request
// leaves it, and a reply for an earlier work changes nothing.
class Toggle {
public:
    bool isOn() const { return on_; }
    bool wantsRemoval() const { return on_; }
    // The request went out: the token its reply brings back.
    std::uint64_t sent() const { return generation_; }
    // A reply; true when it is for the current work (its counter may show).
    bool replied(std::uint64_t token, bool success, bool nowOn) {
        if (token != generation_) return false;
        if (success) on_ = nowOn;
        return success;
    }
    // A new current work (or a new opening): off, earlier replies ignored.
    void reset() {
        on_ = false;
        ++generation_;
    }

private:
    bool on_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace ZYRCreateZYRPager

#pragma once
// What the album preview and its pages decide, without UI code: which pages
// the visible bounds need, which page is announced as current, which side
// panel is open, what the top bar shows for an item and a page's zoom range.

#include <optional>

#include "media/ZYRAlbumModel.h"

namespace ZYRAlbumPreview {

// Pages first..last (inclusive) overlap the bounds [minX, maxX) of a scroll
// view `width` wide; at an exact page boundary one page on each side is kept.
// Empty (last < first) when there are no items or no width.
struct PageRange {
    int first = 0;
    int last = -1;
    bool empty() const { return last < first; }
    bool contains(int index) const { return index >= first && index <= last; }
};
PageRange pagesForBounds(double minX, double maxX, double width, int itemCount);

// The page the content offset shows: offset / width, halves away from zero;
// none without a width or for an offset that is not finite.
std::optional<int> pageForOffset(double offsetX, double width);

enum class Panel { Share, PhotoInfo, Comments };

// The three side panels, one open at a time.
struct Panels {
    bool share = false;
    bool photoInfo = false;
    bool comments = false;

    bool isOpen(Panel p) const;
    bool anyOpen() const { return share || photoInfo || comments; }
    // A top-bar button: flips its panel and closes the other two.
    Panels toggled(Panel p) const;
    static Panels none() { return {}; }
};

// setCurrentPhotoView: the info and clip buttons of a new current page.
bool infoButtonHiddenFor(const ZYRAlbumModel& item);
// setPreviewMode: 1 for a local file, else 0.
int previewModeFor(const ZYRAlbumModel& item);

// A page's zoom range for a picture of (iw, ih) on a page of (w, h): the
// minimum fits the picture; the maximum is 1 (a video: the minimum, so it
// cannot zoom). A picture smaller than the page gets a minimum above 1; the
// scroll view then stays at the minimum and shows it fitted.
struct ZoomRange {
    double minimum = 1;
    double maximum = 1;  // of the picture (image_maxZoomScale)
    // What the scroll view takes: its maximum zoom.
    double scrollMaximum(bool isVideo) const { return isVideo ? minimum : maximum; }
};
// None when a side is zero or not finite.
std::optional<ZoomRange> zoomRangeFor(double imageWidth, double imageHeight, double pageWidth, double pageHeight);

}  // namespace ZYRAlbumPreview

/*
 * Draws a centred row of page dots and turns a tap into a step of one page. The chosen page
 * (current_) and the highlighted dot (displayed_) are separate, so a tap can report a new page
 * before the dots follow. Both stay within the page count, and drawing and tap handling share the
 * same dot geometry.
 */
#include "ui/PageControl.h"

#include <algorithm>

#include "ui/Canvas.h"
#include "ui/LayoutProperties.h"

namespace ui {

PageControl::PageControl() { layer()->setNeedsDisplayOnBoundsChange(true); }
PageControl::PageControl(const Rect& frame) : PageControl() { setFrame(frame); }

// Shrinking the count pulls both indices back: with index 4 of 5 pages current, a count of 3
// leaves index 2. The inner max keeps the upper bound at 0 when there are no pages.
void PageControl::setNumberOfPages(int n) {
    pages_ = std::max(0, n);
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    displayed_ = std::clamp(displayed_, 0, std::max(0, pages_ - 1));
    updateHidden();
    setNeedsDisplay();
}

// The count has to be set first, because with no pages any p is stored as 0. No action is sent
// from here.
void PageControl::setCurrentPage(int p) {
    current_ = std::clamp(p, 0, std::max(0, pages_ - 1));
    displayed_ = current_;
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool h) {
    hidesForSingle_ = h;
    updateHidden();
}

void PageControl::updateHidden() {
    if (hidesForSingle_) setHidden(pages_ <= 1);
}

void PageControl::updateCurrentPageDisplay() {
    displayed_ = current_;
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) {
    if (pages <= 0) return {0, 37};
    // Three pages take three diameters and two gaps.
    return {pages * kDotDiameter + (pages - 1) * kDotSpacing, 37};
}

Rect PageControl::rectForDot(int page) const {
    Rect b = bounds();
    Size s = sizeForNumberOfPages(pages_);
    double x0 = b.origin.x + (b.size.width - s.width) / 2;
    return {x0 + page * (kDotDiameter + kDotSpacing), b.midY() - kDotDiameter / 2, kDotDiameter, kDotDiameter};
}

void PageControl::endTracking(const Touch* touch, const Event* event) {
    Control::endTracking(touch, event);
    if (!touch || !isTouchInside() || pages_ <= 1) return;
    double x = touch->locationInView(this).x;
    // A tap left of the current dot goes back a page, right of it forward.
    double mid = rectForDot(displayed_).midX();
    int next = current_ + (x < mid ? -1 : 1);
    next = std::clamp(next, 0, pages_ - 1);
    // A tap past either end clamps back to the same page and sends no event.
    if (next == current_) return;
    current_ = next;
    // With defers_ set, the old dot stays highlighted until updateCurrentPageDisplay copies the
    // new page over.
    if (!defers_) displayed_ = current_;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged, event);
}

Size PageControl::sizeThatFits(Size) const { return sizeForNumberOfPages(pages_); }

void PageControl::drawRect(Canvas& canvas, const Rect&) {
    if (pages_ <= 0 || (hidesForSingle_ && pages_ == 1)) return;
    Color dot = dotTint_.value_or(Color::white().withAlpha(0.2));
    Color cur = currentTint_.value_or(Color::white());
    for (int i = 0; i < pages_; ++i) {
        canvas.setFillColor(i == displayed_ ? cur : dot);
        canvas.fillEllipse(rectForDot(i));
    }
}

// ---- Layout properties

const LayoutPropertyTable& PageControl::layoutProperties() {
    static const LayoutPropertyTable table =
        LayoutProperties<PageControl>(Control::layoutProperties())
            .add("numberOfPages", &PageControl::setNumberOfPages)
            .add("currentPage", &PageControl::setCurrentPage)
            .add("hidesForSinglePage", &PageControl::setHidesForSinglePage)
            .add("pageIndicatorTintColor", &PageControl::setPageIndicatorTintColor)
            .add("currentPageIndicatorTintColor", &PageControl::setCurrentPageIndicatorTintColor)
            .table();
    return table;
}

}  // namespace ui

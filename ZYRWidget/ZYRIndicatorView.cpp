/*
 * Draws a rounded track and, on top of it, a segment marking the current page. Every setter stores
 * its value and asks for a redraw, and the two count setters also keep the current page inside the
 * page count. drawRect then works out the geometry afresh from the bounds, so nothing about the
 * layout is cached.
 */
#include "ZYRWidget/ZYRIndicatorView.h"

#include "ui/Canvas.h"
#include "ZYRWidget/ZYRUIKitText.h"

ZYRIndicatorView::ZYRIndicatorView() { initDefault(); }
// Leaves both colours unset, so nothing is drawn until a colour is given or initDefault is called.
ZYRIndicatorView::ZYRIndicatorView(const ui::Rect& frame) : ZYRView(frame) {}

void ZYRIndicatorView::initDefault() {
    bgColor_ = UIColorZYRUIKit::colorWithR(56, 56, 56, 1);
    foreColor_ = UIColorZYRUIKit::colorWithR(255, 255, 255, 1);
    pageCount_ = 1;
    currentCount_ = 0;
    setNeedsDisplay();
}

void ZYRIndicatorView::setPageCount(unsigned n) {
    pageCount_ = n;
    // Shrinking from 5 pages to 3 while on page index 4 moves the index to 2; zero pages put it at
    // 0.
    if (n == 0 || currentCount_ >= n) currentCount_ = n == 0 ? 0 : n - 1;
    setNeedsDisplay();
}

// Set the page count first: with the default single page, an index of 3 is cut to 0 and is not
// restored when the count grows.
void ZYRIndicatorView::setCurrentCount(unsigned i) {
    currentCount_ = i;
    if (pageCount_ == 0 || i >= pageCount_) currentCount_ = pageCount_ == 0 ? 0 : pageCount_ - 1;
    setNeedsDisplay();
}

void ZYRIndicatorView::setIsVertical(bool v) {
    isVertical_ = v;
    setNeedsDisplay();
}
void ZYRIndicatorView::setBgColor(ui::Color c) {
    bgColor_ = c;
    setNeedsDisplay();
}
void ZYRIndicatorView::setForeColor(ui::Color c) {
    foreColor_ = c;
    setNeedsDisplay();
}

void ZYRIndicatorView::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    ui::Rect r = bounds();
    double w = r.width(), h = r.height();
    // The shape covers length + d along the main axis, because the round ends add half of d on
    // each side.
    auto pill = [&](double start, double length, double d) {
        // A pill along the main axis: two circles of diameter d and the rectangle between.
        if (!isVertical_) {
            canvas.fillEllipse({start, 0, d, d});
            canvas.fillRect({start + d / 2, 0, length, d});
            canvas.fillEllipse({start + length, 0, d, d});
        } else {
            canvas.fillEllipse({0, start, d, d});
            canvas.fillRect({0, start + d / 2, d, length});
            canvas.fillEllipse({0, start + length, d, d});
        }
    };
    double d = isVertical_ ? w : h;
    // The thickness is taken off so that the round end still fits. At 100 by 10, d is 10 and the
    // track 90; with 3 pages s is 30, so index 1 covers 30 to 70 and index 2 ends exactly at 100.
    double track = (isVertical_ ? h : w) - d;
    if (bgColor_) {
        canvas.setFillColor(*bgColor_);
        pill(0, track, d);
    }
    // The page count check also guards the division below.
    if (foreColor_ && pageCount_ > 0) {
        double s = track / pageCount_;
        canvas.setFillColor(*foreColor_);
        pill(s * currentCount_, s, d);
    }
}

/*
 * Keeps a page count, a current page and a separately held displayed page, and draws them as a row
 * of dots. Touches come in through endTracking(), while code sets the page through
 * setCurrentPage(). The current and displayed pages are separate fields so that they can differ
 * while display is deferred.
 */
#pragma once
// Page dots: a tap on the left or right half moves one page and sends
// value-changed.

#include "ui/Control.h"

namespace ui {

class PageControl : public Control {
public:
    static constexpr double kDotDiameter = 7, kDotSpacing = 9;
    PageControl();
    explicit PageControl(const Rect& frame);
    std::string className() const override { return "PageControl"; }
    static const LayoutPropertyTable& layoutProperties();

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    // Clamped to the pages; no event.
    void setCurrentPage(int p);
    bool hidesForSinglePage() const { return hidesForSingle_; }
    void setHidesForSinglePage(bool h);
    // The dot follows a tap only when updateCurrentPageDisplay is called.
    bool defersCurrentPageDisplay() const { return defers_; }
    // Only stores the flag: displayed_ is left alone, so switching deferral off does not by itself
    // bring a lagging dot up to date.
    void setDefersCurrentPageDisplay(bool d) { defers_ = d; }
    void updateCurrentPageDisplay();
    int displayedPage() const { return displayed_; }
    std::optional<Color> pageIndicatorTintColor() const { return dotTint_; }
    // Passing nullopt clears the tint; a redraw is requested even when the colour is unchanged.
    void setPageIndicatorTintColor(std::optional<Color> c) { dotTint_ = c; setNeedsDisplay(); }
    std::optional<Color> currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(std::optional<Color> c) { currentTint_ = c; setNeedsDisplay(); }

    static Size sizeForNumberOfPages(int pages);
    Rect rectForDot(int page) const;

    void endTracking(const Touch* touch, const Event* event) override;
    Size sizeThatFits(Size size) const override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    void updateHidden();
    // Before any pages are set, currentPage() and displayedPage() already return 0, so a 0 does
    // not prove that a page exists.
    int pages_ = 0, current_ = 0, displayed_ = 0;
    bool hidesForSingle_ = false, defers_ = false;
    std::optional<Color> dotTint_, currentTint_;
};

}  // namespace ui

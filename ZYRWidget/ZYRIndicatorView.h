#pragma once
// A page indicator: a rounded track with a highlighted segment for the
// current page, horizontal or vertical.

#include <optional>

#include "ZYRWidget/ZYRView.h"

class ZYRIndicatorView : public ZYRView {
public:
    ZYRIndicatorView();  // from a layout: the defaults
    explicit ZYRIndicatorView(const ui::Rect& frame);  // in code: zero counts, no colours
    std::string className() const override { return "ZYRIndicatorView"; }
    void initDefault();
    unsigned pageCount() const { return pageCount_; }
    void setPageCount(unsigned n);
    unsigned currentCount() const { return currentCount_; }
    void setCurrentCount(unsigned i);
    bool isVertical() const { return isVertical_; }
    void setIsVertical(bool v);
    std::optional<ui::Color> bgColor() const { return bgColor_; }
    void setBgColor(ui::Color c);
    std::optional<ui::Color> foreColor() const { return foreColor_; }
    void setForeColor(ui::Color c);
    bool drawsContent() const override { return true; }
    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    unsigned pageCount_ = 0, currentCount_ = 0;
    bool isVertical_ = false;
    std::optional<ui::Color> bgColor_, foreColor_;
};
